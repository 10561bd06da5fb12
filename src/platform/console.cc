#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wrenbic {

namespace {

// On a terminal a progress line (ended by CR) is pushed out only when this much time passed
// since the last flush: a run prints thousands of them, one per topic, and the eye needs no
// more than a few a second.
constexpr std::chrono::milliseconds kProgressInterval(50);

}  // namespace

StdoutConsole::StdoutConsole()
    : terminal_(::isatty(STDOUT_FILENO) == 1), last_flush_(std::chrono::steady_clock::now()) {
  buffer_.reserve(kBufferSize);
}

StdoutConsole::~StdoutConsole() { Flush(); }

void StdoutConsole::Write(std::string_view text) {
  // After a failed write the output is gone for good; further text is dropped.
  if (failed_) return;
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) {
    Flush();
    return;
  }
  if (!terminal_ || text.empty()) return;
  if (std::memchr(text.data(), '\n', text.size()) != nullptr) {
    Flush();
  } else if (std::memchr(text.data(), '\r', text.size()) != nullptr &&
             std::chrono::steady_clock::now() - last_flush_ >= kProgressInterval) {
    Flush();
  }
}

bool StdoutConsole::Flush() {
  if (failed_) {
    errno = error_;
    return false;
  }
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    ssize_t put = ::write(STDOUT_FILENO, data, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_ = errno;
      break;
    }
    data += put;
    left -= static_cast<std::size_t>(put);
  }
  buffer_.clear();
  if (terminal_) last_flush_ = std::chrono::steady_clock::now();
  if (failed_) errno = error_;
  return !failed_;
}

}  // namespace wrenbic
