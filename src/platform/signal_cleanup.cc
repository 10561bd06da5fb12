#include "platform/signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace wrenbic {

namespace {

// A signal handler can reach nothing but static memory, so the paths live here, in fixed
// slots: a slot is claimed (kFilling), its path written, then armed (kArmed); the handler
// only reads armed slots.
constexpr int kSlots = 8;
enum : int { kFree = 0, kFilling = 1, kArmed = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
Slot slots[kSlots];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Only what a signal handler may do: unlink(2), sigaction(2), sigprocmask(2), raise(3).
extern "C" void OnEndingSignal(int signal_number) {
  RemoveHeldFiles();
  // The default action then ends the process as the signal would have.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
}

}  // namespace

void RemoveHeldFiles() {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed) ::unlink(slot.path);
  }
}

int RemoveOnSignal(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kArmed, std::memory_order_release);
    return i;
  }
  return -1;
}

void KeepOnSignal(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].state.store(kFree, std::memory_order_release);
}

void InstallSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  // While one ending signal is handled, the others wait: the files are removed once.
  for (int signal_number : kCleanedSignals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : kCleanedSignals) {
    // A signal the program was started with ignored (nohup) stays ignored; an ignored SIGPIPE
    // makes a write to a closed pipe fail with EPIPE, which the run reports.
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace wrenbic
