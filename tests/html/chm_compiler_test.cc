#include "html/chm_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_folder_tree.h"

namespace wrenbic {
namespace {

// Gives the output and status it is told to and leaves the .chm it is told to (none when
// `chm` is null).
class CannedCompiler : public ProgramRunner {
 public:
  CannedCompiler(MemoryFolderTree& tree, std::string output, int status, const char* chm)
      : tree_(tree), output_(std::move(output)), status_(status), chm_(chm) {}
  bool Find(std::string_view) override { return true; }
  bool Run(const std::vector<std::string>& argv, const std::string& folder, ChildResult* result,
           int*) override {
    EXPECT_EQ(argv, (std::vector<std::string>{"chmcmd", "--no-html-scan", "intwin.hhp"}));
    EXPECT_EQ(folder, "site");
    if (chm_ != nullptr) tree_.files["site/intwin.chm"] = chm_;
    result->output = output_;
    result->exit_code = status_;
    return true;
  }

 private:
  MemoryFolderTree& tree_;
  std::string output_;
  int status_;
  const char* chm_;
};

TEST(ChmCompilerTest, ReadsTheCompilersOutput) {
  // What chmcmd 3.2.2 does: it ends with 0 after errors it reports, and with 217 and an
  // empty file after a page it cannot open.
  struct Case {
    std::string output;
    int status;
    const char* chm;
    std::string failure;  // empty: it worked
  };
  const std::vector<Case> cases = {
      {"Note: Index items:2\nWriting CHM intwin.chm\n", 0, "ITSF", ""},
      {"Error: Can't find TOC file /x/intwin.hhc\nWriting CHM intwin.chm\n", 0, "ITSF",
       "Error: Can't find TOC file /x/intwin.hhc"},
      {"Writing CHM intwin.chm\r\nError: Anchor topics/2.html#x undefined\r\n", 0, "ITSF",
       "Error: Anchor topics/2.html#x undefined"},
      {"Warning: File topics/9.html does not exist\nAn unhandled exception occurred at $0416AC9:\n"
       "EFOpenError: Unable to open file \"topics/9.html\"\n",
       217, "", "An unhandled exception occurred"},
      {"Writing CHM intwin.chm\n", 3, "ITSF", "status 3"},
      {"Writing CHM intwin.chm\n", 0, nullptr, "no intwin.chm"},
      {"Writing CHM intwin.chm\n", 0, "", "an empty one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    MemoryFolderTree tree;
    tree.folders.insert("site");
    tree.files["site/intwin.chm"] = "from an earlier run";
    CannedCompiler compiler(tree, c.output, c.status, c.chm);
    std::string failure;
    const bool ok = CompileChm(compiler, tree, "site", &failure);
    EXPECT_EQ(ok, c.failure.empty());
    if (ok) {
      EXPECT_EQ(tree.files.at("site/intwin.chm"), c.chm);
    } else {
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
      EXPECT_EQ(failure.find('\n'), std::string::npos);
      EXPECT_FALSE(tree.files.count("site/intwin.chm"));  // removed
    }
  }
}

}  // namespace
}  // namespace wrenbic
