/*
 * Turns a catalog's topics into what a documentation browser reads: rows of the search index and
 * anchors inside pages. AddDocsetEntries walks the catalog once to fill the index, while
 * DocsetAnchors writes the anchor of one link target at a time. Both take the type from EntryType
 * and trim the citation alike, so an anchor carries the same type and name as the topic's citation
 * row.
 */
#include "html/docset_entries.h"

#include "html/html_text.h"
#include "html/page_frame.h"

namespace wrenbic {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view EntryType(TopicKind kind) {
  switch (kind) {
    case TopicKind::kFunction:
    case TopicKind::kInterrupt:
      return "Function";
    case TopicKind::kPort:
      return "Resource";
    case TopicKind::kCmos:
      return "Setting";
    case TopicKind::kMsr:
      return "Property";
    case TopicKind::kMemory:
      return "Global";
    case TopicKind::kFarCall:
      return "Procedure";
    case TopicKind::kOpcode:
      return "Instruction";
    case TopicKind::kTable:
      return "Type";
    case TopicKind::kGlossary:
      return "Word";
    case TopicKind::kInterruptIndex:
      return "Module";
    case TopicKind::kCategory:
    case TopicKind::kInterruptList:
      return "Category";
    case TopicKind::kKeyword:
      return kKeywordEntryType;
    case TopicKind::kOverview:
    case TopicKind::kStartPage:
      return "Guide";
  }
  // Reached only by a value outside the enumeration, since the switch names every kind.
  return "Entry";
}

void AddDocsetEntries(const SiteCatalog& catalog, DocsetIndex* index) {
  std::string cite, name, keyword;
  for (const CatalogTopic& topic : catalog.topics()) {
    const std::string path = TopicPagePath(topic.number);
    const std::string_view type = EntryType(topic.citation.kind);
    cite.clear();
    AppendUtf8(&cite, Trimmed(topic.citation.cite));
    if (!cite.empty()) index->Add(cite, type, path);
    name.clear();
    AppendUtf8(&name, Trimmed(topic.citation.name));
    // A topic named by its citation alone, such as the page "INT 21", gets one row.
    if (!name.empty() && name != cite) index->Add(name, type, path);
    for (const std::string& k : topic.keywords) {
      keyword.clear();
      AppendUtf8(&keyword, k);
      // The index ignores only rows equal in name, type and path, so a keyword repeating the
      // citation under another type has to be dropped here.
      if (keyword != cite && keyword != name) index->Add(keyword, kKeywordEntryType, path);
    }
  }
}

bool DocsetAnchors::Wants(std::size_t index) const {
  // The index is a position in topics(), whereas Append's target goes through Find first.
  return IsBuiltIn(catalog_.topics()[index].citation.kind);
}

void DocsetAnchors::Append(std::uint32_t target, std::string* out) const {
  const std::ptrdiff_t at = catalog_.Find(target);
  if (at < 0) return;
  const Citation& citation = catalog_.topics()[static_cast<std::size_t>(at)].citation;
  std::string name;
  AppendUtf8(&name, Trimmed(citation.cite));
  if (name.empty()) return;
  out->append("<a name=\"//apple_ref/cpp/").append(EntryType(citation.kind)).append("/");
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : name) {
    // Bytes of UTF-8 above 7F could be negative as char and would index kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out->push_back(ch);
    } else {
      // "INT 21/AH=4Ch" becomes "INT%2021%2FAH%3D4Ch", so a slash in the name cannot pass for the
      // one after the type.
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 0xF]);
    }
  }
  out->append("\" class=\"dashAnchor\"></a>");
}

}  // namespace wrenbic
