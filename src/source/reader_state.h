#pragma once

#include <memory>
#include <string>
#include <vector>

#include "help/topic_body.h"
#include "text/text255.h"
#include "xref/link_marker.h"

namespace wrenbic {

// What reading a list file knows of the file, the same for all its lines.
struct ListFileFacts {
  std::string FileName;       // as the caller gave it
  std::string UpperFileName;  // its upper-case form, for the file-name tests
  Text255 FixedTitle;         // empty for list files: then the file is cut at separators
  // The upper-case forms of the keyword names, in keyword order.
  std::vector<std::string> UpperKeywords;
};

// Everything the list reader knows while it reads one file: the file, the topic being
// collected and the table topic cut out of it.
struct ReaderState {
  explicit ReaderState(const ListFileFacts& file) : File(file) {}

  const ListFileFacts& File;  // outlives the state

  // The key of the current topic: the raw key from the separator line, then its unique form.
  // While a topic is collected it is also CurrentName, the target of every index line that
  // points to the topic.
  Text255 TopicKey;
  EntryContext Entry;         // EntryInt, EntryAx, EntryCategory of the current entry
  std::string UpperTopicKey;  // the upper-case form of the unique key, for OPCODE lines

  std::unique_ptr<TopicBody> CurrentBody;  // owned exactly while TopicPending
  // LinkMark + name + LinkMark + title text: the title line that index lines show. The name
  // part is BareTitle, so the line holds exactly one link, to CurrentName.
  Text255 CurrentTitle;
  Text255 BareTitle;          // CurrentTitle before any title text was found
  bool InTopic = false;       // body lines are collected
  bool TopicPending = false;  // CurrentBody holds a started topic not yet registered

  bool TableOpen = false;  // body lines go to TableBody instead of CurrentBody
  std::unique_ptr<TopicBody> TableBody;
  Text255 TableName;            // "#" + table number, made unique
  bool CaptionPending = false;  // the next non-marker body line becomes the table's caption

  // The category that the file's name alone routes its topics to (npos for none), once the
  // first topic has asked; kNotAsked before.
  static constexpr std::size_t kNotAsked = static_cast<std::size_t>(-2);
  std::size_t FileCategory = kNotAsked;

  const Text255& CurrentName() const { return TopicKey; }
};

}  // namespace wrenbic
