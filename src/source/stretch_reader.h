#pragma once

#include <cstddef>

#include "platform/worker_pool.h"
#include "source/file_plan.h"
#include "source/in_order_output.h"

namespace wrenbic {

// A stretch is cut at the first separator line after this many bytes of lines: each costs the
// run's thread a fixed share of work to put in order, besides its topics.
inline constexpr std::size_t kStretchBytes = 32 * 1024;

// Reads the files with the pool's threads (it must have some), as ReadListFiles reads them
// in one thread. The files are cut into pieces of whole lines, which the pool prepares (cuts
// into lines, expands, decodes and marks) in any order. This thread takes the prepared
// pieces in order and makes the names of their topics and tables unique, in order, which is
// all of reading that depends on the files and topics before; it cuts them into stretches of
// whole topics at separator lines (a file with a fixed title is one stretch). Each stretch is
// then read into topics on a thread of the pool, ahead of the run's order and apart from the
// run's stores (RecordedOutput). This thread takes the stretches back in order and puts what
// each gave into the run's stores, or, when reading it apart could not give what reading it
// in order gives (RecordedOutput::ReadsAsInOrder), reads it again in order itself.
void ReadFilesAhead(PlanFiles& files, ListStores& stores, WorkerPool& pool,
                    std::size_t stretch_bytes = 0);

}  // namespace wrenbic
