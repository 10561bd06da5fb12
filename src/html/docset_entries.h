#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/citation.h"
#include "html/docset_index.h"
#include "html/site_catalog.h"
#include "html/topic_page.h"

namespace wrenbic {

// The entry type, one of the browsers' own, that shows each kind of topic.
std::string_view EntryType(TopicKind kind);

// The entry type of the "K" keywords' entries.
inline constexpr std::string_view kKeywordEntryType = "Keyword";

// Adds the entries of every topic to the index, each opening the topic's page
// (topics/N.html): its citation as the site names it ("INT 21/AH=4Ch"), its name with the
// heading's words ("INT 21/AH=4Ch - DOS 2+ - ... - TERMINATE WITH RETURN CODE") under the
// same type, and each of its "K" keywords as a keyword entry. Names are UTF-8.
void AddDocsetEntries(const SiteCatalog& catalog, DocsetIndex* index);

// The anchors of the pages of links the converter makes (the start page, the interrupts'
// pages and list, the category and keyword pages): before the first link to each topic,
// the anchor the browsers read for a page's table of contents,
// <a name="//apple_ref/cpp/TYPE/NAME" class="dashAnchor"></a>, NAME the target's citation,
// percent-encoded.
class DocsetAnchors : public LinkMarks {
 public:
  explicit DocsetAnchors(const SiteCatalog& catalog) : catalog_(catalog) {}
  bool Wants(std::size_t index) const override;
  void Append(std::uint32_t target, std::string* out) const override;

 private:
  const SiteCatalog& catalog_;
};

}  // namespace wrenbic
