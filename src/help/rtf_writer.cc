#include "help/rtf_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "help/rtf_syntax.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WRENBIC_RENDER_AVX2 1
#include <immintrin.h>
#endif

// The line renderer is inlined into the loop over a topic's lines, so that what it keeps
// at hand stays there from line to line.
#if defined(__GNUC__)
#define WRENBIC_INLINE [[gnu::always_inline]] inline
#else
#define WRENBIC_INLINE inline
#endif

namespace wrenbic {

namespace {

// What a byte of a line becomes in the document when that is more than the byte itself:
// up to four bytes. LinkMark is not in the table: what it becomes depends on the link
// counter.
struct Replacement {
  char bytes[4];
  std::uint8_t length;  // 0: the byte is written as it is
};
using CharTable = std::array<Replacement, 256>;

constexpr void Set(CharTable& t, int c, std::string_view text) {
  Replacement r{};
  for (std::size_t i = 0; i < text.size(); ++i) r.bytes[i] = text[i];
  r.length = static_cast<std::uint8_t>(text.size());
  t[c] = r;
}

constexpr CharTable MakeCharTable() {
  CharTable t{};
  Set(t, kBoldOn, rtf::kBoldStart);
  Set(t, kBoldOff, rtf::kBoldEnd);
  for (int c = 0; c < 256; ++c) {
    if (!rtf::IsEscaped(static_cast<char>(c))) continue;
    const char escaped[] = {rtf::kEscape, static_cast<char>(c)};
    Set(t, c, std::string_view(escaped, 2));
  }
  // Code page 437 letters and signs the help viewer's fonts lack, by their plain forms.
  Set(t, 0x81, "u");  // u umlaut
  Set(t, 0xE6, "u");  // micro sign
  Set(t, 0x82, "e");  // e acute
  Set(t, 0x84, "a");  // a umlaut
  Set(t, 0xA0, "a");  // a acute
  Set(t, 0x94, "o");  // o umlaut
  Set(t, 0xA2, "o");  // o acute
  Set(t, 0xE4, "E");  // capital sigma
  Set(t, 0xFD, "2");  // superscript two
  Set(t, 0xB3, "|");  // single vertical line
  Set(t, 0xC4, "-");  // single horizontal line
  Set(t, 0xCD, "=");  // double horizontal line
  // Corners, tees and crosses whose vertical strokes are single.
  for (int c : {0xB4, 0xB5, 0xB8, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xCF, 0xD1, 0xD4,
                0xD5, 0xD8, 0xD9, 0xDA}) {
    Set(t, c, "+");
  }
  return t;
}
constexpr CharTable kCharTable = MakeCharTable();

// Bytes that are not copied as they are: the table's entries and LinkMark.
constexpr std::array<bool, 256> MakeSpecial() {
  std::array<bool, 256> s{};
  for (int c = 0; c < 256; ++c) s[c] = kCharTable[c].length != 0;
  s[static_cast<unsigned char>(kLinkMark)] = true;
  return s;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

// Eight bytes at a time: flags (in the top bit of each byte) the bytes that may be special:
// every code below 5, every byte from 0x80, the backslash and both braces. The lowest
// flagged byte is always one of these; flags above it may be false ones (borrows).
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
constexpr std::uint64_t kSpaces = 0x20 * kOnes;

std::uint64_t MaybeSpecial(std::uint64_t w) {
  const auto zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  return (w & kHighs) | ((w - 5 * kOnes) & ~w & kHighs) | zero(w ^ (0x5C * kOnes)) |
         zero(w ^ (0x7B * kOnes)) | zero(w ^ (0x7D * kOnes));
}

// Of the eight bytes of a block, the last `size` (1 to 7) moved to the front, in memory
// order, and the rest filled with spaces, which are plain.
std::uint64_t TailFirst(std::uint64_t block, std::size_t size) {
  const unsigned kept = static_cast<unsigned>(8 * size);
  if constexpr (std::endian::native == std::endian::little) {
    return (block >> (64 - kept)) | (kSpaces << kept);
  } else {
    return (block << (64 - kept)) | (kSpaces >> kept);
  }
}

// The index, in memory order, of the first flagged byte of a non-zero flag word.
std::size_t FirstFlagged(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(flags)) / 8;
  }
}

#if defined(__SSE2__)
// Sixteen bytes at a time: a bit for each byte that may be special, as MaybeSpecial finds
// them. The signed comparison with 5 takes in every byte from 0x80 as well.
unsigned MaybeSpecial16(__m128i bytes) {
  const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(5));
  const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  const __m128i open = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('{'));
  const __m128i close = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, backslash), _mm_or_si128(open, close))));
}
#endif

