#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/signal_cleanup.h"
#include "platform/standard_streams.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

std::string ReadAll(InputFile& file) {
  std::string out;
  // Four bytes, so that even a short file takes several reads and the position has to move on
  // between them.
  char buf[4];
  int error = 0;
  std::ptrdiff_t n;
  while ((n = file.Read(buf, sizeof buf, &error)) > 0) out.append(buf, static_cast<size_t>(n));
  // The loop stops on an error as well as at the end; only 0 means the end was reached.
  EXPECT_EQ(n, 0);
  return out;
}

std::string OpenAnyCase(FileSystem& fs, const std::string& name, int* error) {
  auto file = OpenInputAnyCase(fs, name, error);
  // The mark tells a file that could not be opened from one that is empty.
  return file == nullptr ? "<none>" : ReadAll(*file);
}

TEST(OpenInputAnyCase, ExactNameWinsThenFirstInByteOrder) {
  MemoryFileSystem fs;
  fs.Add("PORTS.LST", "upper");
  fs.Add("Ports.lst", "mixed");
  fs.Add("ports.lst", "exact");
  int error = 0;
  EXPECT_EQ(OpenAnyCase(fs, "ports.lst", &error), "exact");
  // Two candidates are left, and the second byte decides between them: 'O' is 0x4F and 'o' is
  // 0x6F.
  fs.Remove("ports.lst", &error);
  // "PORTS.LST" < "Ports.lst" in byte order.
  EXPECT_EQ(OpenAnyCase(fs, "ports.lst", &error), "upper");
}

TEST(OpenInputAnyCase, OnlyAsciiLettersFoldAndFoldersArePassedOver) {
  MemoryFileSystem fs;
  fs.Add("INTERRUP.A", "a");
  // 0xC4 and 0xE4 differ by 0x20, just as 'A' and 'a' do, so folding by that bit without checking
  // for a letter would match them.
  fs.Add("MSR\xC4.LST", "cyrillic");
  // This folder sorts before the file Cmos.lst, so it would be chosen first if folders were not
  // passed over.
  fs.folders.push_back("CMOS.LST");
  fs.Add("Cmos.lst", "file");
  int error = 0;
  EXPECT_EQ(OpenAnyCase(fs, "interrup.a", &error), "a");
  EXPECT_EQ(OpenAnyCase(fs, "interrup.b", &error), "<none>");
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(OpenAnyCase(fs, "msr\xE4.lst", &error), "<none>");  // no folding beyond ASCII
  EXPECT_EQ(OpenAnyCase(fs, "cmos.lst", &error), "file");
}

TEST(OpenInputAnyCase, OtherFailuresOfTheExactNameStand) {
  MemoryFileSystem fs;
  fs.folders.push_back("glossary.lst");
  fs.Add("GLOSSARY.LST", "other");
  int error = 0;
  // The exact name exists as a folder, so its error is final and GLOSSARY.LST is not tried, though
  // it would match.
  EXPECT_EQ(OpenAnyCase(fs, "glossary.lst", &error), "<none>");
  EXPECT_EQ(error, EISDIR);
  // Now the exact name is missing and the only other match is a folder, so the result must be
  // EISDIR and not the ENOENT of the first attempt.
  fs.folders = {"CMOS.LST"};
  EXPECT_EQ(OpenAnyCase(fs, "cmos.lst", &error), "<none>");
  EXPECT_EQ(error, EISDIR);  // the case-blind candidate's own reason
}

