/*
 * Builds the unmarked copy in a stack buffer, dropping each mark whether or not it is paired.
 */
#include "source/strip_link_marks.h"

#include <cstring>
#include <string_view>

#include "text/marks.h"

namespace wrenbic {

Text255 StripLinkMarks(const Text255& s) {
  // The text between two marks is copied as one piece.
  char stripped[Text255::kMax];
  std::size_t length = 0;
  std::string_view rest = s.view();
  for (std::size_t mark = rest.find(kLinkMark); mark != std::string_view::npos;
       mark = rest.find(kLinkMark)) {
    std::memcpy(stripped + length, rest.data(), mark);
    length += mark;
    // Without the + 1 the same mark would be found at 0 forever.
    rest.remove_prefix(mark + 1);
  }
  // The tail after the last mark, or the whole line if it has none.
  std::memcpy(stripped + length, rest.data(), rest.size());
  length += rest.size();
  return Text255(std::string_view(stripped, length));
}

}  // namespace wrenbic
