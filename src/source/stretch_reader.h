#pragma once

#include <cstddef>

#include "source/line_preparer.h"
#include "source/list_file.h"
#include "source/list_reader.h"

namespace wrenbic {

// A stretch is cut at the first separator line after this many bytes of lines.
inline constexpr std::size_t kStretchBytes = 16 * 1024;

// Reads a list file (one without a fixed title) with the pool's threads. The lines come
// prepared from `lines`; the run's thread cuts them into stretches of whole topics at
// separator lines and makes the names of their topics and tables unique, in order, which is
// all of reading that depends on the files and topics before. Each stretch is then put into
// topics on a thread of the pool, apart from the run's stores: its console text and log
// records are collected, its finished topics held back, its index lines added to index
// topics of its own. The run's thread takes the stretches in order and does what each gave to
// the run's stores: the same console text and log, the topics registered at the same points,
// the index lines appended. A stretch whose reading depended on what the stretches before
// left after all (a table caption still awaited, a keyword topic's last line, an index topic
// too full to take its lines) is read again, in the run's thread, against the run's stores.
// The result is the same as reading the file with ReadTopics in one go.
void ReadInStretches(ReaderContext& ctx, LinePreparer& lines, const ListFileFacts& facts);

}  // namespace wrenbic
