#pragma once

#include "text/text255.h"

namespace wrenbic {

// Two hexadecimal digits (0-9, A-F) for b.
Text255 HexByte(unsigned b);

}  // namespace wrenbic
