/*
 * Builds the contents of list files in memory, each returned as one string. Most generators put
 * entries together from InterruptSeparator and AddLine and number them with the loop index through
 * Hex and Decimal, so keys and titles follow from the index alone. No state is kept between calls
 * and the random bytes come from a given seed, so the same arguments give the same contents.
 * BenchmarkInputs runs the generators at fixed sizes and labels the results.
 */
#include "support/pathological_inputs.h"

#include <initializer_list>
#include <random>

namespace wrenbic::testing {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kSeparatorLength = 45;
constexpr std::size_t kMaxLine = 255;
constexpr char kCtrlZ = 0x1A;

// The parts one after the other. (Built by appending: GCC 12 at -O3 takes a literal + string
// for an overlapping copy and, with warnings as errors, fails the build.)
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// Fills the digits from the right and drops those that do not fit: Hex(300, 2) gives "2C", as 300
// is 12Ch.
std::string Hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 15];
    value >>= 4;
  }
  return out;
}

std::string Decimal(std::size_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

void AddLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append(kCrLf);
}

// The entry 2109D: a title line, a caption and the table #0001 that the references of the
// inputs lead to.
void AddTargetEntry(std::string& out) {
  out += InterruptSeparator("2109");
  AddLine(out, "INT 21 - WRITE STRING");
  AddLine(out, "\tAH = 09h");
  AddLine(out, "");
  AddLine(out, "Values for the string's end:");
  AddLine(out, "(Table 0001)");
  AddLine(out, " 24h\t'$'");
}

}  // namespace

std::string InterruptSeparator(std::string_view function) {
  std::string line = "--------D-";
  line.append(function.substr(0, 12));
  // Ten characters of prefix and at most twelve of `function` make 22, so this only pads. The CR
  // LF is already in the result, so callers append it without AddLine.
  line.resize(kSeparatorLength, '-');
  line.append(kCrLf);
  return line;
}

std::string PackedLine(std::string_view lead, std::string_view unit) {
  std::string line(lead);
  while (!unit.empty() && line.size() < kMaxLine) line.append(unit);
  // Cuts the last unit at the limit, or pads with spaces when `unit` is empty. After a lead of one
  // space, 32 units of eight characters reach 257, so the last "INT 21h " ends as "INT 21".
  line.resize(kMaxLine, ' ');
  return line;
}

std::string PackedReferenceList(std::size_t topics) {
  std::string out;
  AddTargetEntry(out);
  for (std::size_t t = 0; t < topics; ++t) {
    out += InterruptSeparator(Cat({"2109--BX", Hex(static_cast<unsigned>(t), 4)}));
    AddLine(out, Cat({"INT 21 - PACKED REFERENCES ", Decimal(t, 5)}));
    AddLine(out, PackedLine(" ", kPackedInterruptUnit));
    AddLine(out, PackedLine(" ", kPackedTableUnit));
    AddLine(out, PackedLine(" ", kPackedMixedUnit));
  }
  return out;
}

std::string LongTopicList(std::size_t lines) {
  std::string out;
  AddTargetEntry(out);
  out += InterruptSeparator("214C");
  AddLine(out, "INT 21 - ONE LONG ENTRY");
  for (std::size_t i = 0; i < lines; ++i) {
    AddLine(out, Cat({"line ", Decimal(i, 5), ": INT 21/AH=09h writes, and INT 21/AH=09h again"}));
  }
  return out;
}

std::string SharedKey(std::size_t g) {
  // Group 300 gives 300 / 256 = 1 and 300 % 256 = 44, so "22" and "2C": the key 222CD.
  return Hex(0x21 + static_cast<unsigned>(g / 256), 2) + Hex(static_cast<unsigned>(g % 256), 2) +
         "D";
}

std::string SharedKeyList(std::size_t groups, std::size_t per_group) {
  std::string out;
  for (std::size_t t = 0; t < groups * per_group; ++t) {
    // With 200 groups, entry 405 is member 2 of group 5. Zero groups means no rounds, so there is
    // no division by zero.
    const std::size_t g = t % groups;
    const std::string key = SharedKey(g);
    const std::string next = SharedKey((g + 1) % groups);
    // The "D" is left out because the separator line brings the category itself.
    out += InterruptSeparator(key.substr(0, 4));
    AddLine(out, Cat({"INT ", key.substr(0, 2), " - GROUP ", Decimal(g, 5), " MEMBER ",
                      Decimal(t / groups, 5)}));
    AddLine(out, Cat({"see also INT ", next.substr(0, 2), "/AH=", next.substr(2, 2), "h"}));
  }
  return out;
}

// Has to stay in step with the separator and title line that UnresolvedLinkList writes: entry 10
// is "21000AD - UNRESOLVED 00010".
std::string UnresolvedTopicTitle(std::size_t e) {
  return Cat({"21", Hex(static_cast<unsigned>(e), 4), "D - UNRESOLVED ", Decimal(e, 5)});
}

