#pragma once

#include <string_view>

namespace wrenbic {

// The files every site holds as they are, built into the program from src/html/assets.
extern const std::string_view kStyleSheet;    // style.css
extern const std::string_view kSearchScript;  // search.js

}  // namespace wrenbic
