/*
 * Turns the site's catalog into the text files that an HTML Help compiler reads. Contents builds a
 * tree of entries from the topics' links, and RenderHelpContents walks that tree into nested
 * lists. RenderHelpIndex writes the finished keyword index as one flat list. Both write their
 * objects with Item and Param, which turn help text into ASCII, while the project file is plain
 * lines ending with the names of the files to compile.
 */
#include "html/help_project.h"

#include <algorithm>

#include "html/code_page_437.h"
#include "html/html_text.h"

namespace wrenbic {

namespace {

constexpr std::string_view kSitemapStart =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n"
    "<meta name=\"GENERATOR\" content=\"wrenbic-html\">\n</HEAD>\n<BODY>\n";
constexpr std::string_view kSitemapEnd = "</BODY>\n</HTML>\n";

// Set help_text for anything that comes from the help source. Without it the value goes in
// unescaped, which suits only text built here, such as a page path.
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

void Item(std::string* out, std::string_view name, unsigned number) {
  out->append("<LI><OBJECT type=\"text/sitemap\">\n");
  Param(out, "Name", name, true);
  Param(out, "Local", Page(number), false);
  out->append("</OBJECT>\n");
}

}  // namespace

namespace {

// Places topic `at` in the contents with what it lists below it, each topic not placed yet.
ContentsEntry Place(const SiteCatalog& catalog, std::size_t at, std::vector<bool>& placed) {
  const CatalogTopic& topic = catalog.topics()[at];
  // Marked before its links are looked at, so a topic that links to itself is not listed below
  // itself.
  placed[at] = true;
  ContentsEntry entry{topic.citation.name, topic.number, {}};
  const TopicKind kind = topic.citation.kind;
  // Only these three kinds list topics below them; any other is a leaf, whatever it links to.
  if (kind != TopicKind::kInterruptList && kind != TopicKind::kInterruptIndex &&
      kind != TopicKind::kCategory) {
    return entry;
  }
  // The tables' page lists the tables beside the entries that hold them; those have their
  // own places.
  const bool tables = topic.citation.cite.starts_with("Tables");
  std::vector<std::size_t> below;
  for (const std::uint32_t number : topic.links) {
    const std::ptrdiff_t to = catalog.Find(number);
    // Find gives a negative result for a number that the catalog does not hold.
    if (to < 0 || placed[static_cast<std::size_t>(to)]) continue;
    const TopicKind what = catalog.topics()[static_cast<std::size_t>(to)].citation.kind;
    // The interrupt list takes only the interrupts' pages. Elsewhere tables go only below the
    // tables' page, other topics only below the other pages, and built-in pages below neither.
    const bool fits = kind == TopicKind::kInterruptList
                          ? what == TopicKind::kInterruptIndex
                          : (what == TopicKind::kTable) == tables && !IsBuiltIn(what);
    if (!fits) continue;
    // The whole list is marked before the recursion below starts. A link given twice therefore
    // counts once, and a topic stays with the page that lists it first: if A lists B and C, and B
    // lists C too, C remains below A. It also ends the recursion when pages link to each other.
    placed[static_cast<std::size_t>(to)] = true;
    below.push_back(static_cast<std::size_t>(to));
  }
  if (tables) {
    // Stable, so tables with the same lookup text keep the order of the page's links.
    std::stable_sort(below.begin(), below.end(), [&](std::size_t a, std::size_t b) {
      return catalog.topics()[a].citation.lookup < catalog.topics()[b].citation.lookup;
    });
  }
  for (const std::size_t to : below) {
    placed[to] = false;
    entry.below.push_back(Place(catalog, to, placed));
  }
  return entry;
}

}  // namespace

// Topic 0 is the start page and is read without a check, so the catalog must not be empty. The
// placed flags are shared by every call of Place, which is what keeps a topic from appearing
// twice.
std::vector<ContentsEntry> Contents(const SiteCatalog& catalog) {
  const std::vector<CatalogTopic>& topics = catalog.topics();
  std::vector<bool> placed(topics.size(), false);
  std::vector<ContentsEntry> contents;
  contents.push_back(Place(catalog, 0, placed));
  // What Place put below the start page is already marked, so this adds beside it only the jumps
  // it left over.
  for (const std::uint32_t number : topics[0].links) {
    const std::ptrdiff_t at = catalog.Find(number);
    if (at < 0 || placed[static_cast<std::size_t>(at)]) continue;
    contents.push_back(Place(catalog, static_cast<std::size_t>(at), placed));
  }
  // Number 0 marks a heading without a page; RenderEntries then writes its name and no "Local".
  ContentsEntry others{"Other topics", 0, {}};
  for (std::size_t i = 0; i < topics.size(); ++i) {
    // These are added flat: their own links are not followed, as each topic still unplaced gets
    // its entry here anyway.
    if (!placed[i]) others.below.push_back({topics[i].citation.name, topics[i].number, {}});
  }
  if (!others.below.empty()) contents.push_back(std::move(others));
  return contents;
}

void RenderHelpProject(const SiteCatalog& catalog, const std::vector<std::string>& files,
                       std::string* out) {
  // The title goes into the compiled file as bytes: ASCII, anything else as "?".
  std::string title;
  // Bytes that map to 0 are dropped and a tab becomes a space. A line break would become "?", so
  // the title cannot spill into a second line of the project file.
  for (const char c : catalog.topics().front().heading) {
    const char32_t cp = CodePoint437(static_cast<unsigned char>(c));
    if (cp >= 0x20 && cp < 0x7F) {
      title += static_cast<char>(cp);
    } else if (cp != 0) {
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

namespace {

// An entry's nested list follows its own item directly, which is how the sitemap format shows
// depth. The recursion goes as deep as the tree.
void RenderEntries(const std::vector<ContentsEntry>& entries, std::string* out) {
  out->append("<UL>\n");
  for (const ContentsEntry& entry : entries) {
    if (entry.number != 0) {
      Item(out, entry.name, entry.number);
    } else {
      out->append("<LI><OBJECT type=\"text/sitemap\">\n");
      Param(out, "Name", entry.name, true);
      out->append("</OBJECT>\n");
    }
    if (!entry.below.empty()) RenderEntries(entry.below, out);
  }
  out->append("</UL>\n");
}

}  // namespace

void RenderHelpContents(const std::vector<ContentsEntry>& contents, std::string* out) {
  out->append(kSitemapStart);
  RenderEntries(contents, out);
  out->append(kSitemapEnd);
}

void RenderHelpIndex(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index,
                     std::string* out) {
  const std::vector<CatalogTopic>& topics = catalog.topics();
  out->append(kSitemapStart);
  out->append("<UL>\n");
  for (const KeywordEntry& entry : index) {
    if (entry.topics.size() == 1) {
      const CatalogTopic& topic = topics[entry.topics[0]];
      // The comparison is exact: a keyword that differs from the title only in case is shown as
      // the keyword.
      Item(out, entry.keyword == topic.title ? topic.citation.name : entry.keyword, topic.number);
      continue;
    }
    // A keyword of several topics: its name, then each topic's heading line and page.
    out->append("<LI><OBJECT type=\"text/sitemap\">\n");
    Param(out, "Name", entry.keyword, true);
    for (const std::size_t topic : entry.topics) {
      const std::string& name = topics[topic].citation.name;
      // Each page needs a name before its "Local", so a topic without a name borrows the keyword.
      Param(out, "Name", name.empty() ? entry.keyword : name, true);
      Param(out, "Local", Page(topics[topic].number), false);
    }
    out->append("</OBJECT>\n");
  }
  out->append("</UL>\n");
  out->append(kSitemapEnd);
}

}  // namespace wrenbic
