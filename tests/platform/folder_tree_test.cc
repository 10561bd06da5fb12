/*
 * Runs DiskFolderTree against real files, links, modes, locks and processes, expecting both the
 * returned value and the errno code that comes with a failure. The fixture gives a test its own
 * folder under /tmp, and the steps inside a test build on what earlier steps left on disk. Results
 * are cross-checked with plain streams and POSIX calls, so a wrong write is not hidden by an
 * equally wrong read. Locks and detached removal are tested through hold objects, whose ownership
 * decides when a folder is free.
 */
#include "platform/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace wrenbic {
namespace {

class DiskFolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/wrenbic-tree-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root = name;
  }
  // remove_all unlinks symbolic links without following them, so links left by a test do not lead
  // it elsewhere.
  void TearDown() override { std::filesystem::remove_all(root); }

  // Goes round the tree under test. A file that cannot be opened reads as an empty string, so a
  // lost file shows up as a mismatch with its expected text.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string root;
  DiskFolderTree tree;
  int error = 0;
};

TEST_F(DiskFolderTreeTest, FilesAndFolders) {
  ASSERT_TRUE(tree.MakeFolder(root + "/a", &error));
  EXPECT_FALSE(tree.MakeFolder(root + "/a", &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_TRUE(tree.IsEmptyFolder(root + "/a"));
  ASSERT_TRUE(tree.WriteFile(root + "/a/f", std::string(100000, 'x'), &error));
  std::string contents;
  ASSERT_TRUE(tree.ReadFile(root + "/a/f", &contents, &error));
  EXPECT_EQ(contents, std::string(100000, 'x'));
  EXPECT_FALSE(tree.IsEmptyFolder(root + "/a"));
  EXPECT_TRUE(tree.Holds(root + "/a", "f"));
  EXPECT_EQ(tree.KindOf(root + "/a"), FolderTree::Kind::kFolder);
  EXPECT_EQ(tree.KindOf(root + "/a/f"), FolderTree::Kind::kFile);
  EXPECT_EQ(tree.KindOf(root + "/none"), FolderTree::Kind::kMissing);
  EXPECT_TRUE(tree.IsOwn(root + "/a"));
  std::vector<std::string> names;
  ASSERT_TRUE(tree.List(root + "/a", &names, &error));
  EXPECT_EQ(names, std::vector<std::string>{"f"});
  // POSIX lets a folder be opened for reading, so success at open alone would not prove there is a
  // file; EISDIR must come out in either case.
  EXPECT_FALSE(tree.ReadFile(root + "/a", &contents, &error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(tree.WriteFile(root + "/none/f", "x", &error));
  EXPECT_EQ(error, ENOENT);
  ASSERT_TRUE(tree.RemoveFile(root + "/a/f", &error));
  EXPECT_FALSE(tree.RemoveFile(root + "/a/f", &error));
  EXPECT_EQ(error, ENOENT);
}

// A file is only ever created: neither a file there before nor a link planted under its
// name (to a file or to nothing) is opened or followed.
TEST_F(DiskFolderTreeTest, WritesNeverOpenWhatIsThere) {
  ASSERT_TRUE(tree.WriteFile(root + "/victim", "precious", &error));
  ASSERT_EQ(::symlink((root + "/victim").c_str(), (root + "/link").c_str()), 0);
  // The target does not exist: a create that followed this link would make "/made", which is
  // looked for after the loop.
  ASSERT_EQ(::symlink((root + "/made").c_str(), (root + "/dangling").c_str()), 0);
  for (const std::string name : {"victim", "link", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(tree.WriteFile(root + "/" + name, "overwritten", &error));
    EXPECT_EQ(error, EEXIST);
  }
  EXPECT_EQ(Read(root + "/victim"), "precious");
  EXPECT_EQ(tree.KindOf(root + "/made"), FolderTree::Kind::kMissing);
  EXPECT_EQ(tree.KindOf(root + "/link"), FolderTree::Kind::kLink);
  EXPECT_EQ(tree.LinkTarget(root + "/link"), root + "/victim");
}

TEST_F(DiskFolderTreeTest, PrivateFoldersGetTheUsualModeAtTheEnd) {
  // The mask takes its bits from 0777, leaving the 0750 expected at the end; 0700 has none of
  // those bits and is unaffected. It applies to the whole process, so the former value is kept to
  // be put back.
  const mode_t mask = ::umask(027);
  std::string first, second;
  ASSERT_TRUE(tree.MakePrivateFolder(root + "/.site.tmp-", &first, &error));
  ASSERT_TRUE(tree.MakePrivateFolder(root + "/.site.tmp-", &second, &error));
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.starts_with(root + "/.site.tmp-"));
  EXPECT_EQ(first.size(), (root + "/.site.tmp-").size() + 6);
  struct stat st;
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(tree.SetUsualMode(first, &error));
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  ::umask(mask);
}

TEST_F(DiskFolderTreeTest, RenameExchangeAndRemoveTree) {
  ASSERT_TRUE(tree.MakeFolder(root + "/old", &error));
  ASSERT_TRUE(tree.WriteFile(root + "/old/page", "old", &error));
  ASSERT_TRUE(tree.MakeFolder(root + "/new", &error));
  ASSERT_TRUE(tree.WriteFile(root + "/new/page", "new", &error));
  // Rename never replaces.
  EXPECT_FALSE(tree.Rename(root + "/new", root + "/old", &error));
  // POSIX allows rename onto a folder with contents to fail with ENOTEMPTY as well; callers get
  // EEXIST here.
  EXPECT_EQ(error, EEXIST);
  ASSERT_TRUE(tree.Exchange(root + "/new", root + "/old", &error)) << error;
  EXPECT_EQ(Read(root + "/old/page"), "new");
  EXPECT_EQ(Read(root + "/new/page"), "old");
  // Links in a tree are removed, not followed.
  ASSERT_TRUE(tree.MakeFolder(root + "/outside", &error));
  ASSERT_TRUE(tree.WriteFile(root + "/outside/keep", "keep", &error));
  // After the exchange "/new" holds the old page, and the tree to remove is built on top of that.
  ASSERT_TRUE(tree.MakeFolder(root + "/new/deeper", &error));
  ASSERT_TRUE(tree.WriteFile(root + "/new/deeper/x", "x", &error));
  // One link sits a level down and points to a folder, the next sits at the top and points to a
  // file. Following the first would empty "/outside", and "keep" would then read as "".
  ASSERT_EQ(::symlink((root + "/outside").c_str(), (root + "/new/deeper/to-folder").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/outside/keep").c_str(), (root + "/new/to-file").c_str()), 0);
  ASSERT_TRUE(tree.RemoveTree(root + "/new", &error));
  EXPECT_EQ(tree.KindOf(root + "/new"), FolderTree::Kind::kMissing);
  EXPECT_EQ(Read(root + "/outside/keep"), "keep");
  EXPECT_TRUE(tree.RemoveTree(root + "/new", &error));  // nothing there: no error
  // A link given itself is removed as a link.
  ASSERT_EQ(::symlink((root + "/outside").c_str(), (root + "/link").c_str()), 0);
  ASSERT_TRUE(tree.RemoveTree(root + "/link", &error));
  EXPECT_EQ(Read(root + "/outside/keep"), "keep");
  ASSERT_TRUE(tree.Rename(root + "/old", root + "/site", &error));
  EXPECT_EQ(tree.KindOf(root + "/site"), FolderTree::Kind::kFolder);
}

// The start of a file is checked before the rest is read, and what has no size to go by is
// read up to the cap.
TEST_F(DiskFolderTreeTest, BoundedReads) {
  ASSERT_TRUE(tree.WriteFile(root + "/big", std::string(3 << 20, 'b'), &error));
  ASSERT_TRUE(tree.WriteFile(root + "/short", "bb", &error));
  struct Case {
    std::string path;
    char wanted;  // the byte the check wants the start made of
    std::size_t cap;
    int error;  // 0: read whole
    std::size_t size;
  };
  // The third and fourth cases share a 3 MiB file and a 1 MiB cap: the check refuses one, and the
  // other is read whole despite the cap. /dev/zero never ends, so only a failed check or the cap
  // can stop it.
  const std::vector<Case> cases = {
      {"/dev/zero", 'b', std::size_t{1} << 40, ECANCELED, 0},  // at once, not 1 TiB later
      {"/dev/zero", '\0', 1 << 20, EFBIG, 0},
      {root + "/big", 'x', 1 << 20, ECANCELED, 0},
      {root + "/big", 'b', 1 << 20, 0, 3 << 20},  // a regular file is read at its size
      {root + "/short", 'b', 1 << 20, 0, 2},      // the check sees what there is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.cap));
    std::size_t seen = 0;
    ReadBounds bounds;
    bounds.start = 100;
    bounds.check = [&](std::string_view start) {
      seen = start.size();
      return start.find_first_not_of(c.wanted) == std::string_view::npos;
    };
    bounds.cap = c.cap;
    std::string contents;
    // Cleared because a success is expected to show 0: the fourth case would otherwise still hold
    // the third one's ECANCELED.
    error = 0;
    EXPECT_EQ(tree.ReadFile(c.path, bounds, &contents, &error), c.error == 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(contents.size(), c.size);
    // Refused and capped reads give no contents, yet their check has already seen 100 bytes; only
    // the two-byte file offers fewer.
    EXPECT_EQ(seen, std::min<std::size_t>(100, c.size == 2 ? 2 : 100));
  }
}

TEST_F(DiskFolderTreeTest, HoldsAndTheirDetachedRemoval) {
  ASSERT_TRUE(tree.MakeFolder(root + "/t", &error));
  ASSERT_TRUE(tree.MakeFolder(root + "/t/sub", &error));
  ASSERT_TRUE(tree.WriteFile(root + "/t/sub/page", "x", &error));
  std::unique_ptr<FolderHold> hold = tree.Hold(root + "/t", &error);
  ASSERT_NE(hold, nullptr);
  // The second hold comes from the same process and must still fail, which locks owned by a
  // process, such as fcntl record locks, would not ensure.
  EXPECT_EQ(tree.Hold(root + "/t", &error), nullptr);
  EXPECT_EQ(error, EWOULDBLOCK);
  // Needed before the next line: an assignment evaluates its right side first, so the old hold
  // would still be in force when the new one is asked for.
  hold.reset();
  hold = tree.Hold(root + "/t", &error);
  ASSERT_NE(hold, nullptr);
  ASSERT_EQ(::symlink((root + "/t").c_str(), (root + "/link").c_str()), 0);
  EXPECT_EQ(tree.Hold(root + "/link", &error), nullptr);

  std::vector<std::unique_ptr<FolderHold>> trees;
  trees.push_back(std::move(hold));
  tree.RemoveDetached(std::move(trees));
  // The removal may finish after the call returns, so this polls for up to 1000 × 10 ms, about ten
  // seconds, and stops as soon as the folder is gone.
  for (int i = 0; i < 1000 && tree.KindOf(root + "/t") != FolderTree::Kind::kMissing; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(tree.KindOf(root + "/t"), FolderTree::Kind::kMissing);
}

TEST_F(DiskFolderTreeTest, ProcessesAndMountPoints) {
  EXPECT_TRUE(tree.ProcessRuns(tree.ProcessId()));
  const pid_t child = ::fork();
  // _exit skips the exit handlers and the flushing of buffers copied from the parent, so test
  // output is not written twice.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  // The child has been waited for by now; until then it would remain as a zombie whose process id
  // still exists.
  EXPECT_FALSE(tree.ProcessRuns(child));
  EXPECT_TRUE(tree.ProcessRuns(0));  // a group, never taken for an ended process

  EXPECT_TRUE(tree.IsMountPoint("/"));
  // Asks for an entry inside /proc, since a bare folder of that name can exist with nothing
  // mounted on it.
  if (tree.KindOf("/proc/self") != FolderTree::Kind::kMissing) {
    EXPECT_TRUE(tree.IsMountPoint("/proc"));
  }
  EXPECT_FALSE(tree.IsMountPoint(root));
  EXPECT_FALSE(tree.IsMountPoint(root + "/none"));
}

}  // namespace
}  // namespace wrenbic
