/*
 * Measures the system's available memory once, at construction, and keeps it as a 32-bit figure.
 * The text of /proc/meminfo is tried first, then the page counts of sysconf, then a maximum that
 * stands for ample; clamping comes last, so the steps before it work in 64 bits.
 */
#include "platform/memory_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <limits>

namespace wrenbic {

std::int64_t MemAvailableBytes(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  std::size_t at = 0;
  while (true) {
    at = meminfo.find(kKey, at);
    if (at == std::string_view::npos) return -1;
    // Only a key at the start of a line counts; a match inside another line is passed over.
    if (at == 0 || meminfo[at - 1] == '\n') break;
    at += kKey.size();
  }
  std::size_t i = at + kKey.size();
  while (i < meminfo.size() && (meminfo[i] == ' ' || meminfo[i] == '\t')) ++i;
  std::uint64_t kib = 0;
  // from_chars skips no blanks itself, hence the loop above.
  auto [end, ec] = std::from_chars(meminfo.data() + i, meminfo.data() + meminfo.size(), kib);
  if (ec != std::errc() || end == meminfo.data() + i) return -1;
  // The figure is in KiB ("kB" in the file); beyond what 64 bits hold it is simply "a lot".
  constexpr std::uint64_t kMaxKib = std::numeric_limits<std::int64_t>::max() / 1024;
  // Compared before multiplying, so the product cannot overflow: 2048 KiB gives 2097152 bytes.
  return kib > kMaxKib ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(kib * 1024);
}

std::int32_t ClampToInt32(std::int64_t bytes) {
  // Negative counts become 0, and 3 GiB becomes 2147483647.
  if (bytes < 0) return 0;
  if (bytes > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(bytes);
}

namespace {

std::int64_t MeasureAvailableBytes() {
  int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char text[8192];
    std::size_t length = 0;
    // One read may return less than asked, so reading goes on until the end, an error or a full
    // buffer.
    while (length < sizeof text) {
      ssize_t got = ::read(fd, text + length, sizeof text - length);
      if (got <= 0) break;
      length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    std::int64_t bytes = MemAvailableBytes(std::string_view(text, length));
    if (bytes >= 0) return bytes;
  }
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  // sysconf answers -1 for a figure it cannot give.
  if (pages > 0 && page_size > 0) {
    std::int64_t max_pages = std::numeric_limits<std::int64_t>::max() / page_size;
    return pages > max_pages ? std::numeric_limits<std::int64_t>::max()
                             : static_cast<std::int64_t>(pages) * page_size;
  }
  // Nothing to measure with: count memory as ample rather than ask for a swap file.
  return std::numeric_limits<std::int64_t>::max();
}

}  // namespace

SystemMemoryInfo::SystemMemoryInfo() : free_(ClampToInt32(MeasureAvailableBytes())) {}

}  // namespace wrenbic
