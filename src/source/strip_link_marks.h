#pragma once

#include "text/text255.h"

namespace wrenbic {

// A copy of s without its LinkMarks.
Text255 StripLinkMarks(const Text255& s);

}  // namespace wrenbic
