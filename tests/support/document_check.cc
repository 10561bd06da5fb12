/*
 * Reads a finished RTF help document back and reports where it departs from the expected format.
 * CheckDocument compares the header, takes off the final brace, has SplitTopics cut the rest at
 * the page separators and ReadTopic check and parse the parts, then compares topic numbers and
 * jump targets with the topic count. Faults go through one Problems collector, and checking goes
 * on after a fault, so one run can report several. VisibleText stands apart from this and reduces
 * RTF to the text a reader would see.
 */
#include "support/document_check.h"

#include <cctype>
#include <string>
#include <vector>

namespace wrenbic::testing {

// Written out here on purpose rather than taken from the writer: the checker is a second,
// independent reading of the format.
const std::string_view kExpectedHeader =
    "{\\rtf1\\pc \\deff1{\\fonttbl{\\f0\\froman Times New Roman;}\r\n"
    "{\\f1\\fmodern Courier New;}}\r\n"
    "{\\colortbl \\red255\\green0\\blue0;\\red0\\green0\\blue0;\r\n"
    "\\red0\\green0\\blue255;\\red255\\green255\\blue255;}\r\n"
    "\\plain\\fs18\\pard\\keep\r\n";

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kPage = "\\page";
constexpr std::string_view kParagraphLine = "\\pard\\keepn\\li1060\\fi-1060";
// The footnote prefixes stop before the text; ReadFootnote unescapes what follows and expects the
// closing brace as the last character of the line.
constexpr std::string_view kNumberPrefix = "#{\\footnote{#} ";
constexpr std::string_view kTitlePrefix = "${\\footnote{$} ";
constexpr std::string_view kBrowseLine = "+{\\footnote{+} l:0}";
constexpr std::string_view kKeywordPrefix = "K{\\footnote{K} ";
constexpr std::string_view kHeadingOpen = "{\\f0\\fs28\\keep ";
constexpr std::string_view kHeadingClose = "\\par\\pard\\keep\r\n";
constexpr std::string_view kJumpOpen = "{\\uldb ";
constexpr std::string_view kHiddenOpen = "{\\v ";
// A broken document of 16,000 topics would otherwise bury the first fault.
constexpr std::size_t kMaxProblems = 100;

// Collects problems up to a limit and counts the rest.
class Problems {
 public:
  // Keeps a reference, so the vector must outlive this object; in CheckDocument it is the problems
  // member of the result.
  explicit Problems(std::vector<std::string>& out) : out_(out) {}
  void Add(std::string text) {
    if (out_.size() < kMaxProblems) {
      out_.push_back(std::move(text));
    } else {
      ++suppressed_;
    }
  }
  // Must run after the last Add, or the count is too low. Its line comes on top of the limit, so
  // the list can reach 101 entries.
  void Finish() {
    if (suppressed_ > 0) out_.push_back(std::to_string(suppressed_) + " more problems not listed");
  }

