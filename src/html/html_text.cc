/*
 * Converts code page 437 bytes into the forms the outputs need. Two tables of 256 forms, worked
 * out at compile time, hold what each byte becomes in HTML and in plain UTF-8, and AppendForms
 * copies text through either. The ASCII and JavaScript writers go byte by byte through the code
 * points instead, since they must spell out what lies beyond ASCII.
 */
#include "html/html_text.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "html/code_page_437.h"

namespace wrenbic {

namespace {

// What a byte becomes in a UTF-8 page: up to six bytes, and their count; `plain` when that
// is the byte itself.
struct Form {
  // Six bytes hold the longest reference, "&quot;"; UTF-8 needs at most three here. There is no
  // terminator, so size must be used.
  char bytes[6];
  std::uint8_t size;
  bool plain;
};

// With `references`, the characters of markup become character references.
constexpr std::array<Form, 256> MakeForms(bool references) {
  std::array<Form, 256> forms{};
  for (unsigned c = 0; c < 256; ++c) {
    Form& f = forms[c];
    const char32_t cp = kCodePage437[c];
    std::string_view reference;
    // Without references the switch sees 0, which matches no case, so markup characters fall
    // through to the UTF-8 branches.
    switch (references ? cp : 0) {
      case '&':
        reference = "&amp;";
        break;
      case '<':
        reference = "&lt;";
        break;
      case '>':
        reference = "&gt;";
        break;
      case '"':
        reference = "&quot;";
        break;
      case '\'':
        reference = "&#39;";
        break;
      default:
        break;
    }
    if (!reference.empty()) {
      for (std::size_t i = 0; i < reference.size(); ++i) f.bytes[i] = reference[i];
      f.size = static_cast<std::uint8_t>(reference.size());
    } else if (cp == 0) {
      // Size 0 drops the byte from the output.
      f.size = 0;
    } else if (cp < 0x80) {
      f.bytes[0] = static_cast<char>(cp);
      f.size = 1;
      // Left false for references, or AppendForms would copy a raw "<" as part of a run.
      f.plain = cp == c;
    } else if (cp < 0x800) {
      // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
      f.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      f.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      f.size = 2;
    } else {
      // U+2500 gives E2 94 80.
      f.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      f.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      f.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      f.size = 3;
    }
  }
  return forms;
}
constexpr std::array<Form, 256> kHtmlForms = MakeForms(true);
constexpr std::array<Form, 256> kUtf8Forms = MakeForms(false);

void AppendForms(std::string* out, std::string_view text, const std::array<Form, 256>& forms) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Runs of bytes that stay as they are go in one piece.
    const char* run = p;
    while (p < end && forms[static_cast<unsigned char>(*p)].plain) ++p;
    out->append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    const Form& f = forms[static_cast<unsigned char>(*p++)];
    out->append(f.bytes, f.size);
  }
}

}  // namespace

void AppendHtml(std::string* out, std::string_view text) { AppendForms(out, text, kHtmlForms); }

void AppendUtf8(std::string* out, std::string_view text) { AppendForms(out, text, kUtf8Forms); }

void AppendAsciiHtml(std::string* out, std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const char32_t cp = CodePoint437(c);
    const Form& f = kHtmlForms[c];
    // From 0x80 up the table's form is UTF-8, which must not get into an ASCII file, so the number
    // is written instead.
    if (cp < 0x80) {
      out->append(f.bytes, f.size);  // ASCII, or a reference, or nothing
    } else {
      // Even a ten-digit number fits: with "&#", ";" and the terminator it takes 14 bytes.
      char reference[16];
      const int n = std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(cp));
      out->append(reference, static_cast<std::size_t>(n));
    }
  }
}

void AppendJsString(std::string* out, std::string_view text) {
  for (const char ch : text) {
    const char32_t cp = CodePoint437(static_cast<unsigned char>(ch));
    if (cp == 0) continue;
    if (cp == '\\' || cp == '"') {
      out->push_back('\\');
      out->push_back(static_cast<char>(cp));
    } else if (cp >= 0x20 && cp < 0x7F && cp != '<') {
      out->push_back(static_cast<char>(cp));
    } else {
      // Every code point of the table fits in four hex digits.
      static constexpr char kHex[] = "0123456789ABCDEF";
      const char escape[6] = {
          '\\',          'u', kHex[(cp >> 12) & 0xF], kHex[(cp >> 8) & 0xF], kHex[(cp >> 4) & 0xF],
          kHex[cp & 0xF]};
      out->append(escape, sizeof escape);
    }
  }
}

}  // namespace wrenbic
