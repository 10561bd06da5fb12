#include "text/expand_tabs.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wrenbic {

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

}  // namespace wrenbic
