#pragma once

#include <string_view>
#include <vector>

#include "help/unique_name.h"
#include "help/used_names.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "source/index_topics.h"
#include "text/text255.h"

namespace wrenbic {

inline constexpr std::string_view kKeywordFile = "int_keys.txt";
inline constexpr std::string_view kBoldWordFile = "int_bold.txt";

// The words the writer sets in bold wherever they occur, in file order, duplicates kept. It is
// only ever walked from first to last.
using BoldWords = std::vector<Text255>;

// Reads int_keys.txt (when it opens): every non-empty line, in file order, becomes a keyword
// topic named UniqueName(line) and a link to it in the index topic.
void ReadKeywordList(FileSystem& fs, UsedNames& used, Console& console, IndexTopics& topics);

// Reads int_bold.txt (when it opens): every non-empty line, exactly as read.
BoldWords ReadBoldWordList(FileSystem& fs);

}  // namespace wrenbic
