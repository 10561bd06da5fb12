// The site's folder on a real file system, where what the system does matters: links, name
// lengths, permissions, locks and processes.
#include "html/site_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "html/site_builder.h"
#include "platform/run_stop.h"
#include "support/help_source.h"

namespace wrenbic {
namespace {

namespace fs = std::filesystem;

class NoPrograms : public ProgramRunner {
 public:
  bool Find(std::string_view) override { return false; }
  bool Run(const std::vector<std::string>&, const std::string&, ChildResult*, int*) override {
    return false;
  }
};

class SiteFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/wrenbic-site-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root = name;
    std::ofstream(root + "/intwin.rtf", std::ios::binary) << testing::HelpSource(
        {{"START", "A list", "", {" one"}, {}}, {"2", "", "", {" two"}, {}}});
    mask = ::umask(022);
  }
  void TearDown() override {
    ::umask(mask);
    fs::remove_all(root);
  }

  // Runs wrenbic-html's work; gives the message of a run that stops, "" for one that ends.
  std::string Run(const std::string& output, const std::string& input = "") {
    SiteOptions options;
    options.input = input.empty() ? root + "/intwin.rtf" : input;
    options.output = output;
    try {
      BuildSite(options, tree, runner);
    } catch (const RunStop& stop) {
      code = stop.exit_code;
      return stop.message;
    }
    code = 0;
    return "";
  }
  // The names in the root but the help source, once removals in the background are done
  // (all temporary folders gone but those that stay).
  std::set<std::string> Left(const std::set<std::string>& staying = {}) {
    std::set<std::string> names;
    for (int i = 0; i < 500; ++i) {
      names.clear();
      for (const auto& entry : fs::directory_iterator(root)) {
        names.insert(entry.path().filename().string());
      }
      names.erase("intwin.rtf");
      bool temporary = false;
      for (const std::string& name : names) {
        temporary |= name.find(kTemporaryTag) != name.npos && !staying.count(name);
      }
      if (!temporary) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return names;
  }

  std::string root;
  mode_t mask = 0;
  DiskFolderTree tree;
  NoPrograms runner;
  int code = -1;
};

TEST_F(SiteFolderTest, ReplacesTheOldSiteAndLeavesNothingBeside) {
  ASSERT_EQ(Run(root + "/site"), "");
  struct stat st;
  ASSERT_EQ(::stat((root + "/site").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // private while written, then as the umask says
  std::ofstream(root + "/site/topics/99.html") << "from an older list";
  ASSERT_EQ(Run(root + "/site"), "");
  EXPECT_FALSE(fs::exists(root + "/site/topics/99.html"));
  EXPECT_TRUE(fs::exists(root + "/site/topics/2.html"));
  EXPECT_EQ(Left(), std::set<std::string>{"site"});
}

TEST_F(SiteFolderTest, RemovesTheFoldersOfKilledRuns) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = root + "/.site.wrenbic-html-" + std::to_string(child) + "-Ab12cd";
  const std::string live = root + "/.site.wrenbic-html-1-Ab12cd";  // init runs
  for (const std::string& folder : {dead, live}) {
    fs::create_directories(folder + "/topics");
    std::ofstream(folder + "/topics/1.html") << "a page";
  }
  ASSERT_EQ(Run(root + "/site"), "");
  const std::string live_name = fs::path(live).filename();
  EXPECT_EQ(Left({live_name}), (std::set<std::string>{"site", live_name}));
}

TEST_F(SiteFolderTest, TellsWhatTheOutputIsBeforeRendering) {
  fs::create_directory(root + "/target");
  fs::create_directory_symlink("target", root + "/link");
  EXPECT_EQ(Run(root + "/link"), "wrenbic-html: " + root +
                                     "/link is a symbolic link (to target), which is not "
                                     "followed; give the folder it leads to with -o, or remove "
                                     "the link");
  EXPECT_EQ(code, ELOOP);
  EXPECT_TRUE(fs::is_symlink(root + "/link"));
  EXPECT_TRUE(fs::is_empty(root + "/target"));
  EXPECT_EQ(Left(), (std::set<std::string>{"link", "target"}));
}

// A name as long as names go (255 bytes) is an output like any other.
TEST_F(SiteFolderTest, LongestNames) {
  const std::string output = root + "/" + std::string(255, 's');
  ASSERT_EQ(Run(output), "");
  EXPECT_TRUE(fs::exists(output + "/index.html"));
  ASSERT_EQ(Run(output), "");
  EXPECT_EQ(Left(), std::set<std::string>{std::string(255, 's')});
}

// A source that never ends is refused on its first bytes, not read until memory runs out.
TEST_F(SiteFolderTest, EndlessSourceFailsAtOnce) {
  EXPECT_EQ(Run(root + "/site", "/dev/zero"),
            "wrenbic-html: /dev/zero: byte 0: expected the header of a help source made by "
            "Wrenbic, found \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
            "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"...");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(Left(), std::set<std::string>{});
}

}  // namespace
}  // namespace wrenbic
