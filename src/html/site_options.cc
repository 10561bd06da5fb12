/*
 * Turns the command line into a SiteOptions in one pass from left to right, then settles what
 * depends on several options together. Fields are set as arguments are read, so *options may be
 * partly changed when the result is false.
 */
#include "html/site_options.h"

namespace wrenbic {

const char kSiteUsage[] =
    "Usage: wrenbic-html [-o DIR] [--chm | --docset] [FILE]\n"
    "Renders FILE (default intwin.rtf), a help source written by wrenbic, as a site in\n"
    "DIR (default intwin-html): index.html, keywords.html and one page per topic in\n"
    "topics/, with the HTML Help project intwin.hhp over the same pages.\n"
    "  -o DIR   the folder to write; a site written there before is replaced\n"
    "  --chm    also compile DIR/intwin.chm with chmcmd (Debian package fp-utils)\n"
    "  --docset write a docset for Zeal and Dash instead, DIR default intwin.docset\n"
    "  -h       print this text\n";

bool ParseSiteOptions(const std::vector<std::string>& args, SiteOptions* options,
                      std::string* error) {
  bool input_given = false;
  bool output_given = false;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_end && (arg == "-h" || arg == "--help")) {
      // Reading goes on, so a bad argument after -h still fails.
      options->help = true;
    } else if (!options_end && arg == "--chm") {
      options->chm = true;
    } else if (!options_end && arg == "--docset") {
      options->docset = true;
    } else if (!options_end && (arg == "-o" || arg == "--output")) {
      // The next argument is taken whatever it looks like: "-o --chm" names the folder "--chm".
      if (i + 1 == args.size() || args[i + 1].empty()) {
        *error = arg + " needs a folder";
        return false;
      }
      options->output = args[++i];
      output_given = true;
    } else if (!options_end && arg.starts_with("--output=") && arg.size() > 9) {
      // 9 is the length of "--output="; with nothing after it, the argument ends up as an unknown
      // option.
      options->output = arg.substr(9);
      output_given = true;
    } else if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (input_given || arg.empty()) {
      *error = arg.empty() ? "an empty file name" : "more than one file: " + arg;
      return false;
    } else {
      // A lone "-" also gets here, as does "-x" after "--".
      options->input = arg;
      input_given = true;
    }
  }
  if (options->chm && options->docset) {
    *error = "--chm and --docset: one at a time";
    return false;
  }
  // Waits for the loop's end so that -o counts on either side of --docset.
  if (options->docset && !output_given) options->output = "intwin.docset";
  return true;
}

}  // namespace wrenbic
