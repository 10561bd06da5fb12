/*
 * Turns the low eight bits of b into two digits, so 0x1AF gives "AF".
 */
#include "text/hex_byte.h"

#include <string_view>

namespace wrenbic {

Text255 HexByte(unsigned b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char text[2] = {kDigits[(b >> 4) & 0xF], kDigits[b & 0xF]};
  return Text255(std::string_view(text, 2));
}

}  // namespace wrenbic
