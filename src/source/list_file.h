#pragma once

#include <string>
#include <vector>

#include "source/index_topics.h"
#include "source/prepared_piece.h"
#include "source/reader_output.h"
#include "source/reader_state.h"
#include "text/text255.h"

namespace wrenbic {

ListFileFacts MakeListFileFacts(const IndexTopics& topics, const std::string& file_name,
                                const Text255& fixed_title);

// What one stretch of a file leaves to the next, beyond its separator line: a table marker
// found no caption before its topic ended, so the next table of the file that has a caption
// still takes the line after its marker as a further caption.
struct CarriedState {
  bool CaptionPending = false;
  Text255 TableName;  // the table that waits for the caption
};

// Cuts the lines of a list file (or a stretch of it that begins at a separator line) into
// topics at its separator lines, or, with a fixed title, makes them all one topic, and
// registers each finished topic with `out`. Gives what the lines leave to the ones after them.
CarriedState ReadTopics(ReaderOutput& out, PreparedLines& lines, const ListFileFacts& facts,
                        const CarriedState& carried = {});

}  // namespace wrenbic
