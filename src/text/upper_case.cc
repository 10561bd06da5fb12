/*
 * Maps text byte by byte through UpperTable, so its length never changes.
 */
#include "text/upper_case.h"

namespace wrenbic {

std::string UpperCopy(std::string_view s) {
  std::string out(s);
  UpperInPlace(out);
  return out;
}

void UpperInPlace(std::string& s) {
  for (char& c : s) c = UpperChar(c);
}

}  // namespace wrenbic
