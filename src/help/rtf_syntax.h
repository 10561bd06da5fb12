#pragma once

#include <string_view>

// The fixed texts of the help source: what the writer puts around the topics' own text and
// what the reader expects there. Every backslash and brace here is literal RTF.
namespace wrenbic::rtf {

// The document's prologue (210 bytes): it opens the document's group, which kDocumentEnd
// closes as the file's last byte. It declares the PC character set (code page 437), font 0
// Times New Roman, font 1 Courier New as the default, and a colour table.
inline constexpr std::string_view kHeader =
    "{\\rtf1\\pc \\deff1{\\fonttbl{\\f0\\froman Times New Roman;}\r\n"
    "{\\f1\\fmodern Courier New;}}\r\n"
    "{\\colortbl \\red255\\green0\\blue0;\\red0\\green0\\blue0;\r\n"
    "\\red0\\green0\\blue255;\\red255\\green255\\blue255;}\r\n"
    "\\plain\\fs18\\pard\\keep\r\n";
static_assert(kHeader.size() == 54 + 27 + 51 + 47 + 21 + 5 * 2);

// Between two topics, directly after the CR LF that ends the first.
inline constexpr std::string_view kPageBreak = "\\page";
// The file's last byte, after the last topic's last CR LF.
inline constexpr std::string_view kDocumentEnd = "}";

// A topic starts with its paragraph settings, then four footnotes in this order, each a
// prefix, its text and kFootnoteEnd: the context number, the title, the browse sequence and
// the keyword. The browse footnote is the same for every topic.
inline constexpr std::string_view kTopicStart = "\\pard\\keepn\\li1060\\fi-1060\r\n";
inline constexpr std::string_view kNumberFootnote = "#{\\footnote{#} ";
inline constexpr std::string_view kTitleFootnote = "${\\footnote{$} ";
inline constexpr std::string_view kBrowseFootnote = "+{\\footnote{+} ";
inline constexpr std::string_view kBrowseSequence = "l:0";
inline constexpr std::string_view kKeywordFootnote = "K{\\footnote{K} ";
inline constexpr std::string_view kFootnoteEnd = "}\r\n";

// The heading block: kHeadingStart, the heading line; then, when the topic has a subtitle,
// kSubtitleStart, the subtitle as a later line (kParagraph first) and kSubtitleEnd; then
// kHeadingEnd. The body lines follow.
inline constexpr std::string_view kHeadingStart = "{\\f0\\fs28\\keep ";
inline constexpr std::string_view kSubtitleStart = "{\\fs24 ";
inline constexpr std::string_view kSubtitleEnd = "}";
inline constexpr std::string_view kHeadingEnd = "}\\par\\pard\\keep\r\n";

// Every visible line ends with kLineEnd. The heading line and the first body line start
// with their text; every other line with kParagraph, then a space unless the text starts
// with one (the space ends the control word and is not shown).
inline constexpr std::string_view kParagraph = "\\par";
inline constexpr std::string_view kLineEnd = "\r\n";

// Within a line: a jump is kJumpStart, its visible text, kJumpTarget, the target topic's
// number in decimal and kJumpEnd; a bold group is kBoldStart, its text and kBoldEnd.
inline constexpr std::string_view kJumpStart = "{\\uldb ";
inline constexpr std::string_view kJumpTarget = "}{\\v ";
inline constexpr std::string_view kJumpEnd = "}";
inline constexpr std::string_view kBoldStart = "{\\b ";
inline constexpr std::string_view kBoldEnd = "}";

// Text bytes that are written with kEscape before them.
inline constexpr char kEscape = '\\';
constexpr bool IsEscaped(char c) { return c == '\\' || c == '{' || c == '}'; }

}  // namespace wrenbic::rtf

namespace wrenbic {
inline constexpr std::string_view kDocumentHeader = rtf::kHeader;
}  // namespace wrenbic
