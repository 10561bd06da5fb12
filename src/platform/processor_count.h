#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic {

// What the system tells about the processors this process may run on. Tests give any facts.
class ProcessorFacts {
 public:
  virtual ~ProcessorFacts() = default;
  // The process's CPU affinity mask, 64 processors a word: processor 64 * w + b is bit b of
  // word w. Empty when it cannot be read.
  virtual std::vector<std::uint64_t> AffinityMask() const = 0;
  // The processors of the machine, for when the mask tells nothing; 0 when unknown.
  virtual std::size_t MachineProcessors() const = 0;
  // The whole text of the file at `path`; nothing when it cannot be read.
  virtual std::optional<std::string> FileText(const std::string& path) const = 0;
};

// The facts of this process, read when asked.
class SystemProcessorFacts : public ProcessorFacts {
 public:
  std::vector<std::uint64_t> AffinityMask() const override;
  std::size_t MachineProcessors() const override;
  std::optional<std::string> FileText(const std::string& path) const override;
};

// The processors a cgroup v2 `cpu.max` text leaves ("150000 100000": a quota of processor
// time per period, both in microseconds): the quota over the period, rounded up. Nothing
// for "max" (no limit) and for any text not of that form.
std::optional<std::size_t> CpuMaxProcessors(std::string_view text);

// The processors that the cgroup v2 CPU limits of the process leave it: the fewest that the
// `cpu.max` of its own cgroup or of a cgroup above it (up to the root of the cgroup2 mount)
// allows. The cgroup is the `0::<path>` line of /proc/self/cgroup, the mount is found in
// /proc/self/mountinfo (else /sys/fs/cgroup is taken). Nothing when no limit is found there
// or anything of it cannot be read or makes no sense.
std::optional<std::size_t> CgroupProcessors(const ProcessorFacts& facts);

// The processors the process may use: those of its affinity mask (the machine's when the
// mask is empty or cannot be read), fewer under a cgroup CPU limit; at least 1.
std::size_t UsableProcessors(const ProcessorFacts& facts);

}  // namespace wrenbic
