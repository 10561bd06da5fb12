/*
 * Turns two optional text files into keyword topics linked from the index, and into a plain list
 * of words. A file that does not open yields no lines, so nothing is added.
 */
#include "run/user_lists.h"

#include <memory>
#include <string>

#include "help/topic_body.h"
#include "platform/run_stop.h"
#include "run/built_in_topics.h"
#include "run/optional_text_file.h"

namespace wrenbic {

void ReadKeywordList(FileSystem& fs, UsedNames& used, Console& console, IndexTopics& topics) {
  OptionalTextFile file(fs, std::string(kKeywordFile));
  Text255 line;
  while (file.ReadLine(&line)) {
    if (line.empty()) continue;
    CheckRoom(topics.KeywordTopics.size(), "ReadKeywordList");
    // Keyword topics only ever receive index lines, so they start as small as a body can.
    NamedTopic keyword{UniqueName(line, used, console), std::make_unique<TopicBody>(1, 1)};
    // The link carries the name UniqueName gave: a second line "AX" links to "AX_01" if that is
    // free. It is added before keyword is moved from.
    AddIndexLink(*topics.IndexTopic.Body, keyword.Name);
    topics.KeywordTopics.push_back(std::move(keyword));
  }
  file.Close();
}

BoldWords ReadBoldWordList(FileSystem& fs) {
  BoldWords words;
  OptionalTextFile file(fs, std::string(kBoldWordFile));
  Text255 line;
  while (file.ReadLine(&line)) {
    if (line.empty()) continue;
    CheckRoom(words.size(), "ReadBoldWordList");
    words.push_back(line);
  }
  file.Close();
  return words;
}

}  // namespace wrenbic
