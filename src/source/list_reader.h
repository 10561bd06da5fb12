#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/worker_pool.h"
#include "source/file_plan.h"
#include "source/in_order_output.h"
#include "text/text255.h"

namespace wrenbic {

// Reads every list file of `plan` that opens, in the plan's order (PlanFiles): each is cut
// into topics at its separator lines (or, with a fixed title, made one topic), every finished
// topic registered, every index line added, as ProcessFile does for one file. With threads in
// the pool the files are read ahead of the run's order in stretches of whole topics of at
// least `stretch_bytes` bytes (0: the reader's own size; tests choose tiny ones), and what
// each gives is put in order in this thread: the stores, the console and the log come out
// the same for every number of threads.
void ReadListFiles(std::span<const FilePlanEntry> plan, ListStores& stores, WorkerPool& pool,
                   std::size_t stretch_bytes = 0);

// Reads one opened list file in this thread, straight into the run's stores.
void ReadListFile(PlannedFile file, ListStores& stores);

// Opens and reads one list file in this thread (`fixed_title`: see PlannedFile). False only
// when the file cannot be opened.
bool ProcessFile(ListStores& stores, const std::string& file_name, const Text255& fixed_title);

// The line that says a list file is being read.
std::string ProcessingLine(const std::string& file_name);

}  // namespace wrenbic