TEST(MemoryFileSystem, FilesFoldersAndFullDisk) {
  MemoryFileSystem fs;
  fs.folders.push_back("dir");
  int error = 0;
  EXPECT_EQ(fs.OpenInput("dir", &error), nullptr);
  EXPECT_EQ(error, EISDIR);
  // Cleared before each call that should give the same code again, or the old EISDIR would pass
  // for a new one.
  error = 0;
  EXPECT_EQ(fs.CreateOutput("dir", &error), nullptr);
  EXPECT_EQ(error, EISDIR);
  error = 0;
  EXPECT_EQ(fs.CreateByteFile("dir", &error), nullptr);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(fs.OpenInput("none", &error), nullptr);
  EXPECT_EQ(error, ENOENT);

  fs.Add("out", "old contents");
  // The file takes 5 bytes in all. After "abc" there is room for 2 more, so "defg" leaves "de"
  // behind and the write still fails.
  fs.full_after["out"] = 5;
  auto out = fs.CreateOutput("out", &error);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(fs.Contents("out"), "");  // creating empties
  EXPECT_TRUE(out->Write("abc", 3, &error));
  error = 0;
  EXPECT_FALSE(out->Write("defg", 4, &error));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(fs.Contents("out"), "abcde");  // what fitted is kept, as on a real disk
  // The failed write doesn't carry over to Close, so a caller must look at each Write result.
  EXPECT_TRUE(out->Close(&error));

  EXPECT_EQ(fs.ListNames(), (std::vector<std::string>{"dir", "out"}));
  EXPECT_TRUE(fs.Remove("out", &error));
  EXPECT_FALSE(fs.Remove("out", &error));
  EXPECT_EQ(error, ENOENT);
}

TEST(MemoryFileSystem, ByteFileSeeksOverwritesAndTruncates) {
  MemoryFileSystem fs;
  int error = 0;
  auto file = fs.CreateByteFile("swap", &error);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write("hello world", 11, &error));
  EXPECT_EQ(file->Size(&error), 11);
  // Reads and writes share one position. From 6 of 11 bytes a read of 16 gives the 5 that are
  // left, and the next gives 0.
  EXPECT_TRUE(file->Seek(6, &error));
  char buf[16];
  EXPECT_EQ(file->Read(buf, sizeof buf, &error), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(file->Read(buf, sizeof buf, &error), 0);
  EXPECT_TRUE(file->Seek(0, &error));
  EXPECT_TRUE(file->Write("J", 1, &error));
  EXPECT_TRUE(file->Seek(5, &error));
  // Cuts at the current position and takes no length: "Jello world" at position 5 becomes "Jello".
  EXPECT_TRUE(file->Truncate(&error));
  EXPECT_EQ(fs.Contents("swap"), "Jello");
  EXPECT_FALSE(file->Seek(-1, &error));
  EXPECT_EQ(error, EINVAL);
  EXPECT_TRUE(file->Close(&error));
  EXPECT_FALSE(file->Write("x", 1, &error));
  EXPECT_EQ(error, EBADF);
}

class DiskFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/wrenbic-fs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Put and Get use standard streams, so the tests check the disk contents without relying on the
  // class under test. Binary mode keeps line ends as they are.
  void Put(const std::string& name, const std::string& contents) {
    std::ofstream(dir_ / name, std::ios::binary) << contents;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(DiskFileSystemTest, ReadsWritesAndListsInItsFolder) {
  DiskFileSystem fs(dir_.string());
  Put("b.lst", "bee");
  Put("B.LST", "BEE");
  std::filesystem::create_directory(dir_ / "a.dir");
  int error = 0;
  auto in = fs.OpenInput("b.lst", &error);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), "bee");
  EXPECT_TRUE(in->Close(&error));
  EXPECT_EQ(fs.OpenInput("missing", &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  error = 0;
  EXPECT_EQ(fs.OpenInput("a.dir", &error), nullptr);
  EXPECT_EQ(error, EISDIR);

  EXPECT_EQ(fs.ListNames(), (std::vector<std::string>{"B.LST", "a.dir", "b.lst"}));
  Put("out.txt", "x");
  EXPECT_TRUE(fs.Remove("out.txt", &error));
  EXPECT_FALSE(fs.Remove("out.txt", &error));
  EXPECT_EQ(error, ENOENT);
}

// An output is written beside the old file, which stays as it was until the commit renames
// the new one over it; a discarded output leaves nothing behind.
TEST_F(DiskFileSystemTest, OutputsReplaceTheOldFilesOnlyWhenCommitted) {
  const std::string temporary = DiskFileSystem::TemporaryName("out.txt", ::getpid());
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "discarded");
    DiskFileSystem fs(dir_.string());
    Put("out.txt", "longer old contents");
    std::filesystem::permissions(dir_ / "out.txt", std::filesystem::perms(0640));
    int error = 0;
    auto out = fs.CreateOutput("out.txt", &error);
    ASSERT_NE(out, nullptr) << std::strerror(error);
    EXPECT_TRUE(out->Write("new", 3, &error));
    EXPECT_TRUE(out->Close(&error));
    EXPECT_EQ(Get("out.txt"), "longer old contents");
    EXPECT_EQ(Get(temporary), "new");
    std::string name;
    if (commit) {
      EXPECT_TRUE(fs.CommitOutputs(&name, &error));
    } else {
      fs.DiscardOutputs();
    }
    EXPECT_EQ(Get("out.txt"), commit ? "new" : "longer old contents");
    EXPECT_EQ(fs.ListNames(), std::vector<std::string>{"out.txt"});
    // The file keeps the permissions the user gave it.
    EXPECT_EQ(std::filesystem::status(dir_ / "out.txt").permissions(),
              std::filesystem::perms(0640));
  }
  // An output never committed is removed when the file system goes.
  {
    DiskFileSystem fs(dir_.string());
    int error = 0;
    auto out = fs.CreateOutput("fresh.txt", &error);
    ASSERT_NE(out, nullptr);
  }
  EXPECT_EQ(DiskFileSystem(dir_.string()).ListNames(), std::vector<std::string>{"out.txt"});
}

