#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/render_buffer.h"
#include "help/swap_store.h"
#include "help/topic_body.h"
#include "help/topic_directory.h"
#include "text/text255.h"

namespace wrenbic {

class Console;

// Gives the number of the topic that link k of `body` points to. Implemented by the link
// resolver; it ends the run itself when the body has no link target k.
class LinkResolver {
 public:
  virtual ~LinkResolver() = default;
  virtual std::uint16_t Resolve(std::size_t k, const TopicDirectory& directory,
                                const TopicBody& body) = 0;
};

// What rendering a topic needs besides the topic.
struct RenderContext {
  RenderBuffer& out;
  const TopicDirectory& directory;
  const std::vector<Text255>& bold_words;
  LinkResolver& resolver;
};

// Renders one topic into ctx.out: paragraph settings, the four footnotes, the heading block
// and the body lines, each rendered to RTF. `text` holds the body's lines and subtitle (its
// own, or those of its swap record). Should resolving a link end the run, what is rendered
// before that link's number stays in ctx.out.
void RenderTopic(RenderContext& ctx, std::uint16_t number, const Text255& name,
                 const TopicBody& body, const SwapStore::Stored& text);
// The lines and subtitle a body holds in memory.
inline SwapStore::Stored TextInMemory(const TopicBody& body) {
  return {body.Lines.Counted(), body.Lines.size(), body.Subtitle.view()};
}

// Puts BoldOn/BoldOff around every occurrence of each bold word, in list order: the search
// for a word resumes after the BoldOff just inserted, and each later word searches the line
// as already marked. Occurrences inside longer words count. The line may grow without
// limit, so every occurrence is marked and no character is lost; the writer renders this
// form.
void MarkBoldWords(std::string& line, const std::vector<Text255>& bold_words);
// The same for a stored-size line: a pair of marks is inserted only while both still fit in
// 255 characters, so the text is never cut and the marks always come in pairs.
void MarkBoldWords(Text255& line, const std::vector<Text255>& bold_words);

}  // namespace wrenbic
