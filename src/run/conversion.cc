#include "run/conversion.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "help/rtf_document.h"
#include "help/swap_store.h"
#include "help/topic_body.h"
#include "help/used_names.h"
#include "platform/run_stop.h"
#include "run/built_in_topics.h"
#include "run/thread_setting.h"
#include "run/user_lists.h"
#include "source/index_topics.h"
#include "source/reader_output.h"
#include "text/upper_case.h"
#include "xref/incomplete_log.h"
#include "xref/link_marker.h"
#include "xref/link_resolver.h"

namespace wrenbic {

namespace {

constexpr std::string_view kTopicSwapName = "topics.swp";
// Records are appended sequentially while the list is read; a buffer this size turns the
// thousands of small writes a 2 KiB buffer would make into about a hundred.
constexpr std::size_t kTopicSwapBuffer = 65536;
constexpr std::string_view kDocumentName = "intwin.rtf";
constexpr std::size_t kDocumentBuffer = 128 * 1024;
constexpr std::string_view kIncompleteLogName = "incomplt.log";

// The run wants this much memory in all; what the platform lacks of it, it asks for as a disk
// swap file of this name.
constexpr std::int32_t kMemoryWanted = 6291456;
constexpr std::string_view kPlatformSwapName = "wrenbic.swp";

constexpr std::string_view kUsageLines[] = {
    "Converts Tellmark's Interrupt List into Rich Text Format (.RTF)",
    "to compile it further into windows help file (.HLP) with HC31.EXE.",
    "",
    "Usage: Wrenbic <enter>",
};

std::string Banner() {
  return std::string(kProgramName) + " " + std::string(kProgramVersion) +
         " - interrupt list to RTF help source converter - by " + std::string(kProgramMaker);
}

// -h, /?, \H, -help ...: only the first two characters count.
bool AsksForUsage(const std::string& arg) {
  std::string u = UpperCopy(std::string_view(arg));
  return u.size() >= 2 && (u[0] == '-' || u[0] == '/' || u[0] == '\\') &&
         (u[1] == '?' || u[1] == 'H');
}

// The swap file that makes up for the memory the platform lacks, cut down to whole KiB;
// 0 when nothing is lacking. Worked in wrapping signed 32-bit arithmetic, as the figure is a
// signed 32-bit count.
std::int32_t SwapSize(std::int32_t free_bytes) {
  auto s = static_cast<std::int32_t>(static_cast<std::uint32_t>(kMemoryWanted) -
                                     static_cast<std::uint32_t>(free_bytes));
  if (s <= 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(s) & ~std::uint32_t{0x3FF});
}

std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// Everything one run owns, created in this order. Nothing outlives the run.
struct RunStores {
  explicit RunStores(Platform& platform)
      : swap(platform.files, platform.console, std::string(kTopicSwapName), kTopicSwapBuffer),
        document(platform.files, std::string(kDocumentName), kDocumentBuffer),
        log(platform.files, std::string(kIncompleteLogName)) {}

