/*
 * Counts the topics that a folder of list files holds, by a plain scan of the lines. TakeCensus
 * finds the files and passes the list files to CountFile, which adds to one shared ListCensus.
 * Within a file, separator lines open or close the counting, and table markers count only while a
 * topic is open. The lines of int_keys.txt are counted directly, outside CountFile and outside
 * files_read.
 */
#include "support/list_census.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_file_system.h"

namespace wrenbic::testing {
namespace {

// The input files in the order the run reads them, with whether each is one titled topic.
struct PlannedFile {
  const char* name;
  bool titled;
};
constexpr PlannedFile kFilePlan[] = {
    {"interrup.1st", false}, {"category.key", false}, {"86bugs.lst", true},
    {"biblio.lst", false},   {"cmos.lst", false},     {"farcall.lst", false},
    {"glossary.lst", true},  {"memory.lst", false},   {"msr.lst", false},
    {"opcodes.lst", false},  {"overview.lst", false}, {"ports.lst", false},
    {"tables.lst", false},   {"interrup.pri", true},  {"tellmark.txt", true},
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The result points into fs.files, so it holds only while that entry stays there.
const std::string* Find(const MemoryFileSystem& fs, const std::string& name) {
  if (auto it = fs.files.find(name); it != fs.files.end()) return &it->second;
  const std::string wanted = Upper(name);
  for (const auto& [candidate, contents] : fs.files) {  // a std::map: byte order
    if (Upper(candidate) == wanted) return &contents;
  }
  return nullptr;
}

// Lines as the run reads them: CR, LF and CR LF end a line, Ctrl-Z ends the file, and a line
// keeps its first 255 characters.
std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  // Tells a last line without a line end from nothing at all after the last line end: "a\n" gives
  // one line, "a\nb" gives two.
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1a') break;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    open = true;
    // Characters past the 255th are dropped, but the scan goes on to the line end, so a long line
    // is not split in two.
    if (line.size() < 255) line += c;
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string ExpandTabs(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      // A tab adds at least one space: after 2 characters it fills up to 8, after 8 it goes on to
      // 16.
      do out += ' ';
      while (out.size() % 8 != 0);
    } else {
      out += c;
    }
  }
  // Cut again, because the spaces can push a line past 255.
  if (out.size() > 255) out.resize(255);
  return out;
}

bool IsSeparator(const std::string& line) {
  // The run of eight dashes may stand anywhere in the line, but a line of exactly fourteen dashes
  // does not count.
  return !line.empty() && line[0] == '-' && line.find("--------") != std::string::npos &&
         line != std::string(14, '-');
}

// The key a separator line gives its topic (only to tell SECTION dividers apart).
std::string Key(const std::string& line, const std::string& file_name) {
  // Columns count from 1, and one past the end gives '\0', so short lines need no checks of their
  // own below.
  auto column = [&](std::size_t k) { return k <= line.size() ? line[k - 1] : '\0'; };
  auto from = [&](std::size_t k, std::size_t n) {
    return k <= line.size() ? line.substr(k - 1, n) : std::string();
  };
  const char category = column(9);
  const char kind = column(11);
  std::string base;
  // No category letter is added for '!', so "--------!---Section----" gives just "Section", which
  // CountFile can compare.
  if (category == '!') {
    base = from(10, std::string::npos);
  } else if (category == '-' && column(12) == '-' &&
             Upper(file_name).find("OPCODES") != std::string::npos) {
    base = from(12, std::string::npos);
  } else if (kind == 'R' || kind == 'r') {
    base = from(11, 5);
  } else if (kind != '\0' && std::string_view("@MmSsPp").find(kind) != std::string_view::npos) {
    base = from(11, 9);
  } else {
    // For "--------D-2100----------" the twelve characters from column 11 are "2100--------";
    // trimming leaves "2100" and the category makes it "2100D".
    base = from(11, 12);
  }
  auto filler = [](char c) { return c == '\t' || c == ' ' || c == '-'; };
  while (!base.empty() && filler(base.back())) base.pop_back();
  std::size_t lead = 0;
  while (lead < base.size() && filler(base[lead])) ++lead;
  base.erase(0, lead);
  if (base.empty()) base = file_name;
  if (category != '\0' && category != '!' && category != '-') base += category;
  return base;
}

// "#" and the table number when the line is a table marker, else an empty text. The number
// is four characters, or five when a fifth digit follows.
std::string TableName(const std::string& line) {
  std::size_t at = Upper(line).find("TABLE");
  // The word, one character that is not checked and four for the number make ten, so the reads up
  // to at + 9 stay inside the line.
  if (at == std::string::npos || at + 10 > line.size()) return "";
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char first = line[at + 6];
  if (!digit(first) && std::string_view("CFMPR").find(first) == std::string_view::npos) return "";
  if (!digit(line[at + 7]) || !digit(line[at + 8]) || !digit(line[at + 9])) return "";
  // "Table 0012" gives "#0012" and "Table 00123" gives "#00123".
  std::size_t length = at + 10 < line.size() && digit(line[at + 10]) ? 5 : 4;
  return "#" + line.substr(at + 6, length);
}

void CountFile(const std::string& name, const std::string& bytes, bool titled, ListCensus& census) {
  ++census.files_read;
  // An untitled file has no topic open until its first separator, so table markers before that are
  // not counted.
  bool in_topic = titled;
  if (titled) ++census.titled_topics;
  for (const std::string& line : Lines(bytes)) {
    if (!titled && IsSeparator(line)) {
      // A SECTION divider closes the current topic, and markers after it are skipped until the
      // next separator.
      in_topic = Upper(Key(line, name)) != "SECTION";
      if (in_topic) ++census.entry_topics;
      continue;
    }
    if (!in_topic) continue;
    std::string table = TableName(ExpandTabs(line));
    if (!table.empty()) {
      ++census.table_topics;
      // A repeated number raises table_topics each time but is held once in the set.
      census.table_names.insert(table);
    }
  }
}

}  // namespace

ListCensus TakeCensus(const MemoryFileSystem& fs) {
  ListCensus census;
  if (const std::string* keys = Find(fs, "int_keys.txt")) {
    for (const std::string& line : Lines(*keys)) {
      if (!line.empty()) ++census.keyword_topics;
    }
  }
  for (const PlannedFile& file : kFilePlan) {
    if (const std::string* bytes = Find(fs, file.name)) {
      CountFile(file.name, *bytes, file.titled, census);
    }
  }
  // The whole file takes the place of the lettered parts, so that entries are not counted twice
  // when both are there.
  if (const std::string* whole = Find(fs, "interrup.lst")) {
    CountFile("interrup.lst", *whole, false, census);
  } else {
    for (char part = 'a'; part <= 'z'; ++part) {
      const std::string name = std::string("interrup.") + part;
      const std::string* bytes = Find(fs, name);
      // The first gap ends the series: with interrup.a and interrup.c but no interrup.b, only the
      // first is read.
      if (bytes == nullptr) break;
      CountFile(name, *bytes, false, census);
    }
  }
  return census;
}

}  // namespace wrenbic::testing
