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

// keywords.html: each keyword linked to its topic and shown with that topic's heading line;
// a keyword of several topics lists each of them.
void RenderKeywordPage(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index,
                       std::string* out);

}  // namespace wrenbic
