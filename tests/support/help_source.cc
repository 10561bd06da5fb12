/*
 * Renders each topic with the converter's RenderTopic into a buffer of its own and joins the
 * results between the header and the document end. One directory, to which nothing is added here,
 * serves all topics, while body, resolver and buffer are new for each.
 */
#include "support/help_source.h"

#include "help/render_buffer.h"
#include "help/rtf_syntax.h"
#include "help/rtf_writer.h"
#include "help/topic_body.h"
#include "help/topic_directory.h"

namespace wrenbic::testing {

namespace {

class ListedTargets : public LinkResolver {
 public:
  explicit ListedTargets(const std::vector<std::uint16_t>& targets) : targets_(targets) {}
  std::uint16_t Resolve(std::size_t k, const TopicDirectory&, const TopicBody&) override {
    // With two targets listed, link 1 leads to targets[1] and link 2, the first beyond the list,
    // to 1002.
    return k < targets_.size() ? targets_[k] : static_cast<std::uint16_t>(1000 + k);
  }

 private:
  // Only a reference, so the list must outlive the resolver; HelpSource keeps `topics` alive
  // throughout.
  const std::vector<std::uint16_t>& targets_;
};

}  // namespace

std::string HelpSource(const std::vector<WrittenTopic>& topics,
                       const std::vector<Text255>& bold_words) {
  TopicDirectory directory;
  std::string doc(rtf::kHeader);
  for (std::size_t i = 0; i < topics.size(); ++i) {
    const WrittenTopic& t = topics[i];
    TopicBody body;
    if (!t.title.empty()) body.SetTitle(t.title);
    if (!t.subtitle.empty()) body.SetSubtitle(t.subtitle);
    for (const std::string& line : t.lines) body.AddLine(line);
    ListedTargets resolver(t.targets);
    RenderBuffer out;
    RenderContext ctx{out, directory, bold_words, resolver};
    RenderTopic(ctx, static_cast<std::uint16_t>(i + 1), t.name, body, TextInMemory(body));
    if (i > 0) doc += rtf::kPageBreak;
    doc += out.view();
  }
  return doc + std::string(rtf::kDocumentEnd);
}

}  // namespace wrenbic::testing
