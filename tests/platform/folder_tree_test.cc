/*
 * Exercises the folder operations on the real disk: making, reading, replacing, swapping and
 * removing, with the errno value expected for each refusal. Every test builds its paths under a
 * new temporary root, which is removed with all its contents afterwards. The steps within a test
 * depend on each other, as later ones use the files and folders that earlier ones left, so their
 * order matters.
 */
#include "platform/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace wrenbic {
namespace {

// The test framework makes a new fixture for each test, so the root, the tree and the error start
// fresh every time.
class DiskFolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/wrenbic-tree-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root = name;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::string root;
  DiskFolderTree tree;
  int error = 0;
};

TEST_F(DiskFolderTreeTest, FilesAndFolders) {
  ASSERT_TRUE(tree.MakeFolder(root + "/a", &error));
  // A folder that is already there counts as a failure, so success means that this call made it.
  EXPECT_FALSE(tree.MakeFolder(root + "/a", &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_TRUE(tree.IsEmptyFolder(root + "/a"));
  // Much longer than the text that replaces it, so a leftover tail would show in the read below.
  ASSERT_TRUE(tree.WriteFile(root + "/a/f", std::string(100000, 'x'), &error));
  ASSERT_TRUE(tree.WriteFile(root + "/a/f", "short", &error));  // replaced
  std::string contents;
  ASSERT_TRUE(tree.ReadFile(root + "/a/f", &contents, &error));
  EXPECT_EQ(contents, "short");
  EXPECT_FALSE(tree.IsEmptyFolder(root + "/a"));
  EXPECT_TRUE(tree.Holds(root + "/a", "f"));
  EXPECT_EQ(tree.KindOf(root + "/a"), FolderTree::Kind::kFolder);
  EXPECT_EQ(tree.KindOf(root + "/a/f"), FolderTree::Kind::kFile);
  EXPECT_EQ(tree.KindOf(root + "/none"), FolderTree::Kind::kMissing);
  EXPECT_FALSE(tree.ReadFile(root + "/a", &contents, &error));
  EXPECT_EQ(error, EISDIR);
  // Missing parent folders are not made along the way.
  EXPECT_FALSE(tree.WriteFile(root + "/none/f", "x", &error));
  EXPECT_EQ(error, ENOENT);
  ASSERT_TRUE(tree.RemoveFile(root + "/a/f", &error));
  EXPECT_FALSE(tree.RemoveFile(root + "/a/f", &error));
  EXPECT_EQ(error, ENOENT);
}

TEST_F(DiskFolderTreeTest, UniqueFoldersTakeTheUmask) {
  std::string first, second;
  ASSERT_TRUE(tree.MakeUniqueFolder(root + "/.site.new-", &first, &error));
  ASSERT_TRUE(tree.MakeUniqueFolder(root + "/.site.new-", &second, &error));
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.starts_with(root + "/.site.new-"));
  // Six characters are added to the given prefix to make the name unique.
  EXPECT_EQ(first.size(), (root + "/.site.new-").size() + 6);
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  // The folder gets the rights an ordinary new one would have: with a mask of 022 that is 0755,
  // not the private 0700 that mkdtemp gives.
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

TEST_F(DiskFolderTreeTest, RenameExchangeAndRemoveTree) {
  ASSERT_TRUE(tree.MakeFolder(root + "/old", &error));
  ASSERT_TRUE(tree.WriteFile(root + "/old/page", "old", &error));
  ASSERT_TRUE(tree.MakeFolder(root + "/new", &error));
  ASSERT_TRUE(tree.WriteFile(root + "/new/page", "new", &error));
  // Rename never replaces.
  EXPECT_FALSE(tree.Rename(root + "/new", root + "/old", &error));
  EXPECT_EQ(error, EEXIST);
  // Both folders must exist and both survive; only their names are swapped, so the old page is now
  // found under "new".
  ASSERT_TRUE(tree.Exchange(root + "/new", root + "/old", &error)) << error;
  std::string contents;
  ASSERT_TRUE(tree.ReadFile(root + "/old/page", &contents, &error));
  EXPECT_EQ(contents, "new");
  ASSERT_TRUE(tree.ReadFile(root + "/new/page", &contents, &error));
  EXPECT_EQ(contents, "old");
  // A folder inside the folder, so that RemoveTree has to go down more than one level.
  ASSERT_TRUE(tree.MakeFolder(root + "/new/deeper", &error));
  ASSERT_TRUE(tree.WriteFile(root + "/new/deeper/x", "x", &error));
  ASSERT_TRUE(tree.RemoveTree(root + "/new", &error));
  EXPECT_EQ(tree.KindOf(root + "/new"), FolderTree::Kind::kMissing);
  EXPECT_TRUE(tree.RemoveTree(root + "/new", &error));  // nothing there: no error
  // Works this time because nothing is called "site" yet.
  ASSERT_TRUE(tree.Rename(root + "/old", root + "/site", &error));
  EXPECT_EQ(tree.KindOf(root + "/site"), FolderTree::Kind::kFolder);
}

}  // namespace
}  // namespace wrenbic
