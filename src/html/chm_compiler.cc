#include "html/chm_compiler.h"

#include <cstring>
#include <vector>

namespace wrenbic {

namespace {

// The first line of the compiler's output that reports an error, or an empty text.
std::string FirstError(std::string_view output) {
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find("Error") != std::string_view::npos ||
        line.find("unhandled exception") != std::string_view::npos) {
      return std::string(line);
    }
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return "";
}

}  // namespace

bool CompileChm(ProgramRunner& runner, FolderTree& tree, const std::string& folder,
                std::string* failure) {
  const std::string chm = folder + "/intwin.chm";
  int error = 0;
  tree.RemoveFile(chm, &error);  // none may be left from before
  ChildResult result;
  // Every file of the site is listed in the project, so the compiler need not look through
  // the pages for more (which takes it a while on a release).
  const std::vector<std::string> argv = {std::string(kChmCompiler), "--no-html-scan", "intwin.hhp"};
  if (!runner.Run(argv, folder, &result, &error)) {
    *failure = std::string(kChmCompiler) + " could not be started: " + std::strerror(error);
    return false;
  }
  std::string reason = FirstError(result.output);
  if (reason.empty() && result.exit_code != 0) {
    reason = "it ended with status " + std::to_string(result.exit_code);
  }
  std::string contents;
  if (reason.empty() && (!tree.ReadFile(chm, &contents, &error) || contents.empty())) {
    reason = "it wrote no intwin.chm, or an empty one";
  }
  if (reason.empty()) return true;
  tree.RemoveFile(chm, &error);
  *failure = std::string(kChmCompiler) + " failed: " + reason;
  return false;
}

}  // namespace wrenbic
