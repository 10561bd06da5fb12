#pragma once

#include <span>
#include <string>

#include "source/file_plan.h"
#include "source/reader_output.h"
#include "text/text255.h"

namespace wrenbic {

// Reads every list file of `plan` that opens, in the plan's order (PlanFiles): each is cut
// into topics at its separator lines (or, with a fixed title, made one topic), every finished
// topic registered, every index line added, as ProcessFile does for one file.
void ReadListFiles(std::span<const FilePlanEntry> plan, ListStores& stores);

// Reads one opened list file straight into the run's stores.
void ReadListFile(PlannedFile file, ListStores& stores);

// Opens and reads one list file (`fixed_title`: see PlannedFile). False only when the file
// cannot be opened.
bool ProcessFile(ListStores& stores, const std::string& file_name, const Text255& fixed_title);

// The line that says a list file is being read.
std::string ProcessingLine(const std::string& file_name);

}  // namespace wrenbic
