// Runs on the real disk, in a temporary copy of the sample list, with something in the way:
// a full device or a file size limit, outputs that cannot be written, a swap file or log that
// cannot be created, links planted where the run writes, folders, pipes, devices and
// unreadable files where input files are expected, and a folder or document the run may not
// write. Every run either ends normally or names what failed and exits with a non-zero code;
// none crashes or passes for a success, and a failed run leaves the old outputs as they were.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "source/file_plan.h"
#include "support/conversion_run.h"
#include "support/document_check.h"
#include "support/failing_file_system.h"
#include "support/list_folder.h"

namespace wrenbic::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kPlenty = 64 * 1024 * 1024;

std::string Reason(int error) { return std::strerror(error); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// Whether a name exists in the folder, even as a link that leads nowhere.
bool Present(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// A fresh temporary folder with a copy of the sample list; removed with all it holds. With
// `device_bytes`, the folder is a device of that size of its own (a tmpfs, root only):
// ok() is false when it cannot be mounted.
class ListCopy {
 public:
  explicit ListCopy(std::size_t device_bytes = 0) {
    std::string pattern = ::testing::TempDir() + "wrenbic-faults-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    if (device_bytes > 0) {
      const std::string options = "size=" + std::to_string(device_bytes);
      if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) return;
      mounted_ = true;
    }
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(SourceDir() / "samples" / "list", error)) {
      if (!entry.is_regular_file()) continue;
      if (!fs::copy_file(entry.path(), path_ / entry.path().filename(), error)) return;
    }
    ok_ = !error && fs::exists(path_ / "interrup.lst");
  }
  ~ListCopy() {
    if (path_.empty()) return;
    // Give back what a test took away, or the folder could not be emptied.
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    if (mounted_) ::umount(path_.c_str());
    fs::remove_all(path_, error);
  }
  ListCopy(const ListCopy&) = delete;
  ListCopy& operator=(const ListCopy&) = delete;

  bool ok() const { return ok_; }
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

  // The names in the folder, in byte order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
  bool ok_ = false;
  bool mounted_ = false;
};

struct Result {
  int code = -1;
  std::string console;
};

Result ConvertWith(FileSystem& files) {
  const ConversionOutput out = testing::Convert(files, {.free_bytes = kPlenty});
  return {out.code, out.console};
}

Result Convert(const ListCopy& folder) {
  DiskFileSystem files(folder.path().string());
  return ConvertWith(files);
}

// Sets the process's file size limit (as ulimit -f does) and ignores SIGXFSZ, as the program
// does, for as long as it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
  sighandler_t old_handler_;
};

// Where the console output goes on after the banner and its two empty lines.
std::size_t AfterBanner(const std::string& console) {
  std::size_t at = 0;
  for (int line = 0; line < 3 && at != std::string::npos; ++line) {
    at = console.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? console.size() : at;
}

std::string LastLine(const std::string& console) {
  if (console.empty()) return "";
  std::size_t start = console.find_last_of("\r\n", console.size() - 2);
  return console.substr(start == std::string::npos ? 0 : start + 1);
}

// An undisturbed conversion of the sample list, run once, that the faulty runs are held
// against.
struct NormalRun {
  bool ok = false;
  Result result;
  std::string document;
  std::string log;
};

const NormalRun& Normal() {
  static const NormalRun run = [] {
    NormalRun normal;
    ListCopy copy;
    if (!copy.ok()) return normal;
    normal.result = Convert(copy);
    normal.document = ReadFile(copy / "intwin.rtf");
    normal.log = ReadFile(copy / "incomplt.log");
    normal.ok = normal.result.code == 0 && CheckDocument(normal.document).ok();
    return normal;
  }();
  return run;
}

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Normal().ok) << "the sample list does not convert in a temporary folder: "
                             << SourceDir() / "samples" / "list"
                             << "\n"
                             << Normal().result.console;
  }
};

bool RunAsRoot() { return geteuid() == 0; }