// Nothing written goes through a link planted where the run writes: the link is removed (the
// scratch file) or replaced by the new file (an output), and what it leads to stays whole.
TEST_F(DiskFileSystemTest, NoWriteFollowsALink) {
  for (const char* name : {"topics.swp", "intwin.rtf", "incomplt.log"}) {
    SCOPED_TRACE(name);
    Put("victim", "precious");
    std::filesystem::remove(dir_ / name);
    std::filesystem::create_symlink(dir_ / "victim", dir_ / name);
    DiskFileSystem fs(dir_.string());
    int error = 0;
    if (std::string(name) == "topics.swp") {
      auto file = fs.CreateByteFile(name, &error);
      ASSERT_NE(file, nullptr) << std::strerror(error);
      EXPECT_TRUE(file->Write("scratch", 7, &error));
      EXPECT_TRUE(file->Close(&error));
    } else {
      auto out = fs.CreateOutput(name, &error);
      ASSERT_NE(out, nullptr) << std::strerror(error);
      EXPECT_TRUE(out->Write("scratch", 7, &error));
      EXPECT_TRUE(out->Close(&error));
      std::string failed;
      EXPECT_TRUE(fs.CommitOutputs(&failed, &error));
    }
    EXPECT_EQ(Get("victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dir_ / name));
    EXPECT_EQ(Get(name), "scratch");
  }
}

// Another run in the same folder removed our scratch file and made its own: removing ours by
// name leaves theirs, which is not ours to remove.
TEST_F(DiskFileSystemTest, ScratchFileRemovalLeavesAFileThatTookItsName) {
  DiskFileSystem fs(dir_.string());
  int error = 0;
  auto file = fs.CreateByteFile("topics.swp", &error);
  ASSERT_NE(file, nullptr) << std::strerror(error);
  std::filesystem::remove(dir_ / "topics.swp");
  Put("topics.swp", "theirs");
  EXPECT_TRUE(fs.Remove("topics.swp", &error));
  EXPECT_EQ(Get("topics.swp"), "theirs");
  std::filesystem::remove(dir_ / "topics.swp");
  auto again = fs.CreateByteFile("topics.swp", &error);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(fs.Remove("topics.swp", &error));
  EXPECT_TRUE(fs.ListNames().empty());
}

// Temporary outputs of runs that are gone are removed by the next output of that name; those
// of a live process, of other names, and names that only look alike stay.
TEST_F(DiskFileSystemTest, OutputRemovesLeftoversOfRunsThatAreGone) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = DiskFileSystem::TemporaryName("intwin.rtf", gone);
  const std::string live = DiskFileSystem::TemporaryName("intwin.rtf", ::getppid());
  const std::string other = DiskFileSystem::TemporaryName("incomplt.log", gone);
  for (const std::string& name : {dead, live, other, std::string("intwin.rtf.12x.tmp"),
                                  std::string("intwin.rtf.tmp"), std::string("intwin.rtf")}) {
    Put(name, "left");
  }
  DiskFileSystem fs(dir_.string());
  int error = 0;
  auto out = fs.CreateOutput("intwin.rtf", &error);
  ASSERT_NE(out, nullptr) << std::strerror(error);
  const std::vector<std::string> names = fs.ListNames();
  auto has = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  EXPECT_FALSE(has(dead));
  EXPECT_TRUE(has(DiskFileSystem::TemporaryName("intwin.rtf", ::getpid())));
  for (const std::string& name : {live, other, std::string("intwin.rtf.12x.tmp"),
                                  std::string("intwin.rtf.tmp"), std::string("intwin.rtf")}) {
    EXPECT_TRUE(has(name)) << name;
  }
}

// What may not be written in place may not be replaced either: the output fails with the
// reason writing the old file would give, and nothing is created.
TEST_F(DiskFileSystemTest, OutputOverAFileThatMayNotBeWrittenFails) {
  std::filesystem::create_directory(dir_ / "a.dir");
  Put("read-only", "old");
  std::filesystem::permissions(dir_ / "read-only", std::filesystem::perms::owner_read);
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"a.dir", EISDIR}, {"read-only", EACCES}};
  DiskFileSystem fs(dir_.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error == EACCES && ::geteuid() == 0) continue;  // root writes it all the same
    int error = 0;
    EXPECT_EQ(fs.CreateOutput(c.name, &error), nullptr);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(fs.ListNames(), (std::vector<std::string>{"a.dir", "read-only"}));
}

