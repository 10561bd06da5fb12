#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wrenbic {

// A text of at most 255 8-bit characters (code page 437 content). Every operation that would
// make it longer drops the characters beyond the 255th. Positions are 0-based here; the
// 1-based columns of the list formats are translated at the call sites.
class Text255 {
 public:
  static constexpr std::size_t kMax = 255;

  Text255() = default;
  Text255(std::string_view s) : s_(s.substr(0, kMax)) {}           // NOLINT: implicit on purpose
  Text255(const char* s) : Text255(std::string_view(s)) {}         // NOLINT
  Text255(const std::string& s) : Text255(std::string_view(s)) {}  // NOLINT

  std::string_view view() const { return s_; }
  const std::string& str() const { return s_; }
  operator std::string_view() const { return s_; }  // NOLINT

  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  // The character at 0-based position i as an unsigned code; 0 past the end, which no
  // character test of the formats accepts as a match for a printable character.
  unsigned char at(std::size_t i) const {
    return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0;
  }
  char operator[](std::size_t i) const { return s_[i]; }

  void Append(std::string_view t) { s_.append(t.substr(0, kMax - s_.size())); }
  void Append(char c) {
    if (s_.size() < kMax) s_.push_back(c);
  }
  // Inserts t before 0-based position pos (pos <= size), then cuts to 255 characters.
  void Insert(std::size_t pos, std::string_view t) {
    if (pos >= kMax) return;
    s_.insert(pos, t.substr(0, kMax - pos));
    if (s_.size() > kMax) s_.resize(kMax);
  }
  void Insert(std::size_t pos, char c) { Insert(pos, std::string_view(&c, 1)); }
  void Erase(std::size_t pos, std::size_t n = std::string::npos) { s_.erase(pos, n); }
  void Truncate(std::size_t n) {
    if (n < s_.size()) s_.resize(n);
  }
  void Clear() { s_.clear(); }

  Text255 Slice(std::size_t pos, std::size_t n = std::string::npos) const {
    return pos >= s_.size() ? Text255() : Text255(std::string_view(s_).substr(pos, n));
  }

  // One overload per kind of right-hand side, so no comparison needs a conversion.
  friend bool operator==(const Text255& a, const Text255& b) { return a.s_ == b.s_; }
  friend bool operator==(const Text255& a, std::string_view b) { return a.s_ == b; }
  friend bool operator==(const Text255& a, const std::string& b) { return a.s_ == b; }
  friend bool operator==(const Text255& a, const char* b) { return a.s_ == b; }

  friend Text255 operator+(Text255 a, std::string_view b) {
    a.Append(b);
    return a;
  }

 private:
  std::string s_;
};

}  // namespace wrenbic
