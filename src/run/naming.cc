#include "run/naming.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "help/limits.h"
#include "help/text_hash.h"
#include "help/upper_case.h"

namespace wrenbic {

namespace {

// Room for 32,768 names at half load (a whole release has about 17,000), so that the
// table is rarely grown: each growth moves every name.
constexpr std::size_t kInitialSlots = 65536;

// The number of characters of the suffix for try `count`: "_01" ... "_99", "_100", ...;
// none before the first try.
std::size_t SuffixLength(std::uint32_t count) {
  if (count == 0) return 0;
  std::size_t digits = 1;
  for (std::uint32_t rest = count / 10; rest != 0; rest /= 10) ++digits;
  return digits < 2 ? 3 : digits + 1;
}

// Writes the suffix for try `count` to `out`; returns its length.
std::size_t WriteSuffix(std::uint32_t count, char* out) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count != 0);
  std::size_t length = 0;
  out[length++] = '_';
  if (n == 1) out[length++] = '0';
  while (n > 0) out[length++] = digits[--n];
  return length;
}

}  // namespace

UsedNames::UsedNames() : slots_(kInitialSlots) {}

std::uint32_t UsedNames::Hash(std::string_view text) { return TextHash(text); }

std::uint32_t UsedNames::HashOfName(std::string_view name) {
  return MappedTextHash(name, [](char c) { return UpperChar(c); });
}

std::size_t UsedNames::Find(std::string_view text, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used) return i;
    if (slot.hash == hash && TextOf(slot) == text) return i;
  }
}

bool UsedNames::Contains(std::string_view upper) const {
  return slots_[Find(upper, Hash(upper))].used;
}

void UsedNames::Insert(std::string_view upper) { TryInsert(upper); }

bool UsedNames::TryInsert(std::string_view upper) { return TryInsert(upper, Hash(upper)); }

bool UsedNames::TryInsert(std::string_view upper, std::uint32_t hash) {
  std::size_t at = Find(upper, hash);
  if (slots_[at].used) return false;
  CheckRoom(count_, "UsedNames");
  if (2 * (count_ + 1) > slots_.size()) {
    Grow();
    at = Find(upper, hash);
  }
  Slot& slot = slots_[at];
  slot.used = true;
  slot.hash = hash;
  slot.offset = static_cast<std::uint32_t>(texts_.size());
  slot.length = static_cast<std::uint16_t>(upper.size());
  slot.next_suffix = 1;
  texts_.append(upper);
  ++count_;
  return true;
}

void UsedNames::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void UsedNames::Clear() {
  std::vector<Slot>(kInitialSlots).swap(slots_);
  std::string().swap(texts_);
  count_ = 0;
}

std::uint32_t UsedNames::NextSuffix(std::string_view upper) const {
  const Slot& slot = slots_[Find(upper, Hash(upper))];
  return slot.used ? slot.next_suffix : 1;
}

void UsedNames::SetNextSuffix(std::string_view upper, std::uint32_t next) {
  Slot& slot = slots_[Find(upper, Hash(upper))];
  if (slot.used) slot.next_suffix = next;
}

Text255 HexByte(unsigned b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char text[2] = {kDigits[(b >> 4) & 0xF], kDigits[b & 0xF]};
  return Text255(std::string_view(text, 2));
}

std::size_t ExpandTabs(const char* in, std::size_t n, char* out) {
  // Each tab becomes the spaces up to the next column that is a multiple of eight (counting
  // from 0); the text is cut at 255 characters as it grows. Sixteen characters are copied at
  // a time; at a tab the copy goes on behind the spaces, overwriting what was copied after it.
  std::size_t length = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t');
  while (i < n && length < Text255::kMax) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length), block);
    const std::size_t left = n - i;
    unsigned tabs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, tab)));
    if (left < 16) tabs &= (1u << left) - 1;
    if (tabs == 0) {
      const std::size_t step = std::min<std::size_t>(left, 16);
      length += step;
      i += step;
      continue;
    }
    const std::size_t before = static_cast<std::size_t>(__builtin_ctz(tabs));
    length += before;
    i += before + 1;
    if (length >= Text255::kMax) break;
    std::memcpy(out + length, "        ", 8);
    length += 8 - length % 8;
  }
#else
  for (; i < n && length < Text255::kMax; ++i) {
    if (in[i] != '\t') {
      out[length++] = in[i];
      continue;
    }
    std::memcpy(out + length, "        ", 8);
    length += 8 - length % 8;
  }
#endif
  return std::min(length, Text255::kMax);
}

void ExpandTabs(std::string_view in, Text255* out) {
  if (in.find('\t') == std::string_view::npos) {
    out->Clear();
    out->Append(in);
    return;
  }
  // The text is expanded from a copy of its own, so it may be the one *out holds.
  char padded[Text255::kMax + kTabInputSlack];
  char expanded[kTabOutputSize];
  const std::size_t n = std::min(in.size(), Text255::kMax);
  std::memcpy(padded, in.data(), n);
  std::memset(padded + n, 0, kTabInputSlack);
  const std::size_t length = ExpandTabs(padded, n, expanded);
  out->Clear();
  out->Append(std::string_view(expanded, length));
}

void ExpandTabs(Text255& text) {
  if (text.view().find('\t') == std::string_view::npos) return;
  ExpandTabs(text.view(), &text);
}

Text255 UniqueName(const Text255& name, UsedNames& used, Console& console) {
  Text255 unique;
  return MakeUnique(name, UsedNames::HashOfName(name.view()), used, console, &unique) ? name
                                                                                      : unique;
}

bool MakeUnique(const Text255& name, std::uint32_t hash, UsedNames& used, Console& console,
                Text255* unique) {
  const std::size_t length = name.size();
  char base[Text255::kMax];
  for (std::size_t i = 0; i < length; ++i) base[i] = UpperChar(name[i]);
  const std::string_view base_key(base, length);
  if (used.TryInsert(base_key, hash)) return true;

  // Try the suffixes in turn: the candidate of try `count` is the name cut to leave room for
  // the previous try's suffix, then this try's suffix, cut to 255 characters. The tries below
  // the remembered number found their names taken before, and the set only grows, so they
  // are taken still.
  char key[Text255::kMax + 16];
  std::uint32_t count = used.NextSuffix(base_key);
  std::size_t kept = 0;
  std::size_t key_length = 0;
  while (true) {
    kept = std::min(length, Text255::kMax - SuffixLength(count - 1));
    std::memcpy(key, base, kept);
    key_length = std::min(kept + WriteSuffix(count, key + kept), Text255::kMax);
    if (!used.Contains(std::string_view(key, key_length))) break;
    ++count;
  }
  // One warning for every try beyond the 99th, the skipped ones included, written in blocks.
  constexpr std::string_view kWarning = "error 3\n";
  constexpr std::size_t kBlock = 32;
  static const std::string warnings = [&] {
    std::string block;
    for (std::size_t i = 0; i < kBlock; ++i) block += kWarning;
    return block;
  }();
  for (std::size_t left = count > 99 ? count - 99 : 0; left > 0;) {
    const std::size_t n = std::min(left, kBlock);
    console.Write(std::string_view(warnings).substr(0, n * kWarning.size()));
    left -= n;
  }
  used.Insert(std::string_view(key, key_length));
  used.SetNextSuffix(base_key, count + 1);

  *unique = name;
  unique->Truncate(kept);
  unique->Append(std::string_view(key + kept, key_length - kept));
  return false;
}

}  // namespace wrenbic