// Copies the plain bytes from p on (up to `end`, the end of the line that begins at `begin`)
// to `out` and gives their number: the bytes up to the first that may be special, or all.
// Memory up to `readable` (at or after `end`) may be read. Blocks are copied whole, so up
// to 16 bytes past the count may be written; the room allows for that.
WRENBIC_INLINE std::size_t CopyPlain16(const char* p, const char* begin, const char* end,
                                       const char* readable, char* out) {
  const char* q = p;
#if defined(__SSE2__)
  while (end - q >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    const unsigned flags = MaybeSpecial16(bytes);
    if (flags != 0) return static_cast<std::size_t>(q - p) + std::countr_zero(flags);
    q += 16;
    out += 16;
  }
  if (q < end && readable - q >= 16) {
    // The rest of the line in one block that reaches past it into memory that may be read
    // (the next lines); only the flags of the line's own bytes count.
    const auto rest = static_cast<unsigned>(end - q);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    const unsigned flags = MaybeSpecial16(bytes) & ((1u << rest) - 1);
    return static_cast<std::size_t>(q - p) + (flags != 0 ? std::countr_zero(flags) : rest);
  }
#endif
  while (end - q >= 8) {
    std::uint64_t block;
    std::memcpy(&block, q, 8);
    std::memcpy(out, &block, 8);
    const std::uint64_t flags = MaybeSpecial(block);
    if (flags != 0) return static_cast<std::size_t>(q - p) + FirstFlagged(flags);
    q += 8;
    out += 8;
  }
  if (q == end) return static_cast<std::size_t>(q - p);
  const auto rest = static_cast<std::size_t>(end - q);
  if (end - begin >= 8) {
    // The last eight bytes of the line, moved so that the ones still to do come first and
    // filled up with spaces, which are plain.
    std::uint64_t block;
    std::memcpy(&block, end - 8, 8);
    block = TailFirst(block, rest);
    std::memcpy(out, &block, 8);
    const std::uint64_t flags = MaybeSpecial(block);
    return static_cast<std::size_t>(q - p) + (flags != 0 ? FirstFlagged(flags) : rest);
  }
  while (q < end && !kSpecial[static_cast<unsigned char>(*q)]) *out++ = *q++;
  return static_cast<std::size_t>(q - p);
}

// How the bytes of a line are rendered: `w` renders each byte the block test flags
// (w.Special), the rest are copied. Here sixteen or eight at a time, which every processor
// does.
struct PortableBlocks {
  template <typename Writer>
  WRENBIC_INLINE static char* Bytes(Writer& w, const char* q, const char* begin, const char* end,
                                    const char* readable, char* out) {
    while (q < end) {
      const std::size_t plain = CopyPlain16(q, begin, end, readable, out);
      q += plain;
      out += plain;
      if (q == end) break;
      const auto c = static_cast<unsigned char>(*q++);
      out = w.Special(out, c, static_cast<std::size_t>(end - q));
    }
    return out;
  }
};

#if defined(WRENBIC_RENDER_AVX2)
#define WRENBIC_AVX2 __attribute__((target("avx2,bmi2")))

// Thirty-two at a time where the processor has AVX2. Each block is copied whole and its
// flags (the bytes that may be special, as MaybeSpecial16 finds them) serve all of it: after
// a flagged byte is rendered, the block is written again from the byte after it, and the
// next flag says where to stop. Up to 32 bytes past the count may be written. Its functions
// are not forced inline: they are inlined into the AVX2 loop over the lines, where their
// instructions are allowed.
class Avx2Blocks {
 public:
  WRENBIC_AVX2 Avx2Blocks()
      : five_(_mm256_set1_epi8(5)),
        backslash_(_mm256_set1_epi8('\\')),
        open_(_mm256_set1_epi8('{')),
        close_(_mm256_set1_epi8('}')) {
    // Made once per topic: without this the compiler makes them again for every line.
    asm("" : "+x"(five_), "+x"(backslash_), "+x"(open_), "+x"(close_));
  }

