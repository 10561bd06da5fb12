#include "xref/line_scan.h"

#include <array>

#include "text/upper_case.h"
#include "xref/reference_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WRENBIC_SCAN_AVX2 1
#include <immintrin.h>
#endif

namespace wrenbic::line_scan {

namespace {

constexpr unsigned char kMark = static_cast<unsigned char>(kLinkMark);

// Tries all 256 codes, so a change to UpperTable or to the group letters that the range tests
// don't follow stops the build.
constexpr bool RangesAgree() {
  for (int c = 0; c < 256; ++c) {
    const unsigned char mapped = UpperTable[c];
    const bool word = (mapped >= '0' && mapped <= '9') || (mapped >= 'A' && mapped <= 'Z');
    if (IsWordCharacter(static_cast<unsigned char>(c)) != word) return false;
    // The qualified call is the outer namespace's test on the mapped character; the unqualified
    // one is this namespace's test on the raw character.
    if (IsGroupLetter(static_cast<unsigned char>(c)) != wrenbic::IsGroupLetter(mapped)) {
      return false;
    }
  }
  return true;
}
static_assert(RangesAgree(), "the character ranges are the mapped classes");

// Adds to the bits already in `classes`, so it can finish what a block loop began. n must not
// exceed 64, as a longer shift is undefined.
Classes ClassifyOneByOne(const unsigned char* s, std::size_t from, std::size_t n, Classes classes) {
  for (std::size_t o = from; o < n; ++o) {
    const unsigned char c = s[o];
    classes.word |= static_cast<std::uint64_t>(IsWordCharacter(c)) << o;
    classes.group |= static_cast<std::uint64_t>(IsGroupLetter(c)) << o;
    classes.special |= static_cast<std::uint64_t>(c == '#' || c == kMark) << o;
    classes.marks |= static_cast<std::uint64_t>(c == kMark) << o;
  }
  return classes;
}

// The events of n characters of the given classes; bits from n on are cleared.
inline std::uint64_t EventsOf(const Classes& classes, std::size_t n, bool word_before,
                              std::uint64_t& marks) {
  // Moves each word bit under the next character. For "AX=BP" with no word before, the group bits
  // are 0, 3 and 4; the P at 4 follows a word character, which leaves events 0 and 3.
  const std::uint64_t word_before_each =
      classes.word << 1 | static_cast<std::uint64_t>(word_before);
  std::uint64_t events = classes.special | (classes.group & ~word_before_each);
  marks = classes.marks;
  // Shifting by 64 would be undefined, and at n = 64 there is nothing to clear.
  if (n < 64) {
    events &= (std::uint64_t{1} << n) - 1;
    marks &= (std::uint64_t{1} << n) - 1;
  }
  return events;
}

#if defined(WRENBIC_SCAN_AVX2)
// Each class below is a set of characters whose high half (the upper four bits) lies in one
// set and whose low half lies in another, so the classes of a character are those of its low
// half and'ed with those of its high half: two table look-ups for 32 characters at a time.
enum : std::uint8_t {
  kDigitClass = 1,   // 0-9
  kLetterAToO = 2,   // A-O, a-o
  kLetterPToZ = 4,   // P-Z, p-z
  kGroupAToM = 8,    // A-G, I, M and their lower case
  kGroupPToV = 16,   // P, S, V and their lower case
  kAtClass = 32,     // @
  kHashClass = 64,   // #
  kMarkClass = 128,  // the LinkMark; the top bit
};
struct HalfClass {
  std::uint8_t bit;
  std::uint16_t highs;  // bit h: the high half h belongs to the class
  std::uint16_t lows;   // bit l: the low half l belongs to the class
};
// The letters need two classes: A-O with P-Z in one would pair the high half 4 with the low half 0
// and take "@" for a letter.
constexpr HalfClass kHalfClasses[] = {
    {kDigitClass, 1 << 3, 0x03FF},
    {kLetterAToO, 1 << 4 | 1 << 6, 0xFFFE},
    {kLetterPToZ, 1 << 5 | 1 << 7, 0x07FF},
    {kGroupAToM, 1 << 4 | 1 << 6, 0x00FE | 1 << 9 | 1 << 13},
    {kGroupPToV, 1 << 5 | 1 << 7, 1 << 0 | 1 << 3 | 1 << 6},
    {kAtClass, 1 << 4, 1 << 0},
    {kHashClass, 1 << 2, 1 << 3},
    {kMarkClass, 1 << 0, 1 << 2},
};
constexpr std::array<std::uint8_t, 16> HalfTable(bool high) {
  std::array<std::uint8_t, 16> table{};
  for (const HalfClass& c : kHalfClasses) {
    for (int h = 0; h < 16; ++h) {
      if (((high ? c.highs : c.lows) >> h & 1) != 0) table[h] |= c.bit;
    }
  }
  return table;
}
constexpr std::array<std::uint8_t, 16> kHighTable = HalfTable(true);
constexpr std::array<std::uint8_t, 16> kLowTable = HalfTable(false);
// For "S" (0x53) the high entry is 4 + 16 and the low entry holds both bits too, so the result is
// 20: a word character and a group letter.
constexpr bool HalfTablesAgree() {
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t classes = kHighTable[c >> 4] & kLowTable[c & 15];
    const auto ch = static_cast<unsigned char>(c);
    if (((classes & (kDigitClass | kLetterAToO | kLetterPToZ)) != 0) != IsWordCharacter(ch) ||
        ((classes & (kGroupAToM | kGroupPToV | kAtClass)) != 0) != IsGroupLetter(ch) ||
        ((classes & kHashClass) != 0) != (c == '#') ||
        ((classes & kMarkClass) != 0) != (c == kMark)) {
      return false;
    }
  }
  return true;
}
static_assert(HalfTablesAgree(), "the half tables make the classes");

// Only functions marked with this are compiled for AVX2, so they may run only where the processor
// has it.
#define WRENBIC_AVX2 __attribute__((target("avx2")))

WRENBIC_AVX2 inline __m256i HalfTableVector(const std::array<std::uint8_t, 16>& table) {
  // The byte shuffle looks up within each 128-bit half, so both halves need the table.
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

// The characters whose classes meet `mask`, as bits.
WRENBIC_AVX2 inline std::uint64_t With(__m256i classes, std::uint8_t mask) {
  const __m256i none = _mm256_cmpeq_epi8(
      _mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(mask))), _mm256_setzero_si256());
  // The inversion also sets the upper 32 bits; left in, they would mark characters of the next
  // block.
  return ~static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(none))) &
         0xFFFFFFFFu;
}

