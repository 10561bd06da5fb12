#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// One entry of the contents: a topic (or, with number 0, a heading of its own) and the
// entries below it.
struct ContentsEntry {
  std::string name;
  unsigned number = 0;
  std::vector<ContentsEntry> below;
};

// The contents, every topic in them once: the start page, then the start page's jumps in
// order; below the interrupts' titles each interrupt's page, below that each entry of the
// interrupt; below each category page the topics it lists (below the tables' page the tables,
// by number); last, under "Other topics", every topic that none of these reach. So their
// size is that of the topics' names.
std::vector<ContentsEntry> Contents(const SiteCatalog& catalog);

// intwin.hhc.
void RenderHelpContents(const std::vector<ContentsEntry>& contents, std::string* out);
// intwin.hhk: each keyword with its topic, or with each of its topics by heading line.
void RenderHelpIndex(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index,
                     std::string* out);

}  // namespace wrenbic
