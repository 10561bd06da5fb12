#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/heap_growth.h"
#include "platform/memory_info.h"
#include "platform/signal_cleanup.h"
#include "platform/standard_streams.h"
#include "run/conversion.h"
#include "run/thread_setting.h"

// Under AddressSanitizer the leak check at the end wants every block freed.
#if defined(__SANITIZE_ADDRESS__)
#define WRENBIC_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WRENBIC_LEAK_CHECKED 1
#endif
#endif

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of standard output.
  wrenbic::OpenMissingStandardStreams();
  // A kill, a hang-up or a closed pipe removes the run's temporary files and scratch file.
  wrenbic::InstallSignalCleanup();
  wrenbic::GrowHeapInLargeSteps();
  std::vector<std::string> args(argv + 1, argv + argc);
  // The list files are mapped: one cut short by another program during the run ends it with
  // a report instead of a crash.
  wrenbic::StopOnMappedFileFault("A list file was cut short while it was read - run stopped.\n",
                                 EIO);
  wrenbic::DiskFileSystem files;
  wrenbic::StdoutConsole console;
  wrenbic::SystemMemoryInfo memory;
  wrenbic::Platform platform{files, console, memory};
  if (const char* threads = std::getenv(wrenbic::kThreadsVariable)) {
    platform.threads_setting = threads;
  }
#if !defined(WRENBIC_LEAK_CHECKED)
  // The process ends with the run.
  platform.free_topics_at_end = false;
#endif
  int code = wrenbic::RunConversion(args, platform);
  console.Flush();
  return code;
}