  template <typename Writer>
  WRENBIC_AVX2 char* Bytes(Writer& w, const char* q, const char* begin, const char* end,
                           const char* readable, char* out) const {
    while (q < end) {
      // Near the end of what may be read, the rest goes the portable way.
      if (readable - q < 32) return PortableBlocks::Bytes(w, q, begin, end, readable, out);
      const __m256i bytes = Load(q);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
      const auto rest = static_cast<std::size_t>(end - q);
      std::size_t n = rest < 32 ? rest : 32;  // the block's bytes that belong to the line
      std::uint64_t flags = _bzhi_u64(Flags(bytes), static_cast<unsigned>(n));
      while (flags != 0) {
        const auto i = static_cast<std::size_t>(std::countr_zero(flags));
        out += i;  // the bytes before it are in place
        const auto c = static_cast<unsigned char>(q[i]);
        q += i + 1;
        n -= i + 1;
        flags >>= i + 1;
        out = w.Special(out, c, static_cast<std::size_t>(end - q));
        if (readable - q < 32) return PortableBlocks::Bytes(w, q, begin, end, readable, out);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Load(q));
      }
      q += n;
      out += n;
    }
    return out;
  }

 private:
  WRENBIC_AVX2 static __m256i Load(const char* q) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  }
  // A bit for each byte that may be special: every code below 5, every byte from 0x80 (a
  // signed comparison), the backslash and both braces.
  WRENBIC_AVX2 std::uint64_t Flags(__m256i bytes) const {
    const __m256i low = _mm256_cmpgt_epi8(five_, bytes);
    const __m256i escaped = _mm256_or_si256(
        _mm256_cmpeq_epi8(bytes, backslash_),
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, open_), _mm256_cmpeq_epi8(bytes, close_)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(low, escaped)));
  }

  __m256i five_, backslash_, open_, close_;
};

// Whether the processor has AVX2 (and BMI2, which comes with it).
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi2") != 0;
}();
#endif

// The most a byte of a line can become: a closing LinkMark, "}{\v 65535}".
constexpr std::size_t kMostPerByte = 10;
// Besides the bytes: "\par", a space, CR LF, and the 32 bytes a block copy may write past
// the end.
constexpr std::size_t kLineExtra = 4 + 1 + 2 + 32;

char* Put(char* out, std::string_view bytes) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// The fixed texts given, one after the other, as one text.
template <const std::string_view&... kParts>
struct Joined {
  static constexpr std::size_t kSize = (kParts.size() + ...);
  static constexpr std::array<char, kSize> kBytes = [] {
    std::array<char, kSize> bytes{};
    std::size_t at = 0;
    for (const std::string_view part : {kParts...}) {
      for (const char c : part) bytes[at++] = c;
    }
    return bytes;
  }();
  static constexpr std::string_view view() { return {kBytes.data(), kSize}; }
};

// "00" to "99": the two digits of each number below 100.
constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}
constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

