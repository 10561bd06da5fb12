/*
 * Takes list files one at a time, from a plan or by name, and has ReadTopics cut each one's lines
 * into topics in the shared stores.
 */
#include "source/list_reader.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/line_reader.h"
#include "source/list_file.h"

namespace wrenbic {

std::string ProcessingLine(const std::string& file_name) {
  // The 38 spaces follow a name of any length: a 12-character name gives 11 + 12 + 38 = 61
  // characters.
  return "processing " + file_name + std::string(38, ' ');
}

void ReadListFile(PlannedFile file, ListStores& stores) {
  stores.mark.console.Line(ProcessingLine(file.name));
  ReaderOutput out(stores);
  // Only the open file is moved out; the name and fixed title are still needed below.
  LineReader lines(std::move(file.file));
  ReadTopics(out, lines, MakeListFileFacts(stores.topics, file.name, file.fixed_title));
  // A failed read or close of a list file ends it like its end, without a report.
  int close_error = 0;
  lines.Close(&close_error);
}

bool ProcessFile(ListStores& stores, const std::string& file_name, const Text255& fixed_title) {
  int error = 0;
  std::unique_ptr<InputFile> file = OpenInputAnyCase(stores.files, file_name, &error);
  // Returns before ReadListFile prints, so an unopened file gets no "processing" line.
  if (file == nullptr) return false;
  ReadListFile(PlannedFile{std::move(file), file_name, fixed_title}, stores);
  return true;
}

void ReadListFiles(std::span<const FilePlanEntry> plan, ListStores& stores) {
  PlanFiles files(stores.files, plan, &stores.mark.console);
  while (std::optional<PlannedFile> file = files.Next()) ReadListFile(std::move(*file), stores);
}

}  // namespace wrenbic
