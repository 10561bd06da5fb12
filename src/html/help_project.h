#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "help/help_topic.h"
#include "html/keyword_index.h"
#include "html/site_catalog.h"

namespace wrenbic {

// The HTML Help project over the site's pages, for a compiler of compiled help files:
// intwin.hhp names the compiled file intwin.chm, the start page, the title, the contents and
// index files and lists every file of the site, the pages first. The contents and the index
// are in the sitemap format, in plain ASCII with numeric character references for anything
// beyond it (their compiler stores them byte for byte).

// intwin.hhp. `files` are the site's files, relative to its folder.
void RenderHelpProject(const SiteCatalog& catalog, const std::vector<std::string>& files,
                       std::string* out);

// One entry of the contents: a jump of the start page and the jumps of its target.
struct ContentsEntry {
  std::string name;                                     // the jump's text
  unsigned number;                                      // its target
  std::vector<std::pair<std::string, unsigned>> below;  // each target's heading line
};

// The contents: the start page's jumps, each with its target's own jumps below it. Jumps to
// numbers no topic has are left out, and so is a target listed already at the same level.
// `read` gives the topic at a catalog index.
std::vector<ContentsEntry> Contents(const SiteCatalog& catalog, const HelpTopic& start,
                                    const std::function<const HelpTopic&(std::size_t)>& read);

// intwin.hhc.
void RenderHelpContents(const std::vector<ContentsEntry>& contents, std::string* out);
// intwin.hhk: each keyword with its topic, or with each of its topics by heading line.
void RenderHelpIndex(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index,
                     std::string* out);

// The jumps of a topic in order, each with its text and target; a target met before is
// left out.
std::vector<std::pair<std::string, unsigned>> JumpsOf(const HelpTopic& topic);

}  // namespace wrenbic
