#include <string>
#include <vector>

// The C library is known once a standard header is in.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // By default each of the run's threads could get a memory pool of its own, which keeps
  // what it freed; eight are about one for each thread the run has (see
  // WorkerPool::kMostThreads), without the threads waiting for each other's pool, and keep
  // the peak no higher than two did.
  mallopt(M_ARENA_MAX, 8);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  wrenbic::DiskFileSystem files;
  wrenbic::StdoutConsole console;
  wrenbic::SystemMemoryInfo memory;
  wrenbic::Platform platform{files, console, memory};
  int code = wrenbic::RunConversion(args, platform);
  console.Flush();
  return code;
}
