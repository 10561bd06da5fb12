/*
 * Runs one conversion with a console and memory figures made fresh for that run, and gathers the
 * exit code, the console text and, for files in memory, the two outputs.
 */
#include "support/conversion_run.h"

#include "platform/console.h"
#include "platform/memory_info.h"
#include "run/conversion.h"

namespace wrenbic::testing {

ConversionOutput Convert(FileSystem& files, const ConversionSettings& settings) {
  StringConsole console;
  FixedMemoryInfo memory(settings.free_bytes);
  Platform platform{files, console, memory};
  platform.threads_setting = settings.threads_setting;
  ConversionOutput out;
  out.code = RunConversion(settings.args, platform);
  out.console = console.text();
  return out;
}

ConversionOutput Convert(MemoryFileSystem& files, const ConversionSettings& settings) {
  // The cast picks the FileSystem overload; without it this function would call itself without
  // end.
  ConversionOutput out = Convert(static_cast<FileSystem&>(files), settings);
  if (files.Exists("intwin.rtf")) out.document = files.Contents("intwin.rtf");
  if (files.Exists("incomplt.log")) out.log = files.Contents("incomplt.log");
  return out;
}

}  // namespace wrenbic::testing
