#include "source/separator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "text/short_copy.h"
#include "text/upper_case.h"

namespace wrenbic {

namespace {

// Character tests on the 1-based columns of a separator line. A column past the end of the
// line holds no character and fails every test: the tests look at a copy of the columns they
// name, where the columns past the end hold a NUL, which no test takes.
class Columns {
 public:
  explicit Columns(const Text255& line) : line_(line) {
    std::memset(cols_, 0, sizeof cols_);
    CopyShort(cols_, line.view().data(), std::min(line.size(), kTested));
  }

  bool Has(std::size_t col) const { return col >= 1 && col <= line_.size(); }
  // `col` is one of the columns tested (1 .. kTested).
  char At(std::size_t col) const { return cols_[col - 1]; }
  bool Is(std::size_t col, char c) const { return At(col) == c; }
  bool IsAny(std::size_t col, std::string_view set) const {
    // The sets are a few characters long: a plain loop beats a library search.
    for (char c : set) {
      if (At(col) == c) return true;
    }
    return false;
  }
  // "text" stands in the columns from `col` on.
  bool Reads(std::size_t col, std::string_view text) const {
    return std::memcmp(cols_ + col - 1, text.data(), text.size()) == 0;
  }
  // 0-9, A-F or a-f: the line is not upper-cased.
  bool Hex(std::size_t col) const {
    const char c = At(col);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  }
  // A hex digit or the lower-case 'x' that the list writes for an unknown digit.
  bool HexOrX(std::size_t col) const { return Hex(col) || Is(col, 'x'); }
  bool AllHex(std::size_t col, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) {
      if (!Hex(col + i)) return false;
    }
    return true;
  }
  bool AllHexOrX(std::size_t col, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) {
      if (!HexOrX(col + i)) return false;
    }
    return true;
  }
  bool Letter(std::size_t col) const {
    const char c = At(col);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }
  // The columns from `first` to `last` that exist (to the end of the line when `last` is 0).
  std::string_view Slice(std::size_t first, std::size_t last = 0) const {
    if (first > line_.size()) return std::string_view();
    const std::size_t n = last == 0 ? std::string::npos : last - first + 1;
    return line_.view().substr(first - 1, n);
  }

 private:
  // The tests name columns up to 40 (the dashes after an interrupt's registers).
  static constexpr std::size_t kTested = 48;
  const Text255& line_;
  char cols_[kTested];
};

bool IsOpcodesFile(std::string_view file_name) {
  constexpr std::string_view kOpcodes = "OPCODES";
  for (std::size_t at = 0; at + kOpcodes.size() <= file_name.size(); ++at) {
    std::size_t k = 0;
    while (k < kOpcodes.size() && UpperChar(file_name[at + k]) == kOpcodes[k]) ++k;
    if (k == kOpcodes.size()) return true;
  }
  return false;
}

// The lengths of the all-dash lines that the list uses as separators.
constexpr std::array<std::size_t, 18> kDashRunLengths = {41, 42, 44, 45, 46, 48, 49, 50, 51,
                                                         52, 53, 54, 57, 58, 59, 60, 61, 62};

// How the value in columns 19-22 of an interrupt line must look for a register name in
// columns 17-18.
enum class RegisterValue { kAnything, kFourHex, kTwoHexThenDashes, kFourHexOrTwoHex };

struct RegisterForm {
  std::string_view name;  // compared case-sensitively
  RegisterValue value;
};

constexpr std::array<RegisterForm, 18> kRegisterForms = {{
    {"--", RegisterValue::kAnything},
    {"BX", RegisterValue::kFourHex},
    {"CX", RegisterValue::kFourHex},
    {"DX", RegisterValue::kFourHex},
    {"SI", RegisterValue::kFourHex},
    {"DI", RegisterValue::kFourHex},
    {"SP", RegisterValue::kFourHex},
    {"BP", RegisterValue::kFourHex},
    {"ES", RegisterValue::kFourHex},
    {"DS", RegisterValue::kFourHex},
    {"BH", RegisterValue::kTwoHexThenDashes},
    {"BL", RegisterValue::kTwoHexThenDashes},
    {"CH", RegisterValue::kTwoHexThenDashes},
    {"CL", RegisterValue::kTwoHexThenDashes},
    {"DH", RegisterValue::kTwoHexThenDashes},
    {"DL", RegisterValue::kTwoHexThenDashes},
    {"SF", RegisterValue::kFourHexOrTwoHex},
    {"Vx", RegisterValue::kFourHex},
}};

