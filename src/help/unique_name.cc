#include "help/unique_name.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "text/upper_case.h"

namespace wrenbic {

namespace {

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

Text255 UniqueName(const Text255& name, UsedNames& used, Console& console) {
  Text255 unique;
  return MakeUnique(name, used, console, &unique) ? name : unique;
}

bool MakeUnique(const Text255& name, UsedNames& used, Console& console, Text255* unique) {
  const std::size_t length = name.size();
  char base[Text255::kMax + 8];
  if (TextWords words; !UpperShortPlain(name.view(), base, &words)) {
    for (std::size_t i = 0; i < length; ++i) base[i] = UpperChar(name[i]);
  }
  const std::string_view base_key(base, length);
  if (used.TryInsert(base_key)) return true;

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