// A named pipe (with no writer: opening it must not wait) or a device is no list file.
TEST_F(DiskFileSystemTest, InputThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.lst").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/null", dir_ / "device.lst");
  std::filesystem::create_directory(dir_ / "folder.lst");
  struct Case {
    const char* name;
    int error;
  } cases[] = {
      {"pipe.lst", kNotRegularFile}, {"device.lst", kNotRegularFile}, {"folder.lst", EISDIR}};
  DiskFileSystem fs(dir_.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = 0;
    EXPECT_EQ(fs.OpenInput(c.name, &error), nullptr);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(IsNotRegularFile(error));
  }
}

// A signal that ends the process takes the temporary output and the scratch file with it,
// and the process still ends by that signal; the old output stays.
TEST_F(DiskFileSystemTest, EndingSignalsRemoveTheTemporaryFiles) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal_number);
    Put("intwin.rtf", "old");
    EXPECT_EXIT(
        {
          InstallSignalCleanup();
          DiskFileSystem fs(dir_.string());
          int error = 0;
          auto out = fs.CreateOutput("intwin.rtf", &error);
          auto scratch = fs.CreateByteFile("topics.swp", &error);
          if (out == nullptr || scratch == nullptr || !out->Write("new", 3, &error)) {
            std::exit(1);
          }
          ::raise(signal_number);
          std::exit(2);
        },
        ::testing::KilledBySignal(signal_number), "");
    EXPECT_EQ(DiskFileSystem(dir_.string()).ListNames(), std::vector<std::string>{"intwin.rtf"});
    EXPECT_EQ(Get("intwin.rtf"), "old");
  }
}

// Beyond the file size limit a write fails with EFBIG instead of killing the process.
TEST_F(DiskFileSystemTest, WriteBeyondTheFileSizeLimitFails) {
  EXPECT_EXIT(
      {
        InstallSignalCleanup();
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        DiskFileSystem fs(dir_.string());
        int error = 0;
        auto out = fs.CreateOutput("intwin.rtf", &error);
        if (out == nullptr) std::exit(1);
        const std::string bytes(64, 'x');
        std::exit(out->Write(bytes.data(), bytes.size(), &error) ? 2 : error);
      },
      ::testing::ExitedWithCode(EFBIG), "");
}

