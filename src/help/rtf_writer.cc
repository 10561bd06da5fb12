#include "help/rtf_writer.h"

#include <array>
#include <charconv>
#include <limits>

#include "help/rtf_document.h"

namespace wrenbic {

namespace {

// What each byte of a line becomes in the document. An empty entry means the byte is
// written as it is. LinkMark is not in the table: what it becomes depends on the link
// counter.
using CharTable = std::array<std::string_view, 256>;

constexpr CharTable MakeCharTable() {
  CharTable t{};
  t[0x03] = "{\\b ";  // BoldOn
  t[0x04] = "}";      // BoldOff
  t['\\'] = "\\\\";
  t['{'] = "\\{";
  t['}'] = "\\}";
  // Code page 437 letters and signs the help viewer's fonts lack, by their plain forms.
  t[0x81] = "u";  // u umlaut
  t[0xE6] = "u";  // micro sign
  t[0x82] = "e";  // e acute
  t[0x84] = "a";  // a umlaut
  t[0xA0] = "a";  // a acute
  t[0x94] = "o";  // o umlaut
  t[0xA2] = "o";  // o acute
  t[0xE4] = "E";  // capital sigma
  t[0xFD] = "2";  // superscript two
  t[0xB3] = "|";  // single vertical line
  t[0xC4] = "-";  // single horizontal line
  t[0xCD] = "=";  // double horizontal line
  // Corners, tees and crosses whose vertical strokes are single.
  for (int c : {0xB4, 0xB5, 0xB8, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xCF, 0xD1, 0xD4,
                0xD5, 0xD8, 0xD9, 0xDA}) {
    t[c] = "+";
  }
  return t;
}
constexpr CharTable kCharTable = MakeCharTable();

// Bytes that are not copied as they are: the table's entries and LinkMark.
constexpr std::array<bool, 256> MakeSpecial() {
  std::array<bool, 256> s{};
  for (int c = 0; c < 256; ++c) s[c] = !kCharTable[c].empty();
  s[static_cast<unsigned char>(kLinkMark)] = true;
  return s;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

void AppendNumber(std::string& out, unsigned value) {
  char digits[12];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// The name as the "$" and "K" footnotes carry it: a backslash before each backslash, "{"
// and "}", so that no name can close the footnote group early.
void AppendFootnoteName(std::string& out, std::string_view name) {
  for (char c : name) {
    if (c == '\\' || c == '{' || c == '}') out.push_back('\\');
    out.push_back(c);
  }
}

// Marks the occurrences of the bold words, inserting a pair only while the line stays within
// `limit` characters.
void MarkBold(std::string& line, const std::vector<Text255>& bold_words, std::size_t limit) {
  for (const Text255& word : bold_words) {
    const std::size_t length = word.size();
    if (length == 0) continue;  // an empty word has no occurrence
    std::size_t p = line.find(word.view());
    while (p != std::string::npos) {
      if (line.size() + 2 > limit) return;  // no room for another pair
      line.insert(p + length, 1, kBoldOff);
      line.insert(p, 1, kBoldOn);
      // The BoldOff now sits at p + length + 1; the search resumes after it.
      p = line.find(word.view(), p + length + 2);
    }
  }
}

// One WriteTopic call: where the bytes go, the topic, and the links rendered so far.
class TopicWriter {
 public:
  TopicWriter(WriterContext& ctx, TopicBody& body)
      : ctx_(ctx), body_(body), out_(ctx.document.out()) {}

  void Raw(std::string_view bytes) { out_.append(bytes); }

  // A footnote line: the prefix, the escaped name, "}" and CR LF, written whole.
  void Footnote(std::string_view prefix, std::string_view name) {
    out_.append(prefix);
    AppendFootnoteName(out_, name);
    out_.append("}\r\n");
  }

  // Renders one visible line followed by CR LF. `first` is true for the heading line and
  // the first body line: those lose one leading space; every other line starts a new
  // paragraph with "\par" and a space unless it has one of its own.
  void Line(std::string_view text, bool first) {
    std::string_view line = text;
    if (!ctx_.bold_words.empty()) {
      work_.assign(text);
      MarkBoldWords(work_, ctx_.bold_words);
      line = work_;
    }
    std::size_t start = 0;  // 0-based index of the first character written
    if (first) {
      if (!line.empty() && line[0] == ' ') start = 1;
    } else {
      out_.append("\\par");
      if (!line.empty() && line[0] != ' ') out_.push_back(' ');
    }
    const char* p = line.data() + start;
    const char* const end = line.data() + line.size();
    while (p < end) {
      const char* run = p;
      while (p < end && !kSpecial[static_cast<unsigned char>(*p)]) ++p;
      out_.append(run, p);
      if (p == end) break;
      const auto c = static_cast<unsigned char>(*p++);
      if (c == static_cast<unsigned char>(kLinkMark)) {
        Link();
      } else {
        out_.append(kCharTable[c]);
      }
    }
    out_.append("\r\n");
    ctx_.document.Commit();
  }

 private:
  // An odd mark opens the jump's visible text; an even one closes it with the target's
  // topic number, which the resolver gives for link `link_counter_ / 2`.
  void Link() {
    if (link_counter_ % 2 == 0) {
      out_.append("{\\uldb ");
    } else {
      const std::uint16_t number = ctx_.resolver.Resolve(link_counter_ / 2, ctx_.directory, body_);
      out_.append("}{\\v ");
      AppendNumber(out_, number);
      out_.push_back('}');
    }
    ++link_counter_;
  }

  WriterContext& ctx_;
  TopicBody& body_;
  std::string& out_;
  std::size_t link_counter_ = 0;  // LinkMark characters rendered so far in this topic
  std::string work_;              // the line with its bold marks
};

}  // namespace

void MarkBoldWords(std::string& line, const std::vector<Text255>& bold_words) {
  MarkBold(line, bold_words, std::numeric_limits<std::size_t>::max());
}

void MarkBoldWords(Text255& line, const std::vector<Text255>& bold_words) {
  std::string marked = line.str();
  MarkBold(marked, bold_words, Text255::kMax);
  line = Text255(marked);
}

void WriteTopic(WriterContext& ctx, std::uint16_t number, const Text255& name, TopicBody& body) {
  ctx.swap.SwapIn(body);
  TopicWriter w(ctx, body);
  w.Raw("\\pard\\keepn\\li1060\\fi-1060\r\n");
  w.Raw("#{\\footnote{#} ");
  AppendNumber(ctx.document.out(), number);
  w.Raw("}\r\n");
  w.Footnote("${\\footnote{$} ", name.view());
  w.Raw("+{\\footnote{+} l:0}\r\n");
  w.Footnote("K{\\footnote{K} ", name.view());
  w.Raw("{\\f0\\fs28\\keep ");
  w.Line(body.Title.empty() ? name.view() : body.Title.view(), true);
  if (!body.Subtitle.empty()) {
    w.Raw("{\\fs24 ");
    w.Line(body.Subtitle.view(), false);
    w.Raw("}");
  }
  w.Raw("}\\par\\pard\\keep\r\n");
  for (std::size_t i = 0; i < body.Lines.size(); ++i) w.Line(body.Lines.View(i), i == 0);
  ctx.document.Commit();
  ctx.swap.SwapOut(body);
}

}  // namespace wrenbic
