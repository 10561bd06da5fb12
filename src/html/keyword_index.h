#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "html/site_catalog.h"

namespace wrenbic {

// One keyword of the "K" footnotes with the topics that have it, in document order.
struct KeywordEntry {
  std::string keyword;              // as the first of its topics spells it
  std::vector<std::size_t> topics;  // indexes into the catalog
};

// Every keyword of the catalog's topics, sorted case-blind (ASCII letters), then by bytes.
// Keywords that differ only in the case of their letters are one entry.
std::vector<KeywordEntry> KeywordIndex(const SiteCatalog& catalog);

// The keyword index in pages, none much over kKeywordPageSize: one for each first character
// (case-blind), one for each first two characters where a character's page would be too big,
// and those again in parts where needed. Every page has a bar of jumps to all of them.
inline constexpr std::size_t kKeywordPageSize = 400 * 1024;
struct KeywordPage {
  std::string file;                // "keywords.html" for the first, then "keywords-2.html", ...
  std::string label;               // what the bar shows: "A", "21", "21 2"
  std::size_t first = 0, end = 0;  // its entries of the index
};
std::vector<KeywordPage> KeywordPages(const SiteCatalog& catalog,
                                      const std::vector<KeywordEntry>& index);

// Keyword page `which`: each keyword linked to its topic, shown by the topic's name; a
// keyword of several topics lists each of them.
void RenderKeywordPage(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index,
                       const std::vector<KeywordPage>& pages, std::size_t which, std::string* out);

}  // namespace wrenbic
