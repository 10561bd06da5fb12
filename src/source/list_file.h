#pragma once

#include <string>
#include <vector>

#include "platform/line_reader.h"
#include "source/index_topics.h"
#include "source/reader_output.h"
#include "source/reader_state.h"
#include "text/text255.h"

namespace wrenbic {

ListFileFacts MakeListFileFacts(const IndexTopics& topics, const std::string& file_name,
                                const Text255& fixed_title);

// Cuts the lines of a list file into topics at its separator lines, or, with a fixed title,
// makes them all one topic, and registers each finished topic with `out`.
void ReadTopics(ReaderOutput& out, LineReader& lines, const ListFileFacts& facts);

}  // namespace wrenbic
