#pragma once

#include <string>

#include "html/site_catalog.h"

namespace wrenbic {

// search-data.js: the script that the search box loads the first time it is used. It calls
// wrenbicSearchData with one array per topic, in document order: its number, its title,
// its heading line, then its keywords that differ from the title. Plain ASCII.
void RenderSearchData(const SiteCatalog& catalog, std::string* out);

}  // namespace wrenbic