 private:
  std::vector<std::string>& out_;
  std::size_t suppressed_ = 0;
};

// A short, printable excerpt of document bytes for a problem message.
std::string Excerpt(std::string_view bytes) {
  std::string out;
  // The bytes must be unsigned: a signed char of 0x80 or more would give a negative index into
  // kHex. Byte 0xA0 comes out as \xA0.
  for (unsigned char c : bytes.substr(0, 60)) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (bytes.size() > 60) out += "...";
  return "\"" + out + "\"";
}

// Parses a decimal topic number as the writer writes it: digits only, no sign, no leading
// zeros. Returns -1 when the text is not such a number.
long ParseNumber(std::string_view digits) {
  // Nine digits at most, so the value stays below 1,000,000,000 and fits a 32-bit long. A lone "0"
  // parses as 0, which is why callers test for <= 0 and not just for -1.
  if (digits.empty() || digits.size() > 9) return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Reads a footnote line "<prefix><escaped text>}" and undoes the escapes of the text.
// Returns false (with a reason) when the line has another shape.
bool ReadFootnote(std::string_view line, std::string_view prefix, std::string* text,
                  std::string* reason) {
  if (line.substr(0, prefix.size()) != prefix) {
    *reason = "does not begin with " + Excerpt(prefix);
    return false;
  }
  // Cleared only once the prefix has matched: a wrong prefix leaves the caller's string alone,
  // while a fault further on leaves the text read so far in it.
  text->clear();
  std::size_t i = prefix.size();
  while (i < line.size()) {
    char c = line[i];
    if (c == '\\') {
      if (i + 1 < line.size() &&
          (line[i + 1] == '\\' || line[i + 1] == '{' || line[i + 1] == '}')) {
        text->push_back(line[i + 1]);
        i += 2;
        continue;
      }
      *reason = "holds an unescaped backslash";
      return false;
    }
    if (c == '{') {
      *reason = "holds an unescaped {";
      return false;
    }
    if (c == '}') {
      // An unescaped brace may only be the line's last character. After the prefix, a\{b} gives
      // the text a{b: the first brace is escaped, the second ends the footnote.
      if (i + 1 != line.size()) {
        *reason = "holds an unescaped } before its end";
        return false;
      }
      return true;
    }
    text->push_back(c);
    ++i;
  }
  *reason = "does not end with }";
  return false;
}

// Splits the topics part of the document at each "\page" that starts a line. Text never puts
// "\page" at the start of a line: a backslash in text is written "\\".
std::vector<std::string_view> SplitTopics(std::string_view body, Problems& problems) {
  std::vector<std::string_view> topics;
  if (body.empty()) return topics;
  // The loop below would not split here, since nothing precedes the separator and no topic has
  // been stored yet; it is reported and removed so that the first topic starts clean.
  if (body.substr(0, kPage.size()) == kPage) {
    problems.Add("\\page before the first topic");
    body.remove_prefix(kPage.size());
  }
  std::size_t start = 0;
  std::size_t search = 0;
  while (true) {
    // The search also hits text: an escaped backslash before the word page contains the same five
    // characters. Such a hit follows a backslash, not CR LF, so it is passed over and the search
    // moves on by one.
    std::size_t p = body.find(kPage, search);
    if (p == std::string_view::npos) break;
    // A separator follows the previous topic's last CR LF, or directly another separator
    // (which leaves an empty topic between them).
    bool at_line_start = p >= 2 && body.substr(p - 2, 2) == kCrLf;
    if (at_line_start || (p == start && !topics.empty())) {
      topics.push_back(body.substr(start, p - start));
      start = p + kPage.size();
    }
    search = p + 1;
  }
  topics.push_back(body.substr(start));
  return topics;
}

struct Group {
  enum Kind { kOther, kJump, kHidden } kind;
  std::size_t start;  // offset of its "{" in the topic
};

// Checks one topic and reads its facts. `position` is its 1-based place in the document.
DocumentTopic ReadTopic(std::string_view rtf, std::size_t position, Problems& problems) {
  DocumentTopic topic;
  topic.rtf = std::string(rtf);
  auto where = [&]() {
    std::string w = "topic " + std::to_string(position);
    if (!topic.name.empty()) w += " (" + topic.name + ")";
    return w + ": ";
  };

  if (rtf.size() < 2 || rtf.substr(rtf.size() - 2) != kCrLf) {
    problems.Add(where() + "does not end with CR LF: ..." +
                 Excerpt(rtf.substr(rtf.size() > 40 ? rtf.size() - 40 : 0)));
  }

  // The paragraph line and the four footnote lines.
  std::vector<std::string_view> head;
  // After five lines, offset stands just behind the "K" footnote, which is where the heading must
  // begin.
  std::size_t offset = 0;
  while (head.size() < 5 && offset <= rtf.size()) {
    std::size_t end = rtf.find(kCrLf, offset);
    if (end == std::string_view::npos) break;
    head.push_back(rtf.substr(offset, end - offset));
    offset = end + kCrLf.size();
  }
  // Without the five lines there is no known place for the heading, so the rest of the topic is
  // not examined.
  if (head.size() < 5) {
    problems.Add(where() + "has fewer than five lines: " + Excerpt(rtf));
    return topic;
  }
  if (head[0] != kParagraphLine) {
    problems.Add(where() + "does not start with the paragraph line: " + Excerpt(head[0]));
  }
  std::string reason;
  std::string number_text;
  if (!ReadFootnote(head[1], kNumberPrefix, &number_text, &reason)) {
    problems.Add(where() + "line 2 is no \"#\" footnote, it " + reason + ": " + Excerpt(head[1]));
  } else {
    topic.number = ParseNumber(number_text);
    if (topic.number <= 0) {
      problems.Add(where() + "\"#\" footnote holds no topic number: " + Excerpt(head[1]));
    }
  }
  if (!ReadFootnote(head[2], kTitlePrefix, &topic.name, &reason)) {
    problems.Add(where() + "line 3 is no \"$\" footnote, it " + reason + ": " + Excerpt(head[2]));
  }
  if (head[3] != kBrowseLine) {
    problems.Add(where() + "line 4 is no \"+\" footnote: " + Excerpt(head[3]));
  }
  if (!ReadFootnote(head[4], kKeywordPrefix, &topic.keyword, &reason)) {
    problems.Add(where() + "line 5 is no \"K\" footnote, it " + reason + ": " + Excerpt(head[4]));
  } else if (topic.keyword != topic.name) {
    problems.Add(where() + "\"K\" footnote " + Excerpt(topic.keyword) +
                 " differs from the \"$\" footnote");
  }

  const std::size_t heading_start = offset;
  if (rtf.substr(heading_start, kHeadingOpen.size()) != kHeadingOpen) {
    problems.Add(where() + "heading does not begin with " + Excerpt(kHeadingOpen) + ": " +
                 Excerpt(rtf.substr(heading_start)));
  }

  // One pass over the whole topic: braces, the heading group, jumps and their targets.
  std::vector<Group> open;
  bool heading_closed = false;
  // Starts at 0, not at the heading, so the braces of the footnote lines are counted and the whole
  // topic must balance.
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    char c = rtf[i];
    if (c == '\\') {
      ++i;  // an escaped character, or the first letter of a control word: never a brace
      continue;
    }
    if (c == '{') {
      std::string_view rest = rtf.substr(i);
      Group::Kind kind = Group::kOther;
      if (rest.substr(0, kJumpOpen.size()) == kJumpOpen) {
        kind = Group::kJump;
        // Looks through all open groups, not just the innermost, because another group may lie
        // between the two jumps; the break keeps it to one report.
        for (const Group& g : open) {
          if (g.kind == Group::kJump) {
            problems.Add(where() + "jump inside a jump: " + Excerpt(rest));
            break;
          }
        }
      } else if (rest.substr(0, kHiddenOpen.size()) == kHiddenOpen) {
        // A closed hidden group right behind a jump is stepped over when the jump closes, so it
        // does not arrive here.
        kind = Group::kHidden;
        problems.Add(where() + "hidden text that follows no jump: " + Excerpt(rest));
      }
      open.push_back({kind, i});
      continue;
    }
    if (c != '}') continue;
    if (open.empty()) {
      problems.Add(where() + "} closes no group: ..." +
                   Excerpt(rtf.substr(i > 30 ? i - 30 : 0, 60)));
      continue;
    }
    Group group = open.back();
    open.pop_back();
    if (group.start == heading_start && !heading_closed) {
      heading_closed = true;
      std::size_t inner = group.start + kHeadingOpen.size();
      // heading_start may hold a different group if the heading is malformed. For "{}" the brace
      // comes before inner, and i - inner would wrap to a huge length.
      if (inner <= i) topic.heading = std::string(rtf.substr(inner, i - inner));
      if (rtf.substr(i + 1, kHeadingClose.size()) != kHeadingClose) {
        problems.Add(where() + "heading group is not followed by \\par\\pard\\keep: " +
                     Excerpt(rtf.substr(i + 1)));
      }
    }
    if (group.kind != Group::kJump) continue;
    DocumentJump jump;
    std::size_t inner = group.start + kJumpOpen.size();
    jump.hotspot = std::string(rtf.substr(inner, i - inner));
    std::string_view after = rtf.substr(i + 1);
    // The first brace is enough, without a look at escapes: a proper target holds digits only, and
    // ParseNumber rejects anything else.
    std::size_t close = after.find('}');
    if (after.substr(0, kHiddenOpen.size()) != kHiddenOpen || close == std::string_view::npos) {
      problems.Add(where() + "jump " + Excerpt(jump.hotspot) +
                   " has no hidden target: " + Excerpt(after));
      continue;
    }
    std::string_view digits = after.substr(kHiddenOpen.size(), close - kHiddenOpen.size());
    // A jump with a bad number is still recorded, with a target of 0 or -1. CheckDocument tests
    // only for targets above the topic count, so the same jump is not reported twice.
    jump.target = ParseNumber(digits);
    if (jump.target <= 0) {
      problems.Add(where() + "jump " + Excerpt(jump.hotspot) +
                   " has no topic number: " + Excerpt(after.substr(0, close + 1)));
    }
    topic.jumps.push_back(std::move(jump));
    // For "{\v 12}" close is 6, so i moves 7 on to that group's brace and the loop's ++i steps
    // past it. The group is never pushed on open, which keeps it from being reported as stray
    // hidden text.
    i += close + 1;  // past the hidden group
  }
  if (!open.empty()) {
    problems.Add(where() + std::to_string(open.size()) + " group(s) left open, the first at " +
                 Excerpt(rtf.substr(open.front().start)));
  }
  // Only for a heading that began properly; a wrong beginning has been reported above.
  if (!heading_closed && rtf.substr(heading_start, kHeadingOpen.size()) == kHeadingOpen) {
    problems.Add(where() + "heading group never closes");
  }
  return topic;
}

}  // namespace

