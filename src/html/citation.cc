#include "html/citation.h"

#include <array>

namespace wrenbic {

namespace {

// The converter's category pages, by the names it gives them.
constexpr std::array<std::string_view, 8> kCategoryNames = {
    "Interrupt List Misc. Stuff", "Tables",       "CMOS", "Far Calls", "Memory",
    "Model-Specific Registers",   "Opcodes List", "Ports"};
constexpr std::string_view kInterruptListLink = "Interrupts";
constexpr std::string_view kGlossaryName = "Glossary of The Interrupt List";
constexpr std::string_view kStartPageCite = "Contents";

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

// Hex digits as the list writes them: upper case, an 'x' (any digit) kept lower case.
std::string Digits(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c != 'x') c = Upper(c);
  }
  return out;
}

bool AllOf(std::string_view text, bool (*test)(char)) {
  for (const char c : text) {
    if (!test(c)) return false;
  }
  return true;
}
bool HexOrX(char c) { return IsHex(c) || c == 'x'; }
bool HexOrAsk(char c) { return HexOrX(c) || c == '?'; }

// The key without the suffix that made it unique ("_01", "_100").
std::string_view WithoutSuffix(std::string_view key) {
  const std::size_t underscore = key.rfind('_');
  if (underscore == std::string_view::npos || key.size() - underscore < 3) return key;
  if (!AllOf(key.substr(underscore + 1), IsDigit)) return key;
  return key.substr(0, underscore);
}

// A key of `base` characters, and one more when a category character follows them.
bool SplitCategory(std::string_view key, std::size_t base, std::string_view* out) {
  if (key.size() == base + 1 && (IsLetter(key.back()) || key.back() == '*')) {
    *out = key.substr(0, base);
    return true;
  }
  if (key.size() != base) return false;
  *out = key;
  return true;
}

struct Parsed {
  TopicKind kind;
  std::string cite;
  std::string lookup;
};

// Interrupt number (2), AH (2), AL (2), register name (2), register value (4, or 2 for a
// byte register), trailing dashes dropped, then the category character.
bool ParseInterrupt(std::string_view key, Parsed* out) {
  std::string_view base;
  bool found = false;
  for (const std::size_t size : {2, 4, 6, 10, 12}) {
    if (SplitCategory(key, size, &base)) {
      found = true;
      break;
    }
  }
  if (!found || !IsHex(base[0]) || !IsHex(base[1])) return false;
  const auto pair = [&](std::size_t at) -> std::string_view {
    return base.size() > at ? base.substr(at, 2) : std::string_view("--");
  };
  const std::string_view ah = pair(2), al = pair(4);
  const auto field = [](std::string_view f) { return f == "--" || (IsHex(f[0]) && IsHex(f[1])); };
  if (!field(ah) || !field(al)) return false;
  std::string cite = "INT " + Digits(base.substr(0, 2));
  if (ah != "--" && al != "--") {
    cite += "/AX=" + Digits(ah) + Digits(al) + "h";
  } else if (ah != "--") {
    cite += "/AH=" + Digits(ah) + "h";
  } else if (al != "--") {
    cite += "/AL=" + Digits(al) + "h";
  }
  bool function = ah != "--" || al != "--";
  if (base.size() > 6) {
    const std::string_view name = base.substr(6, 2), value = base.substr(8);
    static constexpr std::array<std::string_view, 9> kWords = {"BX", "CX", "DX", "SI", "DI",
                                                               "SP", "BP", "ES", "DS"};
    static constexpr std::array<std::string_view, 6> kBytes = {"BH", "BL", "CH", "CL", "DH", "DL"};
    bool word = false, byte = false;
    for (const std::string_view w : kWords) word = word || name == w;
    for (const std::string_view b : kBytes) byte = byte || name == b;
    const bool fits =
        AllOf(value, IsHex) && ((value.size() == 4 && (word || name == "SF" || name == "Vx")) ||
                                (value.size() == 2 && (byte || name == "SF")));
    if (!fits) return false;
    cite += "/" + std::string(name == "Vx" ? "VxD" : name) + "=" + Digits(value) + "h";
    function = true;
  }
  *out = {function ? TopicKind::kFunction : TopicKind::kInterrupt, std::move(cite),
          UpperCopy(base)};
  return true;
}

