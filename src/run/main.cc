#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  wrenbic::DiskFileSystem files;
  wrenbic::StdoutConsole console;
  wrenbic::SystemMemoryInfo memory;
  wrenbic::Platform platform{files, console, memory};
  int code = wrenbic::RunConversion(args, platform);
  console.Flush();
  return code;
}
