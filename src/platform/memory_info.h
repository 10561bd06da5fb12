#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wrenbic {

// The platform's memory figures and its (absent) memory manager. This platform has no DOS
// memory manager: free memory is measured from the system, clamped to a signed 32-bit count,
// and the swap-file requests do nothing.
class MemoryInfo {
 public:
  virtual ~MemoryInfo() = default;
  // Free memory in bytes, at most INT32_MAX.
  virtual std::int32_t FreeBytes() = 0;
  // The largest block the program could still allocate, for the progress line. Called once
  // per topic, so it must be cheap.
  virtual std::int32_t LargestBlock() = 0;
  // Asks for a disk swap file of `size` bytes; the answer is not examined by the run.
  virtual void OpenSwapFile(const std::string& name, std::int32_t size) = 0;
  // Closes the swap file; `mode` 1 asks for its deletion.
  virtual void CloseSwapFile(int mode) = 0;
};

// The "MemAvailable:" figure of a /proc/meminfo text in bytes, or -1 when it has none.
std::int64_t MemAvailableBytes(std::string_view meminfo);
// A byte count cut to the range 0 .. INT32_MAX of the run's signed 32-bit figures.
std::int32_t ClampToInt32(std::int64_t bytes);

// Reads the system's available memory once and keeps serving that figure.
class SystemMemoryInfo : public MemoryInfo {
 public:
  SystemMemoryInfo();
  std::int32_t FreeBytes() override { return free_; }
  std::int32_t LargestBlock() override { return free_; }
  void OpenSwapFile(const std::string&, std::int32_t) override {}
  void CloseSwapFile(int) override {}

 private:
  std::int32_t free_;
};

// Fixed figures, for tests and for work done apart from the run; records the swap-file
// requests instead of making them.
class FixedMemoryInfo : public MemoryInfo {
 public:
  explicit FixedMemoryInfo(std::int32_t free_bytes, std::int32_t largest_block = 4000000)
      : free_(free_bytes), largest_(largest_block) {}
  std::int32_t FreeBytes() override { return free_; }
  std::int32_t LargestBlock() override { return largest_; }
  void OpenSwapFile(const std::string& name, std::int32_t size) override {
    swap_name = name;
    swap_size = size;
  }
  void CloseSwapFile(int mode) override { close_mode = mode; }

  std::string swap_name;
  std::int32_t swap_size = 0;
  int close_mode = 0;

 private:
  std::int32_t free_;
  std::int32_t largest_;
};

}  // namespace wrenbic
