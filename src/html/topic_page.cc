#include "html/topic_page.h"

#include <algorithm>
#include <span>
#include <unordered_set>
#include <vector>

#include "html/html_text.h"

namespace wrenbic {

namespace {

// Writes the spans of one block (the heading, the subtitle, the body), opening and closing
// <a> and <b> as the spans change, so that the elements always nest.
class SpanWriter {
 public:
  SpanWriter(const HelpTopic& topic, const SiteCatalog& catalog, const PagePlace& place,
             std::string* out, MissingJumps* missing, const LinkMarks* marks)
      : topic_(topic),
        catalog_(catalog),
        place_(place),
        out_(*out),
        missing_(missing),
        marks_(marks) {}

  // On the pages of links, a jump whose text is its target's key shows the target's
  // citation instead.
  void CiteKeys() {
    cited_.assign(topic_.jumps.size(), nullptr);
    std::vector<std::string> texts(topic_.jumps.size());
    for (const HelpSpan& span : topic_.spans) {
      if (span.jump >= 0) texts[static_cast<std::size_t>(span.jump)] += topic_.Text(span);
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const std::ptrdiff_t at = catalog_.Find(topic_.jumps[k]);
      if (at < 0) continue;
      const CatalogTopic& target = catalog_.topics()[static_cast<std::size_t>(at)];
      if (texts[k] == target.title && target.citation.cite != target.title) {
        cited_[k] = &target.citation.cite;
      }
    }
  }

  void Span(const HelpSpan& span) {
    if (span.jump != jump_) {
      CloseBold();
      CloseJump();
      if (span.jump >= 0) OpenJump(span.jump);
      if (const std::string* cite = Cited(span.jump)) AppendHtml(&out_, *cite);
    }
    if (Cited(span.jump) != nullptr) return;
    if (span.bold != bold_) {
      if (span.bold) {
        out_.append("<b>");
        bold_ = true;
      } else {
        CloseBold();
      }
    }
    AppendHtml(&out_, topic_.Text(span));
  }
  // Ends a line of the body; a jump that goes on in the next line with text stays open.
  void LineEnd(std::int32_t next_jump) {
    CloseBold();
    if (next_jump != jump_) CloseJump();
    out_.push_back('\n');
  }
  void EndBlock() {
    CloseBold();
    CloseJump();
  }

 private:
  void OpenJump(std::int32_t jump) {
    jump_ = jump;
    const std::uint32_t target = topic_.jumps[static_cast<std::size_t>(jump)];
    linked_ = catalog_.Find(target) >= 0;
    if (!linked_) {
      // Only the first reading of a jump counts: one that goes on over a line end is
      // opened again in the next block.
      if (missing_ != nullptr && counted_ < jump) {
        if (missing_->count++ == 0) {
          missing_->topic = topic_.number;
          missing_->target = target;
          missing_->offset = topic_.jump_offsets[static_cast<std::size_t>(jump)];
        }
      }
    } else {
      if (marks_ != nullptr && counted_ < jump && marked_.insert(target).second) {
        marks_->Append(target, &out_);
      }
      out_.append("<a href=\"");
      AppendTopicHref(&out_, place_, target);
      out_.append("\">");
    }
    if (counted_ < jump) counted_ = jump;
  }
  void CloseJump() {
    if (jump_ >= 0 && linked_) out_.append("</a>");
    jump_ = -1;
  }
  void CloseBold() {
    if (bold_) out_.append("</b>");
    bold_ = false;
  }
  // The citation a jump shows in place of its text, or null.
  const std::string* Cited(std::int32_t jump) const {
    return jump < 0 || cited_.empty() ? nullptr : cited_[static_cast<std::size_t>(jump)];
  }