// A program started with standard output closed gets /dev/null there, so that its first file
// does not take descriptor 1.
TEST(StandardStreamsTest, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  EXPECT_EXIT(
      {
        ::close(0);
        ::close(1);
        OpenMissingStandardStreams();
        struct stat null_device {};
        struct stat out {};
        if (::stat("/dev/null", &null_device) != 0 || ::fstat(1, &out) != 0) std::exit(1);
        if (out.st_rdev != null_device.st_rdev || ::fcntl(0, F_GETFD) == -1) std::exit(2);
        const int next = ::open("/dev/null", O_RDONLY);
        std::exit(next > 2 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A regular file gives its bytes in memory, before it is read from and also after it is
// closed and its first pages are dropped; an empty file and one read from already do not.
TEST_F(DiskFileSystemTest, MapsARegularFileUntilItIsDestroyed) {
  DiskFileSystem fs(dir_.string());
  std::string contents;
  // The lines come to 53890 bytes, more than thirteen pages of 4096, so dropping half of them
  // covers whole pages.
  for (int i = 0; i < 5000; ++i) contents += "line " + std::to_string(i) + "\r\n";
  Put("big.lst", contents);
  Put("empty.lst", "");
  int error = 0;
  auto in = fs.OpenInput("big.lst", &error);
  ASSERT_NE(in, nullptr);
  std::string_view mapped;
  ASSERT_TRUE(in->Map(&mapped));
  EXPECT_EQ(mapped, contents);
  EXPECT_TRUE(in->Close(&error));
  in->DropMapped(contents.size() / 2);
  in->DropMapped(contents.size() + 100);  // past the end: up to it
  // The view has to outlive both Close and the drops; only destroying the file object ends it.
  EXPECT_EQ(mapped, contents);

  auto empty = fs.OpenInput("empty.lst", &error);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->Map(&mapped));
  EXPECT_EQ(ReadAll(*empty), "");
  auto read = fs.OpenInput("big.lst", &error);
  ASSERT_NE(read, nullptr);
  char first[4];
  // Moving the position by these 4 bytes is enough to make Map refuse.
  EXPECT_EQ(read->Read(first, sizeof first, &error), 4);
  EXPECT_FALSE(read->Map(&mapped));
}

// A mapped file cut short by someone else: reading the bytes it lost ends the process with
// the code asked for, not with a crash, and takes the temporary files with it.
TEST_F(DiskFileSystemTest, AMappedFileCutShortEndsTheProcessAsAsked) {
  Put("cut.lst", std::string(3 * 4096, 'c'));
  const std::string path = (dir_ / "cut.lst").string();
  EXPECT_EXIT(
      {
        StopOnMappedFileFault("cut short\n", 42);
        DiskFileSystem fs(dir_.string());
        int error = 0;
        auto out = fs.CreateOutput("intwin.rtf", &error);
        auto scratch = fs.CreateByteFile("topics.swp", &error);
        auto in = fs.OpenInput("cut.lst", &error);
        std::string_view mapped;
        if (in == nullptr || !in->Map(&mapped) || ::truncate(path.c_str(), 0) != 0) std::exit(1);
        volatile char last = mapped.back();
        static_cast<void>(last);
        std::exit(0);
      },
      ::testing::ExitedWithCode(42), "");
  EXPECT_EQ(DiskFileSystem(dir_.string()).ListNames(), std::vector<std::string>{"cut.lst"});
}

TEST_F(DiskFileSystemTest, ByteFileReplacesSeeksAndTruncates) {
  DiskFileSystem fs(dir_.string());
  Put("topics.swp", "stale stale stale");
  int error = 0;
  auto file = fs.CreateByteFile("topics.swp", &error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(&error), 0);
  EXPECT_TRUE(file->Write("0123456789", 10, &error));
  EXPECT_TRUE(file->Seek(3, &error));
  char buf[4];
  EXPECT_EQ(file->Read(buf, 4, &error), 4);
  EXPECT_EQ(std::string(buf, 4), "3456");
  // The read left the position at 7, so without this seek Truncate would keep seven bytes and not
  // "01".
  EXPECT_TRUE(file->Seek(2, &error));
  EXPECT_TRUE(file->Truncate(&error));
  EXPECT_EQ(file->Size(&error), 2);
  EXPECT_TRUE(file->Close(&error));
  EXPECT_EQ(Get("topics.swp"), "01");
}

TEST_F(DiskFileSystemTest, CreatingInAMissingFolderFails) {
  // A missing folder is no error at construction; it shows when a file is created, while listing
  // just gives no names.
  DiskFileSystem fs((dir_ / "absent").string());
  int error = 0;
  EXPECT_EQ(fs.CreateOutput("intwin.rtf", &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(fs.ListNames().empty());
}

}  // namespace
}  // namespace wrenbic