// A port, CMOS location, MSR, memory address or far call: its letter and digits.
bool ParseAddress(std::string_view key, Parsed* out) {
  if (key.size() < 2) return false;
  const char letter = key[0];
  const std::string_view rest = key.substr(1);
  std::string_view digits;
  const auto base = [&](std::size_t size) { return SplitCategory(rest, size, &digits); };
  switch (letter) {
    case 'P':
    case 'p': {
      if (!base(4) && !base(8)) return false;
      const std::string_view first = digits.substr(0, 4), last = digits.substr(4);
      if (!AllOf(first, HexOrAsk) || !AllOf(last, HexOrAsk)) return false;
      std::string cite = "PORT " + Digits(first) + "h";
      if (!last.empty() && last != "????") cite += "-" + Digits(last) + "h";
      *out = {TopicKind::kPort, std::move(cite), "P" + UpperCopy(digits)};
      return true;
    }
    case 'R':
    case 'r': {
      if ((!base(2) && !base(4)) || !AllOf(digits, IsHex)) return false;
      std::string cite = "CMOS " + Digits(digits.substr(0, 2)) + "h";
      if (digits.size() == 4) cite += "-" + Digits(digits.substr(2)) + "h";
      *out = {TopicKind::kCmos, std::move(cite), "R" + UpperCopy(digits)};
      return true;
    }
    case 'S':
    case 's':
      if (!base(8) || !AllOf(digits, IsHex)) return false;
      *out = {TopicKind::kMsr, "MSR " + Digits(digits) + "h", "S" + UpperCopy(digits)};
      return true;
    case 'M':
    case 'm':
    case '@': {
      if (!base(8) || !AllOf(digits, HexOrX)) return false;
      // An upper-case M is a segment and offset, a lower-case m a flat address.
      const std::string split = Digits(digits.substr(0, 4)) + "h:" + Digits(digits.substr(4)) + "h";
      if (letter == '@') {
        *out = {TopicKind::kFarCall, "CALL " + split, "@" + UpperCopy(digits)};
      } else {
        *out = {TopicKind::kMemory, letter == 'M' ? "MEM " + split : "MEM " + Digits(digits) + "h",
                "M" + UpperCopy(digits)};
      }
      return true;
    }
    default:
      return false;
  }
}

// A key the converter made of a file's name, when a separator line gave none: "cmos.lst".
bool IsFileName(std::string_view key) {
  const std::size_t dot = key.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == key.size()) return false;
  for (const char c : key) {
    if (!IsLetter(c) && !IsDigit(c) && c != '.') return false;
  }
  return true;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The first word of `text` (letters, digits and a few signs a mnemonic may hold).
std::string_view FirstWord(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ') ++end;
  return text.substr(0, end);
}

Citation Named(TopicKind kind, std::string_view name, std::string_view heading) {
  return {kind, std::string(name), std::string(name), "", heading.size()};
}

}  // namespace

bool IsEntry(TopicKind kind) {
  switch (kind) {
    case TopicKind::kFunction:
    case TopicKind::kInterrupt:
    case TopicKind::kPort:
    case TopicKind::kCmos:
    case TopicKind::kMsr:
    case TopicKind::kMemory:
    case TopicKind::kFarCall:
    case TopicKind::kOpcode:
      return true;
    default:
      return false;
  }
}

bool IsBuiltIn(TopicKind kind) {
  switch (kind) {
    case TopicKind::kCategory:
    case TopicKind::kInterruptIndex:
    case TopicKind::kInterruptList:
    case TopicKind::kKeyword:
    case TopicKind::kStartPage:
      return true;
    default:
      return false;
  }
}

std::string_view KindName(TopicKind kind) {
  static constexpr std::array<std::string_view, kTopicKinds> kNames = {
      "function",        "interrupt",      "port",    "cmos",     "msr",      "memory",
      "farcall",         "opcode",         "table",   "glossary", "overview", "category",
      "interrupt-index", "interrupt-list", "keyword", "start"};
  return kNames[static_cast<std::size_t>(kind)];
}