WRENBIC_AVX2 inline Classes ClassifyAvx2Inline(const unsigned char* s, std::size_t n) {
  const __m256i highs = HalfTableVector(kHighTable);
  const __m256i lows = HalfTableVector(kLowTable);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  Classes classes;
  // Reads whole blocks: n = 40 reads 64 characters, and the 24 extra may leave bits that EventsOf
  // clears.
  for (std::size_t o = 0; o < n; o += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + o));
    // The shift works on 16-bit units and drags in bits of the neighbouring byte, which the mask
    // removes.
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    const __m256i low = _mm256_and_si256(v, nibble);
    const __m256i c =
        _mm256_and_si256(_mm256_shuffle_epi8(highs, high), _mm256_shuffle_epi8(lows, low));
    classes.word |= With(c, kDigitClass | kLetterAToO | kLetterPToZ) << o;
    classes.group |= With(c, kGroupAToM | kGroupPToV | kAtClass) << o;
    classes.special |= With(c, kHashClass | kMarkClass) << o;
    // The mark class is the top bit of each byte, which movemask collects without a comparison.
    classes.marks |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(c)))
                     << o;
  }
  return classes;
}

// The classes of the characters of v by the half tables `highs` and `lows`.
WRENBIC_AVX2 inline __m256i HalfClasses(__m256i v, __m256i highs, __m256i lows) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  return _mm256_and_si256(
      _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)),
      _mm256_shuffle_epi8(lows, _mm256_and_si256(v, nibble)));
}

WRENBIC_AVX2 inline __m256i Load(const unsigned char* s) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
}

// The events (bits 0 to 31) and the marks (bits 32 to 63) of the 32 characters from s, by
// the lead tables as vectors.
WRENBIC_AVX2 inline std::uint64_t Leads32(const unsigned char* s, const __m256i* tables) {
  const __m256i v = Load(s);
  // A lead whose character and the two after it each belong to it.
  const __m256i leads =
      _mm256_and_si256(HalfClasses(v, tables[0], tables[1]),
                       _mm256_and_si256(HalfClasses(Load(s + 1), tables[2], tables[3]),
                                        HalfClasses(Load(s + 2), tables[4], tables[5])));
  const __m256i is_mark = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kLinkMark));
  const __m256i special = _mm256_or_si256(is_mark, _mm256_cmpeq_epi8(v, _mm256_set1_epi8('#')));
  // The characters that are neither a lead nor a "#" or a mark.
  const __m256i quiet =
      _mm256_andnot_si256(special, _mm256_cmpeq_epi8(leads, _mm256_setzero_si256()));
  return static_cast<std::uint64_t>(~static_cast<std::uint32_t>(_mm256_movemask_epi8(quiet))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(is_mark)))
             << 32;
}

