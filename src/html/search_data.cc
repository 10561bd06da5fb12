/*
 * Writes the catalog as a script that makes one call with an array of topic arrays, with the text
 * escaped by AppendJsString.
 */
#include "html/search_data.h"

#include "html/html_text.h"

namespace wrenbic {

void RenderSearchData(const SiteCatalog& catalog, std::string* out) {
  out->append("wrenbicSearchData([\n");
  bool first = true;
  for (const CatalogTopic& topic : catalog.topics()) {
    // The comma goes before each topic but the first, so the list has no trailing one.
    if (!first) out->append(",\n");
    first = false;
    out->append("[").append(std::to_string(topic.number)).append(",\"");
    AppendJsString(out, topic.title);
    out->append("\",\"");
    AppendJsString(out, topic.heading);
    out->append("\"");
    for (const std::string& keyword : topic.keywords) {
      if (keyword == topic.title) continue;
      out->append(",\"");
      AppendJsString(out, keyword);
      out->append("\"");
    }
    out->append("]");
  }
  out->append("\n]);\n");
}

}  // namespace wrenbic
