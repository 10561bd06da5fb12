#include "html/topic_page.h"

#include <span>
#include <unordered_set>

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

  void Span(const HelpSpan& span) {
    if (span.jump != jump_) {
      CloseBold();
      CloseJump();
      if (span.jump >= 0) OpenJump(span.jump);
    }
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
  std::int32_t counted_ = -1;  // the last jump counted
};

// The jump the first span of the next line with text belongs to (-1 for none).
std::int32_t NextJump(const HelpTopic& topic, std::size_t line) {
  for (std::size_t i = line + 1; i < topic.body.size(); ++i) {
    const std::span<const HelpSpan> spans = topic.Spans(topic.body[i]);
    if (!spans.empty()) return spans.front().jump;
  }
  return -1;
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
  // A page needs a title: a topic without a heading line has its number as one.
  const std::string title =
      entry.heading.empty() ? "Topic " + std::to_string(topic.number) : entry.heading;
  BeginPage(out, title, place, number(previous), number(next));
  SpanWriter writer(topic, catalog, place, out, missing,
                    marks != nullptr && marks->Wants(index) ? marks : nullptr);
  out->append("<main>\n");
  const bool heading = topic.heading.count > 0;
  const bool subtitle = topic.has_subtitle && topic.subtitle.count > 0;
  if (heading || subtitle) out->append("<header>\n");
  if (heading) {
    out->append("<h1>");
    for (const HelpSpan& span : topic.Spans(topic.heading)) writer.Span(span);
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
    for (std::size_t i = 0; i < topic.body.size(); ++i) {
      for (const HelpSpan& span : topic.Spans(topic.body[i])) writer.Span(span);
      if (i + 1 < topic.body.size()) writer.LineEnd(NextJump(topic, i));
    }
    writer.EndBlock();
    out->append("</pre>\n");
  }
  out->append("</main>\n");
  EndPage(out);
}

}  // namespace wrenbic