// Writes a topic number (at most 65535) in decimal, two digits at a time: every link and
// every topic writes one.
char* PutNumber(char* out, unsigned value) {
  const auto pair = [](char* at, unsigned v) { std::memcpy(at, &kDigitPairs[2 * v], 2); };
  if (value < 100) {
    if (value < 10) {
      *out = static_cast<char>('0' + value);
      return out + 1;
    }
    pair(out, value);
    return out + 2;
  }
  if (value < 10000) {
    const unsigned high = value / 100;
    if (value < 1000) {
      *out = static_cast<char>('0' + high);
      pair(out + 1, value % 100);
      return out + 3;
    }
    pair(out, high);
    pair(out + 2, value % 100);
    return out + 4;
  }
  const unsigned high = value / 10000;  // one digit: the value is at most 65535
  const unsigned low = value % 10000;
  *out = static_cast<char>('0' + high);
  pair(out + 1, low / 100);
  pair(out + 3, low % 100);
  return out + 5;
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

// One RenderTopic call: where the bytes go, the topic, and the links rendered so far.
class TopicWriter {
 public:
  // The topic's bytes go straight into the room of ctx.out, which takes them at Finish (or
  // when more room is wanted), not after every piece.
  TopicWriter(RenderContext& ctx, const TopicBody& body)
      : ctx_(ctx),
        doc_(ctx.out),
        body_(body),
        bold_(!ctx.bold_words.empty()),
        out_(doc_.Room(0)),
        limit_(doc_.RoomEnd()) {}

  // Hands what is rendered to ctx.out.
  void Finish() { doc_.Wrote(out_); }

  void Raw(std::string_view bytes) { out_ = Put(Ensure(out_, bytes.size()), bytes); }

  // The paragraph settings, the four footnotes (the context number, the title, the browse
  // sequence, the keyword) and the start of the heading block, with room made once for all.
  // A name footnote holds the name with a backslash before each backslash, "{" and "}", so
  // that no name can close the footnote group early.
  void Header(std::uint16_t number, std::string_view name) {
    using BeforeNumber = Joined<rtf::kTopicStart, rtf::kNumberFootnote>;
    using BeforeTitle = Joined<rtf::kFootnoteEnd, rtf::kTitleFootnote>;
    using BeforeKeyword = Joined<rtf::kFootnoteEnd, rtf::kBrowseFootnote, rtf::kBrowseSequence,
                                 rtf::kFootnoteEnd, rtf::kKeywordFootnote>;
    using AfterKeyword = Joined<rtf::kFootnoteEnd, rtf::kHeadingStart>;
    constexpr std::size_t kFixed =
        BeforeNumber::kSize + 5 + BeforeTitle::kSize + BeforeKeyword::kSize + AfterKeyword::kSize;
    char* out = Ensure(out_, kFixed + 4 * name.size());
    out = Put(out, BeforeNumber::view());
    out = PutNumber(out, number);
    out = Put(out, BeforeTitle::view());
    char* const title = out;
    for (const char c : name) {
      *out = rtf::kEscape;
      out += rtf::IsEscaped(c) ? 1 : 0;
      *out++ = c;
    }
    const auto escaped = static_cast<std::size_t>(out - title);
    out = Put(out, BeforeKeyword::view());
    std::memcpy(out, title, escaped);  // the keyword is the name again
    out_ = Put(out + escaped, AfterKeyword::view());
  }

  // Renders one visible line followed by CR LF. `first` is true for the heading line and
  // the first body line: those lose one leading space; every other line starts a new
  // paragraph with "\par" and a space unless it has one of its own. Memory from the text up
  // to `readable` may be read (the end of the text when not given).
  WRENBIC_INLINE void Line(std::string_view text, bool first, const char* readable = nullptr) {
    std::string_view line = text;
    readable = readable != nullptr ? readable : text.data() + text.size();
    if (bold_) {
      work_.assign(text);
      MarkBoldWords(work_, ctx_.bold_words);
      line = work_;
      readable = work_.data() + work_.size();
    }
    std::size_t start = 0;  // 0-based index of the first character written
    char* out = Ensure(out_, kMostPerByte * line.size() + kLineExtra);
    if (first) {
      if (!line.empty() && line[0] == ' ') start = 1;
    } else {
      // "\par" and a space, which is kept unless the line brings its own.
      std::memcpy(out, "\\par ", 5);
      out += rtf::kParagraph.size() + (!line.empty() && line[0] != ' ' ? 1 : 0);
    }
    out = PortableBlocks::Bytes(*this, line.data() + start, line.data(), line.data() + line.size(),
                                readable, out);
    out_ = Put(out, rtf::kLineEnd);
  }

  // What a byte the block test flags becomes; `rest` is the number of bytes of the line
  // after it.
  char* Special(char* out, unsigned char c, std::size_t rest) {
    if (c == static_cast<unsigned char>(kLinkMark)) return Link(out, rest);
    if (const Replacement& r = kCharTable[c]; r.length != 0) {
      std::memcpy(out, r.bytes, sizeof r.bytes);
      return out + r.length;
    }
    *out = static_cast<char>(c);  // a code the block test flags but the table keeps
    return out + 1;
  }

  // Renders the body lines, given as `count` counted texts back to back. The bytes after
  // a line, up to the end of the lines, may be read while it is rendered.
  void BodyLines(std::string_view counted, std::size_t count) {
#if defined(WRENBIC_RENDER_AVX2)
    if (kHasAvx2) {
      BodyLinesAvx2(counted, count);
      return;
    }
#endif
    LinesWith<PortableBlocks>(counted, count);
  }

 private:
  // The body lines without bold words: where the bytes go is kept at hand for the whole
  // topic, and each line's room is checked once.
  template <typename Blocks>
  WRENBIC_INLINE void LinesWith(std::string_view counted, std::size_t count) {
    if (count == 0) return;
    if (bold_) {
      BoldLines(counted, count);
      return;
    }
    const char* p = counted.data();
    const char* const readable = p + counted.size();
    const Blocks blocks;
    char* out = out_;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t length = static_cast<unsigned char>(*p);
      const char* q = p + 1;
      const char* const end = q + length;
      const std::size_t most = kMostPerByte * length + kLineExtra;
      if (static_cast<std::size_t>(limit_ - out) < most) out = Ensure(out, most);
      if (i == 0) {
        // The first line loses one leading space.
        if (length != 0 && *q == ' ') ++q;
      } else {
        // "\par" and a space, which is kept unless the line brings its own.
        std::memcpy(out, "\\par ", 5);
        out += rtf::kParagraph.size() + (length != 0 && *q != ' ' ? 1 : 0);
      }
      out = blocks.Bytes(*this, q, p + 1, end, readable, out);
      std::memcpy(out, rtf::kLineEnd.data(), 2);
      out += 2;
      p = end;
    }
    out_ = out;
  }

  // The body lines one by one, each marked first.
  void BoldLines(std::string_view counted, std::size_t count) {
    const char* p = counted.data();
    const char* const readable = p + counted.size();
    for (std::size_t i = 0; i < count; ++i) {
      const auto length = static_cast<unsigned char>(*p);
      Line(std::string_view(p + 1, length), i == 0, readable);
      p += 1 + length;
    }
  }

#if defined(WRENBIC_RENDER_AVX2)
  WRENBIC_AVX2 void BodyLinesAvx2(std::string_view counted, std::size_t count) {
    LinesWith<Avx2Blocks>(counted, count);
  }
#endif

  // `out` with room for n more bytes after it, or, when the room left is smaller, the place
  // for them after the bytes up to `out` are handed to ctx.out.
  char* Ensure(char* out, std::size_t n) {
    if (static_cast<std::size_t>(limit_ - out) >= n) return out;
    doc_.Wrote(out);
    out = doc_.Room(n);
    limit_ = doc_.RoomEnd();
    return out;
  }

  // An odd mark opens the jump's visible text; an even one closes it with the target's
  // topic number, which the resolver gives for link `link_counter_ / 2`. `rest` is the
  // number of bytes of the line after the mark.
  char* Link(char* out, std::size_t rest) {
    if (link_counter_ % 2 == 0) {
      out = Put(out, rtf::kJumpStart);
    } else {
      // What is rendered so far stays in the document should the resolution end the run.
      doc_.Wrote(out);
      const std::uint16_t number = ctx_.resolver.Resolve(link_counter_ / 2, ctx_.directory, body_);
      out = doc_.Room(kMostPerByte * (1 + rest) + kLineExtra);
      limit_ = doc_.RoomEnd();
      out = Put(out, rtf::kJumpTarget);
      out = PutNumber(out, number);
      out = Put(out, rtf::kJumpEnd);
    }
    ++link_counter_;
    return out;
  }

  RenderContext& ctx_;
  RenderBuffer& doc_;
  const TopicBody& body_;
  const bool bold_;               // there are bold words to mark
  std::size_t link_counter_ = 0;  // LinkMark characters rendered so far in this topic
  std::string work_;              // the line with its bold marks
  char* out_;                     // where the next byte goes, in the room of ctx.out
  char* limit_;                   // the end of that room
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

void RenderTopic(RenderContext& ctx, std::uint16_t number, const Text255& name,
                 const TopicBody& body, const SwapStore::Stored& text) {
  TopicWriter w(ctx, body);
  w.Header(number, name.view());
  w.Line(body.Title.empty() ? name.view() : body.Title.view(), true);
  if (!text.subtitle.empty()) {
    w.Raw(rtf::kSubtitleStart);
    w.Line(text.subtitle, false);
    w.Raw(rtf::kSubtitleEnd);
  }
  w.Raw(rtf::kHeadingEnd);
  // The lines are counted texts back to back: a length byte, then the bytes.
  w.BodyLines(text.lines, text.count);
  w.Finish();
}

}  // namespace wrenbic
