// wrenbic-html: renders a help source written by wrenbic as a site and an HTML Help project,
// or as a docset for the offline documentation browsers.
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "html/docset_writer.h"
#include "html/site_builder.h"
#include "html/site_options.h"
#include "platform/child_process.h"
#include "platform/folder_tree.h"
#include "platform/run_stop.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of standard output or error.
  wrenbic::OpenMissingStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  wrenbic::SiteOptions options;
  std::string error;
  if (!wrenbic::ParseSiteOptions(args, &options, &error)) {
    std::fprintf(stderr, "wrenbic-html: %s\n%s", error.c_str(), wrenbic::kSiteUsage);
    return wrenbic::kExitUsage;
  }
  if (options.help) {
    std::fputs(wrenbic::kSiteUsage, stdout);
    return 0;
  }
  wrenbic::DiskFolderTree tree;
  wrenbic::SystemProgramRunner runner;
  try {
    const wrenbic::SiteReport report = options.docset ? wrenbic::BuildDocset(options, tree)
                                                      : wrenbic::BuildSite(options, tree, runner);
    for (const std::string& warning : report.warnings)
      std::fprintf(stderr, "%s\n", warning.c_str());
    for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
  } catch (const wrenbic::RunStop& stop) {
    // Every fatal error of the run ends here: its message, and its number as the exit code.
    std::fprintf(stderr, "%s\n", stop.message.c_str());
    return stop.exit_code;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "wrenbic-html: out of memory\n");
    return ENOMEM;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