std::string UnresolvedLinkList(std::size_t links) {
  constexpr std::size_t kPerLine = 4;
  constexpr std::size_t kPerEntry = 20;
  std::string out;
  std::size_t n = 0;  // references written so far
  for (std::size_t e = 0; n < links; ++e) {
    out += InterruptSeparator(Cat({"21", Hex(static_cast<unsigned>(e), 4)}));
    AddLine(out, Cat({"INT 21 - UNRESOLVED ", Decimal(e, 5)}));
    // No step in the header: the inner loop advances in_entry and n, and runs at least once
    // because its limits were just checked. 45 links give entries of 20, 20 and 5, the last with
    // lines of four and one.
    for (std::size_t in_entry = 0; in_entry < kPerEntry && n < links;) {
      std::string line = "see";
      for (std::size_t r = 0; r < kPerLine && in_entry < kPerEntry && n < links;
           ++r, ++in_entry, ++n) {
        // CMOS xxh, MSR xxxxxxxxh, MEM xxxxh:xxxxh, @xxxxh:xxxxh, each from its own number.
        const auto v = static_cast<unsigned>(n);
        line += r == 0 ? " " : ", ";
        switch (r) {
          case 0:
            line += Cat({"CMOS ", Hex(v, 2), "h"});
            break;
          case 1:
            line += Cat({"MSR ", Hex(v, 8), "h"});
            break;
          case 2:
            line += Cat({"MEM ", Hex(v, 4), "h:", Hex(v / 7, 4), "h"});
            break;
          default:
            line += Cat({"@", Hex(v, 4), "h:", Hex(v / 3, 4), "h"});
            break;
        }
      }
      AddLine(out, line);
    }
  }
  return out;
}

std::string NoLineEndList(std::size_t bytes) {
  std::string out = InterruptSeparator("214C");
  out.resize(out.size() - kCrLf.size());  // the text goes on at once
  constexpr std::string_view kText = " see INT 21/AH=09h, CMOS 10h and PORT 0060h;";
  while (out.size() < bytes) out.append(kText);
  // Trims the overshoot of the last repeat; below 45 bytes it cuts into the separator itself.
  out.resize(bytes);
  return out;
}

std::string RandomBytes(std::size_t bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(bytes, '\0');
  // Takes the top eight of the generator's 32 bits. The standard fixes the output of mt19937 for a
  // seed, so the bytes do not depend on the library.
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>(random() >> 24);
  return out;
}

std::size_t BinaryListEntries(std::size_t bytes, std::size_t chunk) {
  // Rounds up, so 10000 bytes in chunks of 4096 make 3 entries. A chunk of 0 means one entry that
  // holds everything.
  return chunk == 0 ? 1 : (bytes + chunk - 1) / chunk;
}

std::string BinaryList(std::size_t bytes, std::uint32_t seed, std::size_t chunk) {
  std::string random = RandomBytes(bytes, seed);
  for (char& c : random) {
    // Replaced and not removed, so that the length stays `bytes` and the entry count still holds.
    if (c == kCtrlZ) c = ' ';
  }
  std::string out;
  const std::size_t entries = BinaryListEntries(bytes, chunk);
  for (std::size_t e = 0; e < entries; ++e) {
    // A line end first, so the separator is a line of its own whatever the bytes before it.
    out.append(kCrLf);
    out += InterruptSeparator(Cat({"21", Hex(static_cast<unsigned>(e), 4)}));
    const std::size_t from = e * chunk;
    out.append(random, from, chunk == 0 ? bytes : chunk);
  }
  return out;
}

std::string BlankLineList(std::size_t entries, std::size_t blank_lines) {
  std::string out;
  for (std::size_t e = 0; e < entries; ++e) {
    out += InterruptSeparator(Cat({"21", Hex(static_cast<unsigned>(e), 4)}));
    AddLine(out, Cat({"INT 21 - BLANK LINES ", Decimal(e, 5)}));
    for (std::size_t i = 0; i < blank_lines; ++i) out.append(kCrLf);
  }
  return out;
}

std::vector<PathologicalInput> BenchmarkInputs() {
  constexpr std::size_t kMegabytes8 = 8 << 20;
  std::vector<PathologicalInput> inputs;
  inputs.push_back({"packed_references", PackedReferenceList(2000), 2000, "topics"});
  inputs.push_back({"topic_of_16000_lines", LongTopicList(16000), 16000, "lines"});
  inputs.push_back({"shared_keys_200x100", SharedKeyList(200, 100), 20000, "topics"});
  inputs.push_back({"unresolved_links", UnresolvedLinkList(20000), 20000, "links"});
  inputs.push_back({"no_line_ends", NoLineEndList(kMegabytes8), kMegabytes8, "bytes"});
  inputs.push_back({"random_bytes", RandomBytes(kMegabytes8, 61), kMegabytes8, "bytes"});
  // The same seed as random_bytes, so the topic text is those bytes with Ctrl-Z replaced. The
  // entry count must be asked for with the same size and chunk as the text.
  inputs.push_back({"random_topic_text", BinaryList(kMegabytes8, 61, 4096),
                    BinaryListEntries(kMegabytes8, 4096), "topics"});
  inputs.push_back({"blank_lines_40x65000", BlankLineList(40, 65000), 40 * 65000, "lines"});
  return inputs;
}

}  // namespace wrenbic::testing