  const HelpTopic& topic_;
  const SiteCatalog& catalog_;
  const PagePlace& place_;
  std::string& out_;
  MissingJumps* missing_;
  const LinkMarks* marks_;
  std::unordered_set<std::uint32_t> marked_;  // the targets whose mark is written
  std::int32_t jump_ = -1;                    // the jump open now
  bool linked_ = false;                       // it is an <a>
  bool bold_ = false;
  std::int32_t counted_ = -1;              // the last jump counted
  std::vector<const std::string*> cited_;  // per jump: its target's citation, shown instead
};

// For each body line, the jump the first span of the next line with text belongs to (-1 for
// none), worked out in one pass from the end.
std::vector<std::int32_t> NextJumps(const HelpTopic& topic) {
  std::vector<std::int32_t> next(topic.body.size(), -1);
  std::int32_t ahead = -1;
  for (std::size_t i = topic.body.size(); i-- > 0;) {
    next[i] = ahead;
    const std::span<const HelpSpan> spans = topic.Spans(topic.body[i]);
    if (!spans.empty()) ahead = spans.front().jump;
  }
  return next;
}

}  // namespace

void RenderTopicPage(const HelpTopic& topic, const SiteCatalog& catalog, std::size_t index,
                     const PagePlace& place, std::string* out, MissingJumps* missing,
                     const LinkMarks* marks) {
  const CatalogTopic& entry = catalog.topics()[index];
  const std::ptrdiff_t previous = catalog.Previous(index), next = catalog.Next(index);
  const auto number = [&](std::ptrdiff_t i) {
    return i < 0 ? 0u : catalog.topics()[static_cast<std::size_t>(i)].number;
  };
  // A page needs a title: a topic without a name has its number as one.
  const Citation& citation = entry.citation;
  const std::string title =
      citation.name.empty() ? "Topic " + std::to_string(topic.number) : citation.name;
  BeginPage(out, title, place, number(previous), number(next));
  SpanWriter writer(topic, catalog, place, out, missing,
                    marks != nullptr && marks->Wants(index) ? marks : nullptr);
  if (IsBuiltIn(citation.kind) || citation.kind == TopicKind::kTable) writer.CiteKeys();
  out->append("<main>\n");
  const bool heading = topic.heading.count > 0 || !citation.name.empty();
  const bool subtitle = topic.has_subtitle && topic.subtitle.count > 0;
  if (heading || subtitle) out->append("<header>\n");
  if (heading) {
    // The heading shows the name: its own text, then the heading line's spans it ends with.
    out->append("<h1>");
    const std::size_t tail = entry.heading.size() - citation.heading_from;
    AppendHtml(out, std::string_view(citation.name).substr(0, citation.name.size() - tail));
    std::size_t skip = citation.heading_from;
    for (HelpSpan span : topic.Spans(topic.heading)) {
      const std::uint32_t cut = static_cast<std::uint32_t>(std::min<std::size_t>(skip, span.size));
      skip -= cut;
      span.begin += cut;
      span.size -= cut;
      if (span.size > 0) writer.Span(span);
    }
    writer.EndBlock();
    out->append("</h1>\n");
  }
  if (subtitle) {
    out->append("<p class=\"subtitle\">");
    for (const HelpSpan& span : topic.Spans(topic.subtitle)) writer.Span(span);
    writer.EndBlock();
    out->append("</p>\n");
  }
  if (heading || subtitle) out->append("</header>\n");
  if (!topic.body.empty()) {
    // The line end after <pre> is not part of its text: an empty first line stays.
    out->append("<pre>\n");
    const std::vector<std::int32_t> next_jumps = NextJumps(topic);
    for (std::size_t i = 0; i < topic.body.size(); ++i) {
      for (const HelpSpan& span : topic.Spans(topic.body[i])) writer.Span(span);
      if (i + 1 < topic.body.size()) writer.LineEnd(next_jumps[i]);
    }
    writer.EndBlock();
    out->append("</pre>\n");
  }
  out->append("</main>\n");
  EndPage(out);
}

}  // namespace wrenbic