const DocumentTopic* DocumentCheck::Find(std::string_view name) const {
  for (const DocumentTopic& topic : topics) {
    if (topic.name == name) return &topic;
  }
  return nullptr;
}

// Returns null when no topic has the number. The test for number >= 1 must come before the cast,
// as a negative value would turn into a huge size.
const DocumentTopic* DocumentCheck::Numbered(long number) const {
  // Numbers normally equal positions; fall back to a search for a document that breaks that.
  if (number >= 1 && static_cast<std::size_t>(number) <= topics.size() &&
      topics[number - 1].number == number) {
    return &topics[number - 1];
  }
  for (const DocumentTopic& topic : topics) {
    if (topic.number == number) return &topic;
  }
  return nullptr;
}

DocumentCheck CheckDocument(std::string_view rtf) {
  DocumentCheck check;
  Problems problems(check.problems);

  if (rtf.substr(0, kExpectedHeader.size()) != kExpectedHeader) {
    std::size_t at = 0;
    while (at < rtf.size() && at < kExpectedHeader.size() && rtf[at] == kExpectedHeader[at]) ++at;
    problems.Add("header differs from the fixed prologue at byte " + std::to_string(at) + ": " +
                 Excerpt(rtf.substr(at)));
  }
  // A document shorter than the header gets an empty body, because substr throws when its start
  // lies beyond the end.
  std::string_view body =
      rtf.size() > kExpectedHeader.size() ? rtf.substr(kExpectedHeader.size()) : std::string_view();
  // The final brace closes the group opened at the start of the header. Left in the body, it would
  // count against the last topic, as a brace that closes no group and as a missing CR LF. An empty
  // body has no character to remove.
  if (rtf.empty() || rtf.back() != '}') {
    problems.Add("document does not end with }: ..." +
                 Excerpt(rtf.substr(rtf.size() > 20 ? rtf.size() - 20 : 0)));
  } else if (!body.empty()) {
    body.remove_suffix(1);
  }

  std::vector<std::string_view> parts = SplitTopics(body, problems);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    check.topics.push_back(ReadTopic(parts[i], i + 1, problems));
  }

  // Jumps may lead forward, so targets can be compared with the count only after the last topic
  // has been read.
  const long count = static_cast<long>(check.topics.size());
  for (std::size_t i = 0; i < check.topics.size(); ++i) {
    const DocumentTopic& topic = check.topics[i];
    if (topic.number != static_cast<long>(i + 1)) {
      problems.Add("topic " + std::to_string(i + 1) + " (" + topic.name + ") is numbered " +
                   std::to_string(topic.number) + "; numbers must run 1.." + std::to_string(count));
    }
    for (const DocumentJump& jump : topic.jumps) {
      ++check.link_count;
      if (jump.target > count) {
        problems.Add("topic " + std::to_string(i + 1) + " (" + topic.name + "): jump " +
                     Excerpt(jump.hotspot) + " leads to " + std::to_string(jump.target) +
                     ", but the document has " + std::to_string(count) + " topics");
      }
    }
  }
  problems.Finish();
  return check;
}

