#include "platform/processor_count.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <thread>

namespace wrenbic {

namespace {

// The system's files are small; a longer one is not what it should be.
constexpr std::size_t kMostFileBytes = 1 << 20;

// A decimal count of digits only; nothing when empty, of other characters or too large.
std::optional<std::uint64_t> ParseCount(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;  // 19 digits always fit
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The parts of a text between each `separator`.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// A path of /proc/self/mountinfo, where a space, tab, line end or backslash is written as a
// backslash and three octal digits.
std::string Unescape(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

// The path of the process's cgroup in the v2 hierarchy: the `0::<path>` line.
std::optional<std::string_view> OwnCgroup(std::string_view proc_self_cgroup) {
  for (std::string_view line : Split(proc_self_cgroup, '\n')) {
    if (!line.starts_with("0::")) continue;
    line.remove_prefix(3);
    if (!line.starts_with('/')) return std::nullopt;
    return line;
  }
  return std::nullopt;
}

// Where a cgroup2 file system is mounted and which cgroup is its root.
struct Cgroup2Mount {
  std::string root;         // the cgroup at the mount point, "/" for the whole hierarchy
  std::string mount_point;  // the folder of that cgroup
};

// The cgroup2 mounts of a /proc/self/mountinfo text. Each line reads "id parent dev root
// mount-point options [optional fields] - type source super-options".
std::vector<Cgroup2Mount> Cgroup2Mounts(std::string_view mountinfo) {
  std::vector<Cgroup2Mount> mounts;
  for (std::string_view line : Split(mountinfo, '\n')) {
    std::vector<std::string_view> f = Split(line, ' ');
    auto dash = std::find(f.begin() + std::min<std::ptrdiff_t>(6, std::ssize(f)), f.end(), "-");
    if (dash == f.end() || dash + 1 == f.end() || dash[1] != "cgroup2") continue;
    mounts.push_back({Unescape(f[3]), Unescape(f[4])});
  }
  return mounts;
}

// The part of `path` below the cgroup `root` ("" for the root itself); nothing when the
// path does not lie below it.
std::optional<std::string_view> Below(std::string_view path, std::string_view root) {
  if (root == "/") return path;
  if (!path.starts_with(root)) return std::nullopt;
  std::string_view rest = path.substr(root.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  return rest;
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::vector<std::uint64_t> SystemProcessorFacts::AffinityMask() const {
  // The mask's size is unknown: a set too small for it is refused with EINVAL.
  for (std::size_t count = 1024; count <= (std::size_t{1} << 20); count *= 2) {
    cpu_set_t* set = CPU_ALLOC(count);
    if (set == nullptr) return {};
    const std::size_t size = CPU_ALLOC_SIZE(count);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      std::vector<std::uint64_t> words((count + 63) / 64);
      for (std::size_t i = 0; i < count; ++i) {
        if (CPU_ISSET_S(i, size, set)) words[i / 64] |= std::uint64_t{1} << (i % 64);
      }
      CPU_FREE(set);
      while (!words.empty() && words.back() == 0) words.pop_back();
      return words;
    }
    const int error = errno;
    CPU_FREE(set);
    if (error != EINVAL) return {};
  }
  return {};
}

std::size_t SystemProcessorFacts::MachineProcessors() const {
  return std::thread::hardware_concurrency();
}

std::optional<std::string> SystemProcessorFacts::FileText(const std::string& path) const {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() + static_cast<std::size_t>(n) > kMostFileBytes) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

std::optional<std::size_t> CpuMaxProcessors(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::vector<std::string_view> f = Split(text, ' ');
  if (f.size() != 2 || f[0] == "max") return std::nullopt;
  const std::optional<std::uint64_t> quota = ParseCount(f[0]);
  const std::optional<std::uint64_t> period = ParseCount(f[1]);
  if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
  return static_cast<std::size_t>(*quota / *period + (*quota % *period != 0 ? 1 : 0));
}

std::optional<std::size_t> CgroupProcessors(const ProcessorFacts& facts) {
  const std::optional<std::string> cgroups = facts.FileText("/proc/self/cgroup");
  if (!cgroups) return std::nullopt;
  const std::optional<std::string_view> own = OwnCgroup(*cgroups);
  if (!own) return std::nullopt;

  std::vector<Cgroup2Mount> mounts;
  if (const std::optional<std::string> mountinfo = facts.FileText("/proc/self/mountinfo")) {
    mounts = Cgroup2Mounts(*mountinfo);
  } else {
    mounts.push_back({"/", "/sys/fs/cgroup"});
  }
  for (const Cgroup2Mount& mount : mounts) {
    const std::optional<std::string_view> below = Below(*own, mount.root);
    if (!below) continue;
    // The mount point's cgroup, then each one on the way down to the process's own.
    std::vector<std::string> folders{mount.mount_point};
    for (std::string_view part : Split(*below, '/')) {
      if (part.empty() || part == ".") continue;
      if (part == "..") return std::nullopt;  // a cgroup outside the mount's view
      folders.push_back(Join(folders.back(), part));
    }
    std::optional<std::size_t> fewest;
    for (const std::string& folder : folders) {
      const std::optional<std::string> cpu_max = facts.FileText(Join(folder, "cpu.max"));
      if (!cpu_max) continue;
      if (std::optional<std::size_t> n = CpuMaxProcessors(*cpu_max)) {
        fewest = std::min(fewest.value_or(*n), *n);
      }
    }
    return fewest;
  }
  return std::nullopt;
}

std::size_t UsableProcessors(const ProcessorFacts& facts) {
  std::size_t processors = 0;
  for (std::uint64_t word : facts.AffinityMask()) {
    processors += static_cast<std::size_t>(std::popcount(word));
  }
  if (processors == 0) processors = facts.MachineProcessors();
  if (const std::optional<std::size_t> limit = CgroupProcessors(facts)) {
    processors = processors == 0 ? *limit : std::min(processors, *limit);
  }
  return std::max<std::size_t>(processors, 1);
}

}  // namespace wrenbic
