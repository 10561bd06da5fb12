#pragma once

// List files made to push one part of a conversion run to its extreme: lines packed with
// references, one huge topic, thousands of topics that claim the same key, thousands of links
// that find no topic, a file without line ends, and binary bytes. The result tests check what
// a run makes of them; the benchmarks time the same files. Nothing here depends on the
// converter's code or on a test framework.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic::testing {

// The file every input here goes into: the list itself, read under a name that holds "INT",
// so its INT lines are title lines.
inline constexpr std::string_view kPathologicalFileName = "interrup.lst";

// The separator line of an interrupt entry in category D: eight dashes, "D-", the interrupt
// number and AH/AL (`function`, up to 12 characters, padded with dashes), then dashes to 45
// characters, CR LF. InterruptSeparator("2109") starts the entry keyed 2109D.
std::string InterruptSeparator(std::string_view function);

// `unit` repeated after `lead` and cut to exactly 255 characters: the longest line the
// reader keeps.
std::string PackedLine(std::string_view lead, std::string_view unit);

// The three packed lines of PackedReferenceList, each " " followed by its unit repeated.
inline constexpr std::string_view kPackedInterruptUnit = "INT 21h ";  // links to INT 21
inline constexpr std::string_view kPackedTableUnit = "#0001";         // links to table #0001
inline constexpr std::string_view kPackedMixedUnit = "INT 21/AH=09h #0001 ";  // 2109D, #0001

// The entry 2109D (titled "INT 21 - WRITE STRING", holding the table #0001), then `topics`
// entries of INT 21/AH=09h with BX=0000h, 0001h, ... (keys 2109--BX0000D, ...) whose bodies
// are a title line and the three packed lines.
std::string PackedReferenceList(std::size_t topics);

// The entry 2109D, then the entry 214CD with a title line and `lines` further body lines,
// each holding two references to INT 21/AH=09h (the entry 2109D).
std::string LongTopicList(std::size_t lines);

// `groups` * `per_group` entries; entry t belongs to group t % groups (so the groups are
// interleaved), and every entry of group g has the key SharedKey(g). Each entry has a title
// line and a line referring, with INT xx/AH=yyh, to the key of the next group.
std::string SharedKeyList(std::size_t groups, std::size_t per_group);
// The key of group g: "21" + two hex digits for g < 256, then "22" + ..., and "D".
std::string SharedKey(std::size_t g);

// ceil(links / 20) entries 21xxxxD, each with a title line and lines of four references
// (CMOS xxh, MSR xxxxxxxxh, MEM xxxxh:xxxxh, @xxxxh:xxxxh), twenty to an entry, `links` in all.
// Their keys begin with R, S, M or @ and a digit, which no topic name shares, and they are
// neither interrupt- nor port-shaped, so every one is reported as not found.
std::string UnresolvedLinkList(std::size_t links);
// The title of the entry e of UnresolvedLinkList, the first line of its not-found reports.
std::string UnresolvedTopicTitle(std::size_t e);

// A separator line of the entry 214CD followed by text with no line end at all, `bytes` in
// all: the reader keeps its first 255 characters, the separator and the start of the text.
std::string NoLineEndList(std::size_t bytes);

// `bytes` random bytes from a fixed seed (Mersenne twister): any byte value, Ctrl-Z included,
// which ends a text file.
std::string RandomBytes(std::size_t bytes, std::uint32_t seed);
// Random bytes as above but without Ctrl-Z, so that all of it is read, with the separator of
// an entry 21xxyyD (a new key each time) at the start and after every `chunk` bytes: every
// byte value but Ctrl-Z becomes topic text.
std::string BinaryList(std::size_t bytes, std::uint32_t seed, std::size_t chunk);
// How many separators BinaryList puts in.
std::size_t BinaryListEntries(std::size_t bytes, std::size_t chunk);

// `entries` entries 21xxxxD, each a title line followed by `blank_lines` empty lines (CR LF):
// long runs of lines that hold nothing, which the reader must pass in linear time.
std::string BlankLineList(std::size_t entries, std::size_t blank_lines);

// One input at the size the benchmarks run it.
struct PathologicalInput {
  std::string name;       // for benchmark labels
  std::string contents;   // of the file kPathologicalFileName
  std::size_t items = 0;  // what the input is made of: topics, lines or links (see `unit`)
  std::string unit;
};

// Every input above at benchmark size: 2,000 topics of packed lines, a topic of 16,000
// lines, 20,000 topics in 200 groups, 20,000 links that find no topic, 8 MB without a line
// end, 8 MB of random bytes, 8 MB of random topic text, and 40 entries of 65,000 blank lines.
std::vector<PathologicalInput> BenchmarkInputs();

}  // namespace wrenbic::testing