std::string VisibleText(std::string_view rtf) {
  std::string out;
  for (std::size_t i = 0; i < rtf.size();) {
    char c = rtf[i];
    if (c == '\r' || c == '\n') {
      ++i;
    } else if (c == '\\') {
      if (i + 1 < rtf.size() && (rtf[i + 1] == '\\' || rtf[i + 1] == '{' || rtf[i + 1] == '}')) {
        out += rtf[i + 1];
        i += 2;
        continue;
      }
      // Takes letters, then an optional signed number, then one space: \li1060\fi-1060 leaves
      // nothing behind. The whole word is compared, so \pard adds no line feed. A backslash before
      // some other character gives an empty word and is dropped alone, so i still moves on.
      std::size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      std::string_view word = rtf.substr(i + 1, j - i - 1);
      if (j < rtf.size() && rtf[j] == '-') ++j;
      while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
      if (j < rtf.size() && rtf[j] == ' ') ++j;  // the delimiter belongs to the control word
      if (word == "par") out += '\n';
      i = j;
    } else if (c == '{' && rtf.substr(i, kHiddenOpen.size()) == kHiddenOpen) {
      // Skips to the brace that matches the opening one, counting nested groups and passing over
      // escaped braces. If none matches, the rest of the text is dropped.
      int depth = 0;
      for (; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
          ++i;
        } else if (rtf[i] == '{') {
          ++depth;
        } else if (rtf[i] == '}' && --depth == 0) {
          ++i;
          break;
        }
      }
    } else if (c == '{' || c == '}') {
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace wrenbic::testing
