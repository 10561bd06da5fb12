#pragma once

#include <string>
#include <string_view>

namespace wrenbic {

// Where a page stands in the site: its way to the site's top folder and to the topic pages.
struct PagePlace {
  std::string_view root;    // "" for a page at the top, "../" for one in topics/
  std::string_view topics;  // "topics/" for a page at the top, "" for one in topics/
};
inline constexpr PagePlace kTopPage{"", "topics/"};
inline constexpr PagePlace kTopicPage{"../", ""};

// The start of every page up to its content: the head with `title` (help text, escaped
// here), the style sheet and the search script, then the bar: Contents, Index, Previous
// and Next (topic numbers; 0 greys a button out) and the search box.
void BeginPage(std::string* out, std::string_view title, const PagePlace& place, unsigned previous,
               unsigned next);
void EndPage(std::string* out);

// The link to a topic's page from a page at `place`.
void AppendTopicHref(std::string* out, const PagePlace& place, unsigned number);
// The path of a topic's page in the site: topics/N.html.
std::string TopicPagePath(unsigned number);

}  // namespace wrenbic
