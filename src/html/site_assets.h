#pragma once

#include <string_view>

namespace wrenbic {

// The files every site holds as they are, built into the program from src/html/assets.
extern const std::string_view kStyleSheet;    // style.css
extern const std::string_view kSearchScript;  // search.js
// The docset's icons, 16 and 32 pixels square (drawn by assets/make-icons.sh).
extern const std::string_view kDocsetIcon;    // icon.png
extern const std::string_view kDocsetIcon2x;  // icon@2x.png

}  // namespace wrenbic