  SwapStore swap;
  UsedNames used_names;
  RtfDocument document;
  IncompleteLog log;
  IndexTopics topics;
  BoldWords bold_words;
};

// `scratch_made` is set once the run may have created topics.swp, so that a run that stops
// early knows to remove it.
int Run(const std::vector<std::string>& args, Platform& platform, bool* scratch_made) {
  Console& console = platform.console;
  console.Line("");
  console.Line(Banner());
  console.Line("");
  // The run works in one thread whatever count the setting gives; one that gives none is
  // still reported.
  ChooseWorkerThreads(platform.threads_setting, 0, console);

  for (const std::string& arg : args) {
    if (!AsksForUsage(arg)) continue;
    for (std::string_view line : kUsageLines) console.Line(line);
    return 0;
  }

  const std::int32_t swap_size = SwapSize(platform.memory.FreeBytes());
  if (swap_size > 0) {
    // The platform's answer does not matter: the run goes on either way.
    platform.memory.OpenSwapFile(std::string(kPlatformSwapName), swap_size);
    console.Line("swap file size - " + std::to_string(swap_size));
  }

  *scratch_made = true;
  auto stores = std::make_unique<RunStores>(platform);
  if (!stores->log.opened()) {
    // The run can do without the log, but the user should know why it stays missing.
    console.Line(std::string(kIncompleteLogName) + " cannot be created - " +
                 Reason(stores->log.open_error()) + "; incomplete references are not recorded");
  }
  TopicDirectory& directory = stores->document.directory();
  directory.Insert(MakeTopicEntry(Text255(kHomePageAddress), MakeAboutTopic(), stores->swap));

  // The order of the phases decides which names get a suffix and the order of the index.
  IndexTopics& topics = stores->topics;
  MakeInterruptTopics(topics, stores->used_names, console);
  MakeIndexTopic(topics, platform.files, stores->used_names, console);
  ReadKeywordList(platform.files, stores->used_names, console, topics);
  stores->bold_words = ReadBoldWordList(platform.files);
  MakeCategoryTopics(topics, stores->used_names, console);

  MarkContext mark{console, stores->log};
  ListStores reading{platform.files, platform.memory, stores->used_names, stores->swap, directory,
                     mark,           topics};
  ReadFilePlan(reading);
  RegisterBuiltInTopics(topics, directory, stores->swap);

  int error = 0;
  if (stores->log.opened() && !stores->log.Close(&error)) {
    Fatal(error, "closing " + std::string(kIncompleteLogName));
  }
  // Every name is handed out: the names' table is not needed while the document is written.
  stores->used_names.Release();
  DirectoryLinkResolver resolver(console);
  if (!platform.free_topics_at_end) stores->document.AbandonDirectoryAtClose();
  stores->document.Close(console, stores->swap, stores->bold_words, resolver);

  console.Line(std::to_string(stores->used_names.size()) + " topics processed.");
  errno = 0;
  if (!console.Flush()) Fatal(errno != 0 ? errno : EIO, "writing the console");

  stores->swap.Finish();
  if (!platform.files.Remove(std::string(kTopicSwapName), &error)) {
    Fatal(error, "deleting " + std::string(kTopicSwapName));
  }
  if (swap_size > 0) platform.memory.CloseSwapFile(1);

  // A document that could not be written completely must not pass for a success, nor take
  // the old one's place.
  if (stores->document.failed()) {
    int code = stores->document.error() != 0 ? stores->document.error() : EIO;
    console.Line(stores->document.name() + " could not be written - " + Reason(code));
    return code;
  }
  // Only now do the new document and log replace the old ones.
  std::string output;
  if (!platform.files.CommitOutputs(&output, &error)) {
    const int code = error != 0 ? error : EIO;
    console.Line(output + " could not be written - " + Reason(code));
    return code;
  }
  return 0;
}

// After a run that stopped early (its stores, the scratch file's stream among them, are gone
// by then): removes topics.swp, so that a failed run leaves no scratch file behind. Best
// effort: a failure changes neither the report nor the exit code.
void RemoveScratchFile(Platform& platform, bool scratch_made) {
  if (!scratch_made) return;
  int error = 0;
  platform.files.Remove(std::string(kTopicSwapName), &error);
}

}  // namespace

int RunConversion(const std::vector<std::string>& args, Platform& platform) {
  bool scratch_made = false;
  int code = 0;
  try {
    code = Run(args, platform, &scratch_made);
  } catch (const RunStop& stop) {
    platform.console.Line(stop.message);
    RemoveScratchFile(platform, scratch_made);
    code = stop.exit_code;
  } catch (const std::bad_alloc&) {
    platform.console.Line("Runtime error " + std::to_string(kErrorOutOfMemory) +
                          " at allocating memory.");
    RemoveScratchFile(platform, scratch_made);
    code = kErrorOutOfMemory;
  }
  // A run that failed leaves intwin.rtf and incomplt.log as they were before it.
  if (code != 0) platform.files.DiscardOutputs();
  return code;
}

}  // namespace wrenbic