Citation CiteTopic(std::string_view key, std::string_view heading, const CitationContext& context) {
  if (context.start_page) {
    return {TopicKind::kStartPage, std::string(kStartPageCite),
            std::string(heading.empty() ? kStartPageCite : heading), "", 0};
  }
  const std::string_view bare = WithoutSuffix(key);
  // The part of the heading past the key, when the heading begins with the key.
  const bool keyed = heading.substr(0, key.size()) == key &&
                     (heading.size() == key.size() || heading[key.size()] == ' ');
  const std::size_t rest_at = keyed ? key.size() : 0;
  const std::string_view rest = heading.substr(rest_at);

  // The page of one interrupt number: "INT 21".
  if (bare.size() == 6 && bare.substr(0, 4) == "INT " && IsHex(bare[4]) && IsHex(bare[5]) &&
      keyed && rest.empty()) {
    Citation c = Named(TopicKind::kInterruptIndex, bare, heading);
    c.lookup = UpperCopy(bare.substr(4));
    return c;
  }

  // The start page's lines that are one jump each name the pages of links and the titled
  // files; a jump inside other text (the credits') says nothing of what it leads to.
  if (!context.start_link.empty() && context.start_link_line) {
    const std::string_view link = context.start_link;
    const std::string_view plain = WithoutSuffix(link);
    for (const std::string_view category : kCategoryNames) {
      if (plain == category) return Named(TopicKind::kCategory, link, heading);
    }
    if (plain == kInterruptListLink) return Named(TopicKind::kInterruptList, link, heading);
    if (plain == kGlossaryName) return Named(TopicKind::kGlossary, link, heading);
    if (keyed && rest.empty()) return Named(TopicKind::kKeyword, link, heading);
    return Named(TopicKind::kOverview, link, heading);
  }

  Parsed parsed;
  if (context.in_opcodes) {
    // "OPCODE SALC - ...", also after a key made of the file's name; or a key that is the
    // mnemonic ("SALC - ..."); or a heading that begins with it ("ADDPS  - ...").
    std::string_view after = IsFileName(bare) ? TrimLeft(rest) : rest;
    std::string_view mnemonic;
    std::size_t from = 0;
    if (after.substr(0, 7) == "OPCODE ") {
      mnemonic = FirstWord(TrimLeft(after.substr(7)));
      from = static_cast<std::size_t>(mnemonic.data() + mnemonic.size() - heading.data());
    } else if (!IsFileName(bare) && !bare.empty()) {
      mnemonic = bare;
      from = rest_at;
    } else {
      const std::string_view word = FirstWord(after);
      if (!word.empty() && TrimLeft(after.substr(word.size())).substr(0, 2) == "- ") {
        mnemonic = word;
        from = static_cast<std::size_t>(word.data() + word.size() - heading.data());
      }
    }
    if (!mnemonic.empty()) {
      Citation c{TopicKind::kOpcode, "OPCODE " + std::string(mnemonic), "",
                 "OPCODE " + UpperCopy(mnemonic), from};
      c.name = c.cite + std::string(heading.substr(from));
      return c;
    }
  }

  if (!bare.empty() && bare[0] == '#' && bare.size() > 1) {
    std::string cite(bare);
    Citation c{TopicKind::kTable, cite, cite, UpperCopy(bare), 0};
    if (keyed) {
      c.heading_from = rest_at;
      c.name += std::string(rest);
    } else if (!heading.empty()) {
      c.name += " - " + std::string(heading);
    } else {
      c.heading_from = heading.size();
    }
    return c;
  }

  if (ParseInterrupt(bare, &parsed) || ParseAddress(bare, &parsed)) {
    Citation c{parsed.kind, parsed.cite, parsed.cite, parsed.lookup, rest_at};
    // A heading whose text past the key cites the entry itself ("PORT 0xx0-0xxF - ...", when
    // the list's own title line was not of the form the converter reads) shows that text.
    const std::string_view shown = TrimLeft(rest);
    const std::string_view word =
        std::string_view(parsed.cite).substr(0, parsed.cite.find(' ') + 1);
    if (keyed && shown.substr(0, word.size()) == word) {
      c.name = std::string(shown);
      c.heading_from = static_cast<std::size_t>(shown.data() - heading.data());
    } else if (keyed) {
      c.name += std::string(rest);
    } else if (!heading.empty()) {
      c.name += " - " + std::string(heading);
    }
    return c;
  }

  // Any other topic: named by its heading; a key made of a file's name is left out of it.
  Citation c{TopicKind::kOverview, std::string(bare), std::string(heading), "", 0};
  if (keyed && IsFileName(bare) && !TrimLeft(rest).empty()) {
    const std::string_view shown = TrimLeft(rest);
    c.heading_from = static_cast<std::size_t>(shown.data() - heading.data());
    c.name = std::string(shown);
  }
  if (c.name.empty()) {
    c.name = std::string(key);
    c.heading_from = heading.size();
  }
  return c;
}

}  // namespace wrenbic