bool RegisterPartFits(const Columns& c) {
  for (const RegisterForm& form : kRegisterForms) {
    if (!c.Reads(17, form.name)) continue;
    const bool four = c.AllHex(19, 4);
    const bool two = c.AllHex(19, 2) && c.Reads(21, "--");
    switch (form.value) {
      case RegisterValue::kAnything:
        return true;
      case RegisterValue::kFourHex:
        return four;
      case RegisterValue::kTwoHexThenDashes:
        return two;
      case RegisterValue::kFourHexOrTwoHex:
        return four || two;
    }
  }
  return false;
}

bool IsInterruptLine(const Columns& c) {
  if (!c.AllHex(11, 2)) return false;
  const bool function = c.Reads(13, "----") || (c.Reads(13, "--") && c.AllHex(15, 2)) ||
                        (c.AllHex(13, 2) && c.Reads(15, "--")) || c.AllHex(13, 4);
  return function && RegisterPartFits(c) && c.Reads(23, "------------------");  // 18
}

bool IsDashRun(const Text255& line) {
  if (line.view().find_first_not_of('-') != std::string_view::npos) return false;
  for (std::size_t n : kDashRunLengths) {
    if (line.size() == n) return true;
  }
  return false;
}

// TABs, spaces and dashes pad the identifying field; they are no part of a key.
bool IsPadding(char c) { return c == '\t' || c == ' ' || c == '-'; }

std::string_view Trimmed(std::string_view b) {
  while (!b.empty() && IsPadding(b.back())) b.remove_suffix(1);
  while (!b.empty() && IsPadding(b.front())) b.remove_prefix(1);
  return b;
}

}  // namespace

bool IsWellFormedSeparator(const Text255& line, std::string_view file_name) {
  const Columns c(line);
  if (!c.Reads(1, "--------")) return false;
  if (!(c.IsAny(9, "!*-") || c.Letter(9))) return false;
  if (!c.Is(10, '-')) return false;

  if (c.Is(9, '!')) return true;  // topic line
  if (c.Is(9, '-') && c.Is(12, '-') && IsOpcodesFile(file_name)) return true;
  if (c.IsAny(11, "Rr") && c.AllHex(12, 2) && (c.Reads(14, "--") || c.AllHex(14, 2))) {
    return true;  // CMOS location or range
  }
  if (c.Is(11, '@') && c.AllHexOrX(12, 8)) return true;      // far call
  if (c.IsAny(11, "Mm") && c.AllHexOrX(12, 8)) return true;  // memory address
  if (c.IsAny(11, "Ss") && c.AllHex(12, 8)) return true;     // model-specific register
  if (c.IsAny(11, "Pp") && c.AllHexOrX(12, 4) &&
      (c.Reads(16, "----") || c.Reads(16, "????") ||
       (c.AllHex(16, 3) && (c.HexOrX(19) || c.Is(19, ' '))))) {
    return true;  // port or port range
  }
  if (IsInterruptLine(c)) return true;
  return IsDashRun(line);
}

DecodedSeparator DecodeSeparatorLine(const Text255& line, std::string_view file_name,
                                     Console& console) {
  if (!IsWellFormedSeparator(line, file_name)) {
    // The spaces blank the progress line that the warning would otherwise overwrite only
    // partly.
    console.Write(std::string(79, ' ') + "\r");
    console.Line("header error: " + line.str());
  }

  // The key rules look only at the columns they name, whatever the validation said.
  const Columns c(line);
  DecodedSeparator out;
  std::string_view b;
  if (c.Is(9, '!')) {
    b = c.Slice(10);
  } else if (c.Is(9, '-') && c.Is(12, '-') && IsOpcodesFile(file_name)) {
    b = c.Slice(12);
  } else if (c.IsAny(11, "Rr")) {
    b = c.Slice(11, 15);
  } else if (c.IsAny(11, "@MmSsPp")) {
    b = c.Slice(11, 19);
  } else {
    b = c.Slice(11, 22);
    out.entry.EntryInt = c.Slice(11, 12);
    out.entry.EntryAx = c.Slice(13, 16);
  }

  b = Trimmed(b);
  Text255 key(b.empty() ? file_name : b);
  if (c.Has(9) && !c.Is(9, '!') && !c.Is(9, '-')) {
    const char category = line[8];
    key.Append(category);
    out.entry.EntryCategory = Text255(std::string_view(&category, 1));
  }
  out.TopicKey = std::move(key);
  return out;
}

}  // namespace wrenbic
