#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "help/help_topic.h"
#include "html/page_frame.h"
#include "html/site_catalog.h"

namespace wrenbic {

// Jumps whose target number no topic has: they are kept as plain text.
struct MissingJumps {
  std::size_t count = 0;
  // The first of them: its topic, its target and where it stands in the document.
  std::uint32_t topic = 0;
  std::uint32_t target = 0;
  std::size_t offset = 0;
};

// Marks that a page carries before its links, for a reader that lists them beside the page
// (a docset browser's table of contents).
class LinkMarks {
 public:
  virtual ~LinkMarks() = default;
  // Whether the page of the catalog's topic `index` carries marks.
  virtual bool Wants(std::size_t index) const = 0;
  // Appends the mark for the first link of the page to the topic numbered `target`; each
  // target is asked for once a page.
  virtual void Append(std::uint32_t target, std::string* out) const = 0;
};

// Renders the page of a topic: its heading line as the page's title, the heading block as
// its heading, the body lines as one <pre> element, line for line, with the jumps as links
// to their targets' pages and the bold groups in <b>. `index` is the topic's place in the
// catalog; jumps to numbers that no topic has are counted in *missing when it is given.
// With `marks` that want this page, each link's mark goes before the link.
void RenderTopicPage(const HelpTopic& topic, const SiteCatalog& catalog, std::size_t index,
                     const PagePlace& place, std::string* out, MissingJumps* missing,
                     const LinkMarks* marks = nullptr);

}  // namespace wrenbic