// A run that fails, wherever it fails, leaves the old document and log byte for byte, and no
// temporary file or scratch file behind: the new outputs take the old ones' places only at
// the end of a run that succeeded.
TEST_F(FaultsTest, FailedRunLeavesTheOldOutputsWhole) {
  enum Fault {
    kDocumentWrite,
    kLogWrite,
    kDeleteScratch,
    kFullDevice,
    kDocumentLimit,
    kScratchLimit
  };
  struct Case {
    const char* what;
    Fault fault;
    int code;
    std::string last_line;  // the report the run ends with
    bool otherwise_normal;  // everything before the report is what a normal run prints
  } cases[] = {
      {"document on a full disk", kDocumentWrite, ENOSPC,
       "intwin.rtf could not be written - " + Reason(ENOSPC) + "\n", true},
      {"log on a full disk", kLogWrite, ENOSPC, "Runtime error 028 at closing incomplt.log.\n",
       false},
      {"scratch file not deleted", kDeleteScratch, EIO,
       "Runtime error 005 at deleting topics.swp.\n", true},
      {"a device that fills up", kFullDevice, ENOSPC,
       "intwin.rtf could not be written - " + Reason(ENOSPC) + "\n", true},
      {"document beyond the file size limit", kDocumentLimit, EFBIG,
       "intwin.rtf could not be written - " + Reason(EFBIG) + "\n", true},
      {"scratch file beyond the file size limit", kScratchLimit, 1, "Swapping error 2\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On a tmpfs the sample's files take 56 KB (a page each): its scratch file still fits in
    // 96 KB, its document of 70 KB does not.
    ListCopy copy(c.fault == kFullDevice ? 96 * 1024 : 0);
    if (c.fault == kFullDevice && !copy.ok()) continue;  // no tmpfs here (root only)
    ASSERT_TRUE(copy.ok());
    WriteFile(copy / "intwin.rtf", "an older document");
    WriteFile(copy / "incomplt.log", "an older log\n");
    if (c.fault == kLogWrite) {
      // A reference that is linked in part only, so the log gets a record.
      WriteFile(copy / "tables.lst",
                "--------!---Extra-----------------------------\r\n"
                "Programs may also end with INT 21/AH=4Ch/AL=01h\r\n");
    }
    const std::vector<std::string> before = copy.Names();

    DiskFileSystem disk(copy.path().string());
    FailingFileSystem files(disk);
    files.error = c.code;
    if (c.fault == kDocumentWrite) files.fail_write.insert("intwin.rtf");
    if (c.fault == kLogWrite) files.fail_write.insert("incomplt.log");
    if (c.fault == kDeleteScratch) files.fail_remove.insert("topics.swp");
    Result r;
    {
      // The sample's document takes 70 KB, its scratch file less than 32 KB.
      std::optional<FileSizeLimit> limit;
      if (c.fault == kDocumentLimit) limit.emplace(32 * 1024);
      if (c.fault == kScratchLimit) limit.emplace(1024);
      r = ConvertWith(files);
    }
    EXPECT_EQ(r.code, c.code) << r.console;
    EXPECT_EQ(LastLine(r.console), c.last_line) << r.console;
    if (c.otherwise_normal) {
      EXPECT_EQ(r.console, Normal().result.console + c.last_line);
    }
    if (c.fault == kScratchLimit) {
      EXPECT_NE(r.console.find("Cannot write topics.swp: " + Reason(EFBIG) + "\n"),
                std::string::npos)
          << r.console;
    }
    EXPECT_EQ(ReadFile(copy / "intwin.rtf"), "an older document");
    EXPECT_EQ(ReadFile(copy / "incomplt.log"), "an older log\n");
    std::vector<std::string> names = copy.Names();
    if (c.fault == kDeleteScratch) std::erase(names, "topics.swp");  // it may not be deleted
    EXPECT_EQ(names, before);
  }
}

// Links planted where the run writes lead nowhere it writes: the run replaces the links to
// its outputs with the outputs and removes the one to its scratch file, and what they lead
// to stays whole.
TEST_F(FaultsTest, LinksWhereTheRunWritesAreNotFollowed) {
  ListCopy copy;
  ASSERT_TRUE(copy.ok());
  WriteFile(copy / "victim", "precious");
  for (const char* name : {"intwin.rtf", "incomplt.log", "topics.swp"}) {
    fs::create_symlink(copy / "victim", copy / name);
  }
  Result r = Convert(copy);
  EXPECT_EQ(r.code, 0) << r.console;
  EXPECT_EQ(r.console, Normal().result.console);
  EXPECT_EQ(ReadFile(copy / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(copy / "intwin.rtf"));
  EXPECT_EQ(ReadFile(copy / "intwin.rtf"), Normal().document);
  EXPECT_EQ(ReadFile(copy / "incomplt.log"), Normal().log);
  EXPECT_FALSE(Present(copy / "topics.swp"));
}

TEST_F(FaultsTest, SwapFileThatCannotBeCreatedIsReportedOnceAndStopsTheRun) {
  ListCopy copy;
  ASSERT_TRUE(copy.ok());
  fs::create_directory(copy / "topics.swp");
  Result r = Convert(copy);
  EXPECT_EQ(r.code, 1);
  const std::string report = "Cannot create topics.swp: " + Reason(EISDIR) + "\n";
  // The swap file is created first of all, so the report stands right after the banner.
  EXPECT_EQ(r.console.find(report), AfterBanner(r.console)) << r.console;
  EXPECT_EQ(r.console.find(report, AfterBanner(r.console) + 1), std::string::npos)
      << "reported twice";
  EXPECT_EQ(LastLine(r.console), "Swapping error 2\n") << r.console;
  EXPECT_EQ(r.console.find("topics processed."), std::string::npos);
  // No document and no log take a place, and the folder in the way is no file of the run's.
  EXPECT_FALSE(Present(copy / "intwin.rtf"));
  EXPECT_FALSE(Present(copy / "incomplt.log"));
  EXPECT_TRUE(fs::is_directory(copy / "topics.swp"));
}

TEST_F(FaultsTest, LogThatCannotBeCreatedIsReportedAndTheDocumentIsUnchanged) {
  ListCopy copy;
  ASSERT_TRUE(copy.ok());
  fs::create_directory(copy / "incomplt.log");
  Result r = Convert(copy);
  EXPECT_EQ(r.code, 0);
  std::string expected = Normal().result.console;
  expected.insert(AfterBanner(expected), "incomplt.log cannot be created - " + Reason(EISDIR) +
                                             "; incomplete references are not recorded\n");
  EXPECT_EQ(r.console, expected);
  EXPECT_EQ(ReadFile(copy / "intwin.rtf"), Normal().document);
  EXPECT_TRUE(fs::is_directory(copy / "incomplt.log"));
  EXPECT_FALSE(Present(copy / "topics.swp"));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A folder, a named pipe, a device, or a file the run may not read, where an input file is
// expected counts as no file at all: the run is the one it would be without that name,
// whatever the file's role. A list file of the plan that is no regular file is named in one
// line where the run comes to it; a pipe with no writer does not hold the run.
TEST_F(FaultsTest, InputThatCannotBeOpenedIsSkippedLikeAMissingOne) {
  enum Block { kFolder, kPipe, kDevice, kUnreadable };
  struct Case {
    const char* name;
    Block block;
    bool in_parts;  // interrup.lst moved to interrup.a, and an interrup.c beyond interrup.b
    bool reported;  // the plan's list files (interrup.1st is the first of them)
  } cases[] = {
      {"interrup.1st", kFolder, false, true},      {"int_keys.txt", kFolder, false, false},
      {"int_bold.txt", kFolder, false, false},     {"glossary.lst", kFolder, false, true},
      {"cmos.lst", kFolder, false, true},          {"MSR.LST", kFolder, false, true},
      {"interrup.lst", kFolder, true, true},       {"interrup.b", kFolder, true, true},
      {"ports.lst", kPipe, false, true},           {"int_keys.txt", kPipe, false, false},
      {"interrup.lst", kPipe, true, true},         {"memory.lst", kDevice, false, true},
      {"interrup.1st", kUnreadable, false, false}, {"ports.lst", kUnreadable, false, false},
  };
  const char* const blocks[] = {" as a folder", " as a pipe", " as a device", " unreadable"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + blocks[c.block]);
    if (c.block == kUnreadable && RunAsRoot()) continue;  // root reads it all the same
    ListCopy absent, blocked;
    ASSERT_TRUE(absent.ok() && blocked.ok());
    for (const ListCopy* copy : {&absent, &blocked}) {
      if (!c.in_parts) continue;
      fs::rename(*copy / "interrup.lst", *copy / "interrup.a");
      WriteFile(*copy / "interrup.c",
                "--------B-99----------------------------------\r\n"
                "INT 99 - PART C - NEVER READ\r\n");
    }
    fs::remove(absent / c.name);
    if (c.block != kUnreadable) fs::remove(blocked / c.name);
    switch (c.block) {
      case kFolder:
        fs::create_directory(blocked / c.name);
        break;
      case kPipe:
        ASSERT_EQ(::mkfifo((blocked / c.name).c_str(), 0644), 0);
        break;
      case kDevice:
        fs::create_symlink("/dev/zero", blocked / c.name);
        break;
      case kUnreadable:
        fs::permissions(blocked / c.name, fs::perms::none);
        break;
    }

    Result without = Convert(absent);
    Result r = Convert(blocked);
    EXPECT_EQ(r.code, 0) << r.console;
    const std::string notice = PlanFiles::SkippedLine(Lower(c.name)) + "\n";
    std::string console = r.console;
    if (const std::size_t at = console.find(notice); c.reported && at != std::string::npos) {
      console.erase(at, notice.size());
    } else {
      EXPECT_FALSE(c.reported) << "no notice in\n" << r.console;
    }
    EXPECT_EQ(console, without.console);
    std::string document = ReadFile(blocked / "intwin.rtf");
    EXPECT_EQ(document, ReadFile(absent / "intwin.rtf"));
    EXPECT_TRUE(CheckDocument(document).ok());
    EXPECT_EQ(r.console.find(std::string("processing ") + c.name), std::string::npos);
    if (c.in_parts) {
      // The parts are read up to the first one that does not open; interrup.a holds the
      // whole sample list, so the document is the normal one.
      EXPECT_NE(r.console.find("processing interrup.a"), std::string::npos) << r.console;
      EXPECT_EQ(r.console.find("processing interrup.c"), std::string::npos);
      EXPECT_EQ(document, Normal().document);
    } else {
      EXPECT_NE(document, Normal().document) << "the file made no difference";
    }
  }
}

TEST_F(FaultsTest, ReadOnlyFolderStopsTheRunAndSaysWhy) {
  if (RunAsRoot()) GTEST_SKIP() << "root writes into a read-only folder all the same";
  ListCopy copy;
  ASSERT_TRUE(copy.ok());
  fs::permissions(copy.path(), fs::perms::owner_read | fs::perms::owner_exec);
  Result r = Convert(copy);
  fs::permissions(copy.path(), fs::perms::owner_all);
  EXPECT_EQ(r.code, 1);
  const std::string after_banner = r.console.substr(AfterBanner(r.console));
  EXPECT_TRUE(after_banner.starts_with("Cannot create topics.swp: " + Reason(EACCES) + "\n" +
                                       "incomplt.log cannot be created - " + Reason(EACCES) +
                                       "; incomplete references are not recorded\n"))
      << r.console;
  EXPECT_EQ(LastLine(r.console), "Swapping error 2\n") << r.console;
  EXPECT_EQ(r.console.find("topics processed."), std::string::npos);
  for (const char* name : {"intwin.rtf", "topics.swp", "incomplt.log"}) {
    EXPECT_FALSE(Present(copy / name)) << name;
  }
}

TEST_F(FaultsTest, ReadOnlyDocumentIsLeftAsItWasAndTheRunFails) {
  if (RunAsRoot()) GTEST_SKIP() << "root writes into a read-only file all the same";
  ListCopy copy;
  ASSERT_TRUE(copy.ok());
  WriteFile(copy / "intwin.rtf", "an older document");
  fs::permissions(copy / "intwin.rtf", fs::perms::owner_read);
  Result r = Convert(copy);
  EXPECT_EQ(r.code, EACCES);
  EXPECT_EQ(r.console,
            Normal().result.console + "intwin.rtf could not be written - " + Reason(EACCES) + "\n");
  EXPECT_EQ(ReadFile(copy / "intwin.rtf"), "an older document");
  EXPECT_FALSE(Present(copy / "topics.swp"));
}

}  // namespace
}  // namespace wrenbic::testing
