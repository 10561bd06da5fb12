#pragma once

#include <string>
#include <vector>

namespace wrenbic {

// What the command line asks for: wrenbic-html [-o DIR] [--chm | --docset] [FILE].
struct SiteOptions {
  std::string input = "intwin.rtf";
  std::string output = "intwin-html";  // "intwin.docset" for --docset without -o
  bool chm = false;
  bool docset = false;  // a docset for the offline documentation browsers instead of the site
  bool help = false;    // -h or --help: print the usage text and do nothing else
};

inline constexpr int kExitUsage = 64;  // a command line that asks for nothing it can do
// The input is no help source, chmcmd failed, or the docset's index could not be made.
inline constexpr int kExitFailed = 1;

// The usage text, lines ending with LF.
extern const char kSiteUsage[];

// Reads the arguments (without the program's name); false with *error set (one line) when
// they ask for something unknown or are incomplete.
bool ParseSiteOptions(const std::vector<std::string>& args, SiteOptions* options,
                      std::string* error);

}  // namespace wrenbic
