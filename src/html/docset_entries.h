#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/docset_index.h"
#include "html/site_catalog.h"
#include "html/topic_page.h"

namespace wrenbic {

// How a topic shows in a docset: its name (the citation the site's pages are named by, in
// UTF-8), its entry type (one of the browsers' own, by the kind of topic), and whether its
// page is a long list of other entries that carries anchors for the browser's table of
// contents.
struct DocsetTopic {
  std::string name;
  std::string_view type;
  bool long_page = false;
};

// The entry type of the "K" keywords' entries.
inline constexpr std::string_view kKeywordEntryType = "Keyword";

// Every topic of the catalog as the docset shows it, in catalog order.
std::vector<DocsetTopic> DocsetTopics(const SiteCatalog& catalog);

// The heading line without the topic's title and flags in front ("2150D - DOS 2+ - ..."
// gives "DOS 2+ - ..."), in UTF-8; empty when nothing else is left.
std::string HeadingWords(const CatalogTopic& topic);

// Adds the entries of every topic to the index: its name, its heading words under the same
// type, and each "K" keyword of its own (one that differs from its name and title) as a
// keyword entry; each opens the topic's page, topics/N.html.
void AddDocsetEntries(const SiteCatalog& catalog, const std::vector<DocsetTopic>& shown,
                      DocsetIndex* index);

// The anchors of the long pages: before the first link to each entry, the anchor that the
// browsers read for a page's table of contents,
// <a name="//apple_ref/cpp/TYPE/NAME" class="dashAnchor"></a>, NAME percent-encoded.
class DocsetAnchors : public LinkMarks {
 public:
  DocsetAnchors(const SiteCatalog& catalog, const std::vector<DocsetTopic>& shown)
      : catalog_(catalog), shown_(shown) {}
  bool Wants(std::size_t index) const override { return shown_[index].long_page; }
  void Append(std::uint32_t target, std::string* out) const override;

 private:
  const SiteCatalog& catalog_;
  const std::vector<DocsetTopic>& shown_;
};

}  // namespace wrenbic
