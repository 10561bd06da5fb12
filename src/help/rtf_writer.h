#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "help/swap_store.h"
#include "help/text255.h"
#include "help/topic_body.h"
#include "help/topic_directory.h"

namespace wrenbic {

class RtfDocument;

// Gives the number of the topic that link k of `body` points to. Implemented by the link
// resolver; it ends the run itself when the body has no link target k.
class LinkResolver {
 public:
  virtual ~LinkResolver() = default;
  virtual std::uint16_t Resolve(std::size_t k, const TopicDirectory& directory,
                                const TopicBody& body) = 0;
};

// What writing a topic needs besides the topic.
struct WriterContext {
  RtfDocument& document;
  const TopicDirectory& directory;
  SwapStore& swap;
  const std::vector<Text255>& bold_words;
  LinkResolver& resolver;
};

// Writes one topic: paragraph settings, the four footnotes, the heading block and the body
// lines, each rendered to RTF.
void WriteTopic(WriterContext& ctx, std::uint16_t number, const Text255& name, TopicBody& body);

// Puts BoldOn/BoldOff around every occurrence of each bold word, in list order.
void MarkBoldWords(Text255& line, const std::vector<Text255>& bold_words);

}  // namespace wrenbic
