// wrenbic-html: renders a help source written by wrenbic as a site and an HTML Help project,
// or as a docset for the offline documentation browsers.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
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

namespace {

// Standard output could not take the report: said on standard error, with the reason's
// number as the exit code, so that no failure is silent.
int ReportLost() {
  const int code = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "wrenbic-html: cannot write to standard output: %s\n", std::strerror(code));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of standard output or error.
  wrenbic::OpenMissingStandardStreams();
  // A file that outgrows the size limit (ulimit -f) fails its write with EFBIG, which is
  // reported, instead of killing the run without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  wrenbic::SiteOptions options;
  std::string error;
  if (!wrenbic::ParseSiteOptions(args, &options, &error)) {
    std::fprintf(stderr, "wrenbic-html: %s\n%s", error.c_str(), wrenbic::kSiteUsage);
    return wrenbic::kExitUsage;
  }
  if (options.help) {
    std::fputs(wrenbic::kSiteUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : ReportLost();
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
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "wrenbic-html: %s\n", failure.what());
    return wrenbic::kExitFailed;
  }
  errno = 0;
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : ReportLost();
}
