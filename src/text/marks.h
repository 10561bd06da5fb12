#pragma once

namespace wrenbic {

// In-line marks of stored lines.
inline constexpr char kLinkMark = '\x02';  // brackets a link's visible text
inline constexpr char kBoldOn = '\x03';    // with kBoldOff, brackets bold text
inline constexpr char kBoldOff = '\x04';

}  // namespace wrenbic
