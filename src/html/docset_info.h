#pragma once

#include <string>
#include <string_view>

namespace wrenbic {

// What a docset says of itself: the list's name and release, taken from the index topic's
// heading line ("Interrupt List      Release 61      Last change 16jul00").
struct DocsetInfo {
  // Help text (code page 437), its words one space apart.
  std::string name;     // "Interrupt List": the heading before "Release"
  std::string release;  // "61"; empty when the heading names no release
};

// The docset's identifier, and the keyword that limits a search in the browser to it
// ("int:21/AH=4Ch").
inline constexpr std::string_view kDocsetIdentifier = "intwin";
inline constexpr std::string_view kDocsetKeyword = "int";

// Reads the name and the release from the index topic's heading (code page 437 text).
DocsetInfo DocsetInfoOf(std::string_view heading);

// Contents/Info.plist: the bundle's identifier and name, the keyword, the start page
// (index.html), that its pages' anchors make a table of contents and that they run script.
void RenderInfoPlist(const DocsetInfo& info, std::string* out);

// meta.json, which Zeal reads: the docset's name, its title and version (the release).
void RenderDocsetMeta(const DocsetInfo& info, std::string* out);

}  // namespace wrenbic