WRENBIC_AVX2 std::uint64_t LeadsAvx2(const unsigned char* s, std::size_t n, std::uint64_t& marks) {
  const compiled::LeadTables& lead = compiled::kLeadTables;
  const __m256i tables[6] = {HalfTableVector(lead.high[0]), HalfTableVector(lead.low[0]),
                             HalfTableVector(lead.high[1]), HalfTableVector(lead.low[1]),
                             HalfTableVector(lead.high[2]), HalfTableVector(lead.low[2])};
  // n is at most 64: one block of 32, and a second one where the characters reach it.
  const std::uint64_t low = Leads32(s, tables);
  std::uint64_t events = low & 0xFFFFFFFFu;
  std::uint64_t found = low >> 32;
  if (n > 32) {
    const std::uint64_t high = Leads32(s + 32, tables);
    events |= high << 32;
    found |= high & ~std::uint64_t{0xFFFFFFFFu};
  }
  if (n < 64) {
    events &= (std::uint64_t{1} << n) - 1;
    found &= (std::uint64_t{1} << n) - 1;
  }
  marks = found;  // set once, as it might alias the line
  return events;
}

WRENBIC_AVX2 std::uint64_t EventsAvx2(const unsigned char* s, std::size_t n, bool word_before,
                                      std::uint64_t& marks) {
  return EventsOf(ClassifyAvx2Inline(s, n), n, word_before, marks);
}

// Set during static initialization; a scan run before that reads false and takes the portable
// path.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

inline Classes ClassifyPortableInline(const unsigned char* s, std::size_t n) {
  Classes classes;
  std::size_t o = 0;
#if defined(__SSE2__)
  // A byte below `low` wraps to a large value, so one unsigned minimum tests both ends. For
  // digits, "5" gives 5 and passes, while "/" gives 255 and fails.
  const auto in_range = [](__m128i x, char low, char count) {  // low <= x < low + count
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(count - 1))), d);
  };
  const auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  const auto bits = [](__m128i x) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(x)));
  };
  for (; o < n; o += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + o));
    // Folds the case of letters only for the letter tests. Digits and "@" are tested on v, since
    // 0x10 would fold to "0" and "@" to 0x60.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i is_word = _mm_or_si128(in_range(v, '0', 10), in_range(lower, 'a', 26));
    const __m128i is_group =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(in_range(lower, 'a', 7), is(lower, 'i')),
                                  _mm_or_si128(is(lower, 'm'), is(lower, 'p'))),
                     _mm_or_si128(_mm_or_si128(is(lower, 's'), is(lower, 'v')), is(v, '@')));
    const __m128i is_mark = is(v, kLinkMark);
    classes.word |= bits(is_word) << o;
    classes.group |= bits(is_group) << o;
    classes.special |= bits(_mm_or_si128(is(v, '#'), is_mark)) << o;
    classes.marks |= bits(is_mark) << o;
  }
#endif
  // After the SSE2 loop o has reached n and this adds nothing; without SSE2 it does all the work.
  return ClassifyOneByOne(s, o, n, classes);
}

std::uint64_t EventsPortable(const unsigned char* s, std::size_t n, bool word_before,
                             std::uint64_t& marks) {
  return EventsOf(ClassifyPortableInline(s, n), n, word_before, marks);
}

}  // namespace

Classes ClassifyPortable(const unsigned char* s, std::size_t n) {
  return ClassifyPortableInline(s, n);
}

#if defined(WRENBIC_SCAN_AVX2)
bool HasAvx2() { return kHasAvx2; }
Classes ClassifyAvx2(const unsigned char* s, std::size_t n) { return ClassifyAvx2Inline(s, n); }
#else
bool HasAvx2() { return false; }
Classes ClassifyAvx2(const unsigned char* s, std::size_t n) { return ClassifyPortable(s, n); }
#endif

std::uint64_t Events(const unsigned char* s, std::size_t n, bool word_before,
                     std::uint64_t& marks) {
#if defined(WRENBIC_SCAN_AVX2)
  if (kHasAvx2) return EventsAvx2(s, n, word_before, marks);
#endif
  // Reached when the processor lacks AVX2 or the AVX2 code is not compiled in.
  return EventsPortable(s, n, word_before, marks);
}

namespace {

std::uint64_t LeadsPortable(const unsigned char* s, std::size_t n, std::uint64_t& marks) {
  // Every group letter, wherever it stands.
  const std::uint64_t below = n < 64 ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
  return EventsPortable(s, n, false, marks) | (ClassifyPortableInline(s, n).group & below);
}

}  // namespace

#if defined(WRENBIC_SCAN_AVX2)
const LeadsScan kLeadsScan = kHasAvx2 ? LeadsAvx2 : LeadsPortable;
#else
const LeadsScan kLeadsScan = LeadsPortable;
#endif

}  // namespace wrenbic::line_scan
