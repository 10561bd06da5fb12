#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wrenbic {

std::chrono::steady_clock::time_point StdoutConsole::SteadyNow() {
  return std::chrono::steady_clock::now();
}

StdoutConsole::StdoutConsole(Clock now)
    : now_(now),
      terminal_(::isatty(STDOUT_FILENO) == 1),
      // The first line end is due at once.
      last_flush_(now_() - kPushInterval) {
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
  // A line end is due when the last push is long enough ago.
  if (text.find_first_of("\r\n") != std::string_view::npos &&
      now_() - last_flush_ >= kPushInterval) {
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
  if (terminal_) last_flush_ = now_();
  if (failed_) errno = error_;
  return !failed_;
}

}  // namespace wrenbic
