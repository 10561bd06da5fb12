#include "source/list_reader.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "help/swap_store.h"
#include "help/topic_body.h"
#include "platform/run_stop.h"
#include "source/line_preparer.h"
#include "source/list_file.h"
#include "source/stretch_reader.h"

namespace wrenbic {

Text255 ReaderContext::Claim(const Text255& name) {
  if (names == nullptr) return UniqueName(name, used_names, console);
  // The stretch asks for its names in the order they were made for it.
  if (names->next >= names->names.size()) Fatal(kErrorListPosition, "ReaderContext.Claim");
  const ClaimedName& claimed = names->names[names->next++];
  if (!claimed.console_text.empty()) console.Write(claimed.console_text);
  if (claimed.stop) std::rethrow_exception(claimed.stop);
  return claimed.as_asked ? name : claimed.name;
}

void ReaderContext::Register(const Text255& name, std::unique_ptr<TopicBody> body) {
  if (held == nullptr) {
    directory.Insert(MakeTopicEntry(name, std::move(body), swap));
    return;
  }
  // What MakeTopicEntry does, but the record is written when the stretch is put in order.
  auto entry = std::make_unique<TopicEntry>();
  entry->Name = name;
  entry->Body = body ? std::move(body) : std::make_unique<TopicBody>();
  const std::size_t record_at = held->records.size();
  SwapStore::TakeRecord(*entry->Body, &held->records);
  if (entry->Body->Title.empty()) entry->Body->Title = name;
  const TopicDirectory::NameKey key = TopicDirectory::KeyOf(name.view());
  held->topics.push_back({std::move(entry), record_at, held->records.size() - record_at, key,
                          held->console->text().size(), held->log->size()});
}

TopicBody& IndexBody(NamedTopic& topic) {
  if (topic.Body == nullptr) topic.Body = std::make_unique<TopicBody>(16, 16);
  return *topic.Body;
}

bool ProcessFile(ReaderContext& ctx, const std::string& file_name, const Text255& fixed_title) {
  int error = 0;
  std::unique_ptr<InputFile> file = OpenInputAnyCase(ctx.files, file_name, &error);
  if (file == nullptr) return false;
  if (ctx.stretches != nullptr) {
    ctx.stretches->Add(std::move(file), file_name, fixed_title);
    return true;
  }
  if (ctx.pool != nullptr && ctx.pool->threads() > 0) {
    StretchReading reading(ctx);
    reading.Add(std::move(file), file_name, fixed_title);
    reading.Finish();
    return true;
  }

  ctx.console.Line("processing " + file_name + std::string(38, ' '));
  WorkerPool no_threads(0);
  LinePreparer lines(std::move(file), ctx.pool != nullptr ? *ctx.pool : no_threads, file_name,
                     !fixed_title.empty(), ctx.pieces);
  ReadTopics(ctx, lines, MakeListFileFacts(ctx.topics, file_name, fixed_title));
  // A failed read or close of a list file ends it like its end, without a report.
  int close_error = 0;
  lines.Close(&close_error);
  return true;
}

Text255 StripLinkMarks(const Text255& s) {
  // The text between two marks is copied as one piece.
  char stripped[Text255::kMax];
  std::size_t length = 0;
  std::string_view rest = s.view();
  for (std::size_t mark = rest.find(kLinkMark); mark != std::string_view::npos;
       mark = rest.find(kLinkMark)) {
    std::memcpy(stripped + length, rest.data(), mark);
    length += mark;
    rest.remove_prefix(mark + 1);
  }
  std::memcpy(stripped + length, rest.data(), rest.size());
  length += rest.size();
  return Text255(std::string_view(stripped, length));
}

}  // namespace wrenbic
