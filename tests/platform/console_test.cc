/*
 * Puts a pipe, a full device or a pseudo terminal in place of standard output and checks when the
 * console's bytes really arrive there. In each test the redirect is declared before the console,
 * so the console is destroyed first and its last flush still goes to the test's target. What
 * arrived is mostly gathered in strings and compared after standard output is back.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace wrenbic {
namespace {

// Points standard output at another file while a test runs, and back afterwards.
class StdoutRedirect {
 public:
  explicit StdoutRedirect(int fd) {
    // Text still held by stdio belongs to the old target; without this flush it would come out in
    // the test's pipe or terminal.
    std::fflush(stdout);
    // dup2 closes the old descriptor 1, so a duplicate has to keep the real output open until the
    // destructor puts it back.
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StdoutRedirect() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// Reads until end of file or an error. The callers' write end is still open, so there is no end of
// file: the pipe must be nonblocking, or the last read would hang.
std::string Drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// Reads up to n bytes, waiting at most two seconds for them: a terminal passes written bytes
// on a moment later.
std::string ReadArriving(int fd, std::size_t n) {
  std::string out;
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    char buf[256];
    // Never asks for more than is still missing, so bytes beyond n stay in the terminal for the
    // next read.
    ssize_t got = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (got <= 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  return out;
}

TEST(StdoutConsole, IntoAPipeOutputWaitsForFlush) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK), 0);
  std::string seen_before_flush;
  std::string seen_after_flush;
  {
    StdoutRedirect redirect(pipe_fds[1]);
    StdoutConsole console;
    EXPECT_FALSE(console.IsTerminal());
    console.Line("swap file size - 1024");
    console.Progress("214202D mem - 4000000");
    // Taken before Flush, to tell text that waited in the console from text that was already
    // written.
    seen_before_flush = Drain(pipe_fds[0]);
    EXPECT_TRUE(console.Flush());
    seen_after_flush = Drain(pipe_fds[0]);
    console.Write("tail");
  }  // the destructor flushes the rest
  std::string tail = Drain(pipe_fds[0]);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  // The results are compared here, with the redirect gone, so that a failure message reaches the
  // real output and not the pipe.
  EXPECT_EQ(seen_before_flush, "");
  EXPECT_EQ(seen_after_flush, "swap file size - 1024\n214202D mem - 4000000\r");
  EXPECT_EQ(tail, "tail");
}

TEST(StdoutConsole, FullBufferIsWrittenWithoutFlush) {
  int pipe_fds[2];
  // The pipe is then enlarged to 1 MiB, because nobody reads it while Write runs on this same
  // thread, and a full nonblocking pipe would refuse the rest.
  ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK), 0);
  ::fcntl(pipe_fds[1], F_SETPIPE_SZ, 1 << 20);
  std::string seen;
  {
    StdoutRedirect redirect(pipe_fds[1]);
    StdoutConsole console;
    console.Write(std::string(StdoutConsole::kBufferSize, 'x'));
    // Drained before Flush, so the count below covers only what filling the buffer pushed out by
    // itself.
    seen = Drain(pipe_fds[0]);
    EXPECT_TRUE(console.Flush());
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  EXPECT_EQ(seen.size(), StdoutConsole::kBufferSize);
}

TEST(StdoutConsole, FailedWriteIsReportedAndKept) {
  // Each write to this device fails with ENOSPC, which stands in for a full disk.
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  {
    StdoutRedirect redirect(full);
    StdoutConsole console;
    console.Line("1 topics processed.");
    EXPECT_FALSE(console.Flush());
    EXPECT_EQ(console.error(), ENOSPC);
    console.Line("more");
    // Cleared so that the ENOSPC expected below must have been set by the second Flush and can't
    // be left from the first.
    errno = 0;
    EXPECT_FALSE(console.Flush());  // output was lost: it stays a failure
    EXPECT_EQ(errno, ENOSPC);
  }
  ::close(full);
}

TEST(StdoutConsole, OnATerminalLinesShowAtOnceAndProgressWhenDue) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo terminal here";
  }
  // The console writes to the slave side and the test reads from the master side. O_NOCTTY keeps
  // the terminal from becoming the controlling one of the test process.
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios raw;
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);  // no LF to CR LF translation
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string after_line;
  std::string after_due_progress;
  {
    StdoutRedirect redirect(slave);
    StdoutConsole console;
    EXPECT_TRUE(console.IsTerminal());
    console.Line("processing ports.lst");
    // 21 is the 20 characters of the text and its line feed; the progress text below is 19 and a
    // carriage return.
    after_line = ReadArriving(master, 21);
    // Real time is used here, so the sleep goes well past the 50 ms between pushes.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    console.Progress("P0080 mem - 4000000");
    after_due_progress = ReadArriving(master, 20);
  }
  ::close(slave);
  ::close(master);
  EXPECT_EQ(after_line, "processing ports.lst\n");
  EXPECT_EQ(after_due_progress, "P0080 mem - 4000000\r");
}

// What arrives within `wait`: used to show that nothing was pushed.
std::string ReadWithin(int fd, std::chrono::milliseconds wait) {
  std::string out;
  pollfd p{fd, POLLIN, 0};
  // The wait starts anew after each piece that arrives, so it limits the silence and not the whole
  // time.
  while (::poll(&p, 1, static_cast<int>(wait.count())) > 0) {
    char buf[256];
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got <= 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  return out;
}

// The console takes its clock as a plain function, which can't carry state, so the time is kept in
// a variable outside it.
std::chrono::steady_clock::time_point fake_now;
std::chrono::steady_clock::time_point FakeNow() { return fake_now; }

TEST(StdoutConsole, OnATerminalLineEndsArePushedAtMostEveryFiftyMilliseconds) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo terminal here";
  }
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios raw;
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  using std::chrono::milliseconds;
  std::string first, held, due, at_flush;
  {
    StdoutRedirect redirect(slave);
    // Set before the console is made, so that it can't see a time left from before this test.
    fake_now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    StdoutConsole console(&FakeNow);
    console.Line("processing ports.lst");  // the first line end is due at once
    first = ReadArriving(master, 21);
    fake_now += milliseconds(49);
    console.Line("error 3");
    console.Progress("P0080 mem - 4000000");
    // Real time passes here while the fake clock stands still at 49 ms, so a push would mean that
    // the limit is not respected.
    held = ReadWithin(master, milliseconds(100));
    fake_now += milliseconds(1);
    console.Line("error 3");  // 50 ms after the last push: everything held goes out
    // 36 bytes: "error 3" with its line feed is 8, the progress text is 20, and the second error
    // line is 8 again.
    due = ReadArriving(master, 36);
    console.Write("no line end");
    fake_now += milliseconds(500);
    console.Write(" yet");  // text without a line end waits, however late
    EXPECT_EQ(ReadWithin(master, milliseconds(100)), "");
    console.Progress("P0081 mem - 4000000");
    console.Flush();
    // 15 is "no line end" and " yet" together, 11 and 4; the progress text adds 20.
    at_flush = ReadArriving(master, 15 + 20);
  }
  ::close(slave);
  ::close(master);
  EXPECT_EQ(first, "processing ports.lst\n");
  EXPECT_EQ(held, "");
  EXPECT_EQ(due, "error 3\nP0080 mem - 4000000\rerror 3\n");
  EXPECT_EQ(at_flush, "no line end yetP0081 mem - 4000000\r");
}

}  // namespace
}  // namespace wrenbic
