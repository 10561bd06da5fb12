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

// Placeholder naming until the citation unit is merged: the title, and the kind by the
// built-in topics' titles.
DocsetTopic Shown(const CatalogTopic& topic) {
  DocsetTopic shown;
  AppendUtf8(&shown.name, Trimmed(topic.title));
  shown.type = "Entry";
  shown.long_page = topic.title.starts_with("INT ") && topic.title.size() == 6;
  return shown;
}

}  // namespace

std::vector<DocsetTopic> DocsetTopics(const SiteCatalog& catalog) {
  std::vector<DocsetTopic> shown;
  shown.reserve(catalog.topics().size());
  for (const CatalogTopic& topic : catalog.topics()) shown.push_back(Shown(topic));
  return shown;
}

std::string HeadingWords(const CatalogTopic& topic) {
  std::string_view words = Trimmed(topic.heading);
  const std::string_view title = Trimmed(topic.title);
  if (!title.empty() && words.starts_with(title)) {
    words.remove_prefix(title.size());
    // The flags after the title ("U", "C", "P") and the dash before the description.
    const std::size_t dash = words.find(" - ");
    if (dash != std::string_view::npos && dash <= 4) words.remove_prefix(dash + 3);
    words = Trimmed(words);
  }
  std::string utf8;
  AppendUtf8(&utf8, words);
  return utf8;
}

void AddDocsetEntries(const SiteCatalog& catalog, const std::vector<DocsetTopic>& shown,
                      DocsetIndex* index) {
  std::string words, keyword;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const CatalogTopic& topic = catalog.topics()[i];
    const DocsetTopic& entry = shown[i];
    const std::string path = TopicPagePath(topic.number);
    if (!entry.name.empty()) index->Add(entry.name, entry.type, path);
    words = HeadingWords(topic);
    if (!words.empty() && words != entry.name) index->Add(words, entry.type, path);
    for (const std::string& k : topic.keywords) {
      if (k == topic.title || Trimmed(k) == Trimmed(topic.title)) continue;
      keyword.clear();
      AppendUtf8(&keyword, k);
      if (keyword != entry.name) index->Add(keyword, kKeywordEntryType, path);
    }
  }
}

void DocsetAnchors::Append(std::uint32_t target, std::string* out) const {
  const std::ptrdiff_t at = catalog_.Find(target);
  if (at < 0) return;
  const DocsetTopic& entry = shown_[static_cast<std::size_t>(at)];
  if (entry.name.empty()) return;
  out->append("<a name=\"//apple_ref/cpp/").append(entry.type).append("/");
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : entry.name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out->push_back(ch);
    } else {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 0xF]);
    }
  }
  out->append("\" class=\"dashAnchor\"></a>");
}

}  // namespace wrenbic
