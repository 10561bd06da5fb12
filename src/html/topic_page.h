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

// Renders the page of a topic: its heading line as the page's title, the heading block as
// its heading, the body lines as one <pre> element, line for line, with the jumps as links
// to their targets' pages and the bold groups in <b>. `index` is the topic's place in the
// catalog; jumps to numbers that no topic has are counted in *missing when it is given.
void RenderTopicPage(const HelpTopic& topic, const SiteCatalog& catalog, std::size_t index,
                     const PagePlace& place, std::string* out, MissingJumps* missing);

}  // namespace wrenbic
