/*
 * Builds the three text files of an HTML Help project from the catalog, the jumps of the topics
 * and the keyword index, by appending to the caller's string. JumpsOf turns one topic into text
 * and target pairs, and Contents applies it twice, to the start topic and to each target, which
 * gives a tree two levels deep. RenderHelpContents and RenderHelpIndex write their entries through
 * the same Item and Param helpers, so that help text is escaped in one place.
 */
#include "html/help_project.h"

#include <set>

#include "html/code_page_437.h"
#include "html/html_text.h"

namespace wrenbic {

namespace {

constexpr std::string_view kSitemapStart =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n"
    "<meta name=\"GENERATOR\" content=\"wrenbic-html\">\n</HEAD>\n<BODY>\n";
constexpr std::string_view kSitemapEnd = "</BODY>\n</HTML>\n";

// With help_text set the value is code page 437 text and gets escaped. Otherwise it goes out byte
// for byte, so it must already be ASCII without quotes or markup, as the paths made by Page are.
void Param(std::string* out, std::string_view name, std::string_view value, bool help_text) {
  out->append("<param name=\"").append(name).append("\" value=\"");
  if (help_text) {
    AppendAsciiHtml(out, value);
  } else {
    out->append(value);
  }
  out->append("\">\n");
}

std::string Page(unsigned number) { return "topics/" + std::to_string(number) + ".html"; }

// The LI is left open, so a UL written straight after an item becomes its sublist.
// RenderHelpContents relies on this.
void Item(std::string* out, std::string_view name, unsigned number) {
  out->append("<LI><OBJECT type=\"text/sitemap\">\n");
  Param(out, "Name", name, true);
  Param(out, "Local", Page(number), false);
  out->append("</OBJECT>\n");
}

}  // namespace

std::vector<std::pair<std::string, unsigned>> JumpsOf(const HelpTopic& topic) {
  // Runs parallel to topic.jumps. A jump whose text is broken over several spans, say by a change
  // of style, gets the pieces joined in span order.
  std::vector<std::string> texts(topic.jumps.size());
  for (const HelpSpan& span : topic.spans) {
    // A negative jump marks a span that belongs to no jump.
    if (span.jump >= 0) texts[static_cast<std::size_t>(span.jump)] += topic.Text(span);
  }
  std::vector<std::pair<std::string, unsigned>> jumps;
  std::set<unsigned> seen;
  for (std::size_t k = 0; k < topic.jumps.size(); ++k) {
    // Targets 5, 7, 5 give two pairs, 5 and 7, and 5 keeps the text of its first jump. The text of
    // the later one is dropped.
    if (seen.insert(topic.jumps[k]).second) jumps.emplace_back(texts[k], topic.jumps[k]);
  }
  return jumps;
}

std::vector<ContentsEntry> Contents(const SiteCatalog& catalog, const HelpTopic& start,
                                    const std::function<const HelpTopic&(std::size_t)>& read) {
  std::vector<ContentsEntry> contents;
  for (auto& [name, number] : JumpsOf(start)) {
    const std::ptrdiff_t at = catalog.Find(number);
    // A negative index means that the catalog has no topic of that number.
    if (at < 0) continue;
    ContentsEntry entry{name, number, {}};
    // The reference need only hold until the next call of read: BuildSite hands out the same topic
    // object each time. JumpsOf copies what it needs, and nothing in the inner loop calls read
    // again.
    const HelpTopic& target = read(static_cast<std::size_t>(at));
    for (auto& [text, below] : JumpsOf(target)) {
      const std::ptrdiff_t to = catalog.Find(below);
      if (to < 0) continue;
      const std::string& heading = catalog.topics()[static_cast<std::size_t>(to)].heading;
      // The heading line of the topic below is preferred to the jump's text, which stands in when
      // the heading is empty.
      entry.below.emplace_back(heading.empty() ? text : heading, below);
    }
    contents.push_back(std::move(entry));
  }
  return contents;
}

void RenderHelpProject(const SiteCatalog& catalog, const std::vector<std::string>& files,
                       std::string* out) {
  // The title goes into the compiled file as bytes: ASCII, anything else as "?".
  std::string title;
  // Taking the front needs a catalog with at least one topic, which SiteCatalog::Read ensures by
  // failing on an empty one.
  for (const char c : catalog.topics().front().heading) {
    const char32_t cp = CodePoint437(static_cast<unsigned char>(c));
    if (cp >= 0x20 && cp < 0x7F) {
      title += static_cast<char>(cp);
    } else if (cp != 0) {
      // A tab becomes a space to keep words apart, and bytes with code point 0 vanish. No line
      // break can get through, so the title stays on its one line of the project file.
      title += cp == '\t' ? ' ' : '?';
    }
  }
  // Options the compiler does not know it ignores without a word: these are spelt as it
  // reads them. Its binary index would link each block to itself, so the index stays the
  // sitemap file.
  out->append(
      "[OPTIONS]\n"
      "Compatibility=1.1 or later\n"
      "Compiled file=intwin.chm\n"
      "Contents file=intwin.hhc\n"
      "Index file=intwin.hhk\n"
      "Default topic=index.html\n"
      "Display compile progress=No\n"
      "Full-text search=Yes\n"
      "Binary Index=No\n"
      "Language=0x409 English (United States)\n"
      "Title=");
  out->append(title).append("\n\n[FILES]\n");
  // Every file is listed: one the compiler only finds through the contents it stores twice.
  for (const std::string& file : files) out->append(file).append("\n");
}

void RenderHelpContents(const std::vector<ContentsEntry>& contents, std::string* out) {
  out->append(kSitemapStart);
  out->append("<UL>\n");
  for (const ContentsEntry& entry : contents) {
    Item(out, entry.name, entry.number);
    // An entry without jumps of its own gets no empty list below it.
    if (entry.below.empty()) continue;
    out->append("<UL>\n");
    for (const auto& [name, number] : entry.below) Item(out, name, number);
    out->append("</UL>\n");
  }
  out->append("</UL>\n");
  out->append(kSitemapEnd);
}

void RenderHelpIndex(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index,
                     std::string* out) {
  const std::vector<CatalogTopic>& topics = catalog.topics();
  out->append(kSitemapStart);
  out->append("<UL>\n");
  for (const KeywordEntry& entry : index) {
    if (entry.topics.size() == 1) {
      Item(out, entry.keyword, topics[entry.topics[0]].number);
      continue;
    }
    // A keyword of several topics: its name, then each topic's heading line and page.
    out->append("<LI><OBJECT type=\"text/sitemap\">\n");
    Param(out, "Name", entry.keyword, true);
    for (const std::size_t topic : entry.topics) {
      const std::string& heading = topics[topic].heading;
      // A topic without a heading line is listed under the keyword itself, so every Local has a
      // Name before it.
      Param(out, "Name", heading.empty() ? entry.keyword : heading, true);
      Param(out, "Local", Page(topics[topic].number), false);
    }
    out->append("</OBJECT>\n");
  }
  out->append("</UL>\n");
  out->append(kSitemapEnd);
}

}  // namespace wrenbic
