/*
 * Gathers the topics' keywords into one sorted index, cuts it into pages of bounded size and
 * renders them. KeywordIndex merges spellings that differ in case; KeywordPages relies on its
 * order, because equal prefixes must stand together to form a group. A page holds only a range of
 * positions in the index, so rendering needs the same index, unchanged, that the pages were cut
 * from.
 */
#include "html/keyword_index.h"

#include <map>
#include <utility>

#include "html/html_text.h"
#include "html/page_frame.h"

namespace wrenbic {

namespace {

// Only ASCII letters are folded; other bytes compare as they are. Folding to capitals also settles
// the order: "_" sorts after the letters, not before the small ones.
std::string CaseBlind(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::vector<KeywordEntry> KeywordIndex(const SiteCatalog& catalog) {
  std::map<std::string, std::size_t> place;  // case-blind form -> entry
  std::vector<KeywordEntry> entries;
  const std::vector<CatalogTopic>& topics = catalog.topics();
  for (std::size_t i = 0; i < topics.size(); ++i) {
    for (const std::string& keyword : topics[i].keywords) {
      // entries.size() is the place a new entry will get. For a form already known, try_emplace
      // leaves the old place alone.
      const auto [it, added] = place.try_emplace(CaseBlind(keyword), entries.size());
      if (added) entries.push_back({keyword, {}});
      std::vector<std::size_t>& list = entries[it->second].topics;
      // Topics are visited in rising order, so looking at the last one is enough to keep a topic
      // with both "Int" and "INT" from being listed twice.
      if (list.empty() || list.back() != i) list.push_back(i);
    }
  }
  // The map holds each case-blind form once, in order: that is the index's order.
  std::vector<KeywordEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& [blind, at] : place) sorted.push_back(std::move(entries[at]));
  return sorted;
}

namespace {

// What an entry shows: its keyword's topic by name, or the keyword and its topics' names.
std::size_t EntrySize(const SiteCatalog& catalog, const KeywordEntry& entry) {
  // An estimate: 40 bytes stand for the markup of each item, and text is counted before escaping,
  // so the real page may be larger.
  std::size_t size = 40 + entry.keyword.size();
  for (const std::size_t topic : entry.topics)
    size += 40 + catalog.topics()[topic].citation.name.size();
  return size;
}

std::string Prefix(const KeywordEntry& entry, std::size_t length) {
  return CaseBlind(std::string_view(entry.keyword).substr(0, length));
}

// Cuts entries [first, end) into pages by their first `length` characters (0: one page for
// all); a group too big is cut by one character more, and at the second character into
// parts.
void Cut(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index, std::size_t first,
         std::size_t end, std::size_t length, std::vector<KeywordPage>* pages) {
  std::size_t at = first;
  while (at < end) {
    const std::string prefix = Prefix(index[at], length);
    std::size_t stop = at, size = 0;
    while (stop < end && Prefix(index[stop], length) == prefix)
      size += EntrySize(catalog, index[stop++]);
    // A group stays whole when it fits, when its keyword has no further character to cut by, or
    // when it is a single entry, which cannot be divided.
    if (size <= kKeywordPageSize || prefix.size() < length || at + 1 == stop) {
      pages->push_back({"", prefix, at, stop});
    } else if (length < 2) {
      // Starting from length 0, the whole index is one group. If too big it is cut by first
      // character, and a first character still too big, say "2", by two: "20", "21" and so on.
      Cut(catalog, index, at, stop, length + 1, pages);
    } else {
      std::size_t part = 1;
      for (std::size_t from = at; from < stop;) {
        // Each part takes at least one entry, so the loop moves on even when that entry alone is
        // over the limit. A part closes once it reaches the limit and can pass it by its last
        // entry.
        std::size_t to = from, bytes = 0;
        while (to < stop && (to == from || bytes < kKeywordPageSize))
          bytes += EntrySize(catalog, index[to++]);
        pages->push_back({"", part == 1 ? prefix : prefix + " " + std::to_string(part), from, to});
        ++part;
        from = to;
      }
    }
    at = stop;
  }
}

}  // namespace

std::vector<KeywordPage> KeywordPages(const SiteCatalog& catalog,
                                      const std::vector<KeywordEntry>& index) {
  std::vector<KeywordPage> pages;
  Cut(catalog, index, 0, index.size(), 0, &pages);
  // An empty index still gets a page, since the bar of every page links to keywords.html.
  if (pages.empty()) pages.push_back({"", "", 0, 0});
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The number is the page's position counted from 1, so the second page is keywords-2.html.
    pages[i].file = i == 0 ? "keywords.html" : "keywords-" + std::to_string(i + 1) + ".html";
    if (pages[i].label.empty()) pages[i].label = " ";
  }
  return pages;
}

void RenderKeywordPage(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index,
                       const std::vector<KeywordPage>& pages, std::size_t which, std::string* out) {
  const std::vector<CatalogTopic>& topics = catalog.topics();
  const KeywordPage& page = pages[which];
  std::string title = "Index";
  if (pages.size() > 1) title += ": " + page.label;
  // Both numbers are 0, so Previous and Next are off; the jumps below lead to the other parts.
  BeginPage(out, title, kTopPage, 0, 0);
  out->append("<main>\n<h1>");
  AppendHtml(out, title);
  out->append("</h1>\n");
  if (pages.size() > 1) {
    out->append("<nav aria-label=\"Parts of the index\">\n<ul class=\"jumps\">\n");
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (i == which) {
        out->append("<li class=\"here\"><strong>");
        AppendHtml(out, pages[i].label);
        out->append("</strong>");
      } else {
        out->append("<li><a href=\"").append(pages[i].file).append("\">");
        AppendHtml(out, pages[i].label);
        out->append("</a>");
      }
      out->append("</li>\n");
    }
    out->append("</ul>\n</nav>\n");
  }
  out->append("<ul class=\"keywords\">\n");
  // Takes a position in the catalog, not a topic number; the number in the link is looked up here.
  const auto link = [&](std::size_t topic, std::string_view text) {
    out->append("<a href=\"");
    AppendTopicHref(out, kTopPage, topics[topic].number);
    out->append("\">");
    AppendHtml(out, text);
    out->append("</a>");
  };
  for (std::size_t e = page.first; e < page.end; ++e) {
    const KeywordEntry& entry = index[e];
    out->append("<li>");
    if (entry.topics.size() == 1) {
      const CatalogTopic& topic = topics[entry.topics[0]];
      // When the keyword is exactly the title, the topic's name stands alone instead of beside it.
      if (entry.keyword == topic.title) {
        link(entry.topics[0], topic.citation.name);
      } else {
        link(entry.topics[0], entry.keyword);
        out->append(" <span>");
        AppendHtml(out, topic.citation.name);
        out->append("</span>");
      }
    } else {
      AppendHtml(out, entry.keyword);
      out->append("\n<ul>\n");
      for (const std::size_t topic : entry.topics) {
        out->append("<li>");
        const std::string& name = topics[topic].citation.name;
        // A link without text could not be seen or clicked, so the keyword stands in for an empty
        // name.
        link(topic, name.empty() ? entry.keyword : name);
        out->append("</li>\n");
      }
      out->append("</ul>\n");
    }
    out->append("</li>\n");
  }
  out->append("</ul>\n</main>\n");
  EndPage(out);
}

}  // namespace wrenbic
