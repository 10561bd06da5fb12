// Runs on the real disk, in a temporary copy of the sample list, with something in the way:
// a document on a full device, a swap file or log that cannot be created or written, folders
// and unreadable files where input files are expected, and a folder or document the run may
// not write. Every run either ends normally or names what failed and exits with a non-zero
// code; none crashes or passes for a success.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/conversion_run.h"
#include "support/document_check.h"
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

// A fresh temporary folder with a copy of the sample list; removed with all it holds.
class ListCopy {
 public:
  ListCopy() {
    std::string pattern = ::testing::TempDir() + "wrenbic-faults-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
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
    fs::remove_all(path_, error);
  }
  ListCopy(const ListCopy&) = delete;
  ListCopy& operator=(const ListCopy&) = delete;

  bool ok() const { return ok_; }
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
  bool ok_ = false;
};

struct Result {
  int code = -1;
  std::string console;
};

Result Convert(const ListCopy& folder) {
  DiskFileSystem files(folder.path().string());
  const ConversionOutput out = testing::Convert(files, {.free_bytes = kPlenty});
  return {out.code, out.console};
}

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

TEST_F(FaultsTest, DocumentOnAFullDeviceFailsAfterAnOtherwiseNormalRun) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ListCopy copy;
  ASSERT_TRUE(copy.ok());
  fs::create_symlink("/dev/full", copy / "intwin.rtf");
  Result r = Convert(copy);
  EXPECT_EQ(r.code, ENOSPC);
  // The run printed all that a normal run prints, the count line last; then one line names
  // the document and the reason.
  EXPECT_EQ(r.console,
            Normal().result.console + "intwin.rtf could not be written - " + Reason(ENOSPC) + "\n");
  EXPECT_FALSE(Present(copy / "topics.swp"));
  EXPECT_EQ(ReadFile(copy / "incomplt.log"), Normal().log);
}

TEST_F(FaultsTest, SwapFileFailureIsReportedOnceAndStopsTheRunWithoutACompleteDocument) {
  struct Case {
    const char* what;
    bool folder;  // else topics.swp leads to /dev/full
    std::string report;
  } cases[] = {
      {"a folder in the way", true, "Cannot create topics.swp: " + Reason(EISDIR) + "\n"},
      {"on a full device", false, "Cannot write topics.swp: " + Reason(ENOSPC) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.folder && !fs::exists("/dev/full")) continue;
    ListCopy copy;
    ASSERT_TRUE(copy.ok());
    if (c.folder) {
      fs::create_directory(copy / "topics.swp");
    } else {
      fs::create_symlink("/dev/full", copy / "topics.swp");
    }
    Result r = Convert(copy);
    EXPECT_EQ(r.code, 1);

    std::size_t report = r.console.find(c.report);
    ASSERT_NE(report, std::string::npos) << r.console;
    EXPECT_EQ(r.console.find(c.report, report + 1), std::string::npos) << "reported twice";
    if (c.folder) {
      // The swap file is created first of all, so the report stands right after the banner.
      EXPECT_EQ(report, AfterBanner(r.console)) << r.console;
    }
    EXPECT_EQ(LastLine(r.console), "Swapping error 2\n") << r.console;
    EXPECT_EQ(r.console.find("topics processed."), std::string::npos);

    // The document stops short: no closing brace, not all of its topics.
    std::string document = ReadFile(copy / "intwin.rtf");
    EXPECT_FALSE(document.ends_with("}")) << document;
    EXPECT_LT(document.size(), Normal().document.size());
    EXPECT_FALSE(CheckDocument(document).ok());

    // The stopped run removes its scratch file by name; a folder in the way is no file of its
    // own and stays.
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(copy / "topics.swp"));
    } else {
      EXPECT_FALSE(Present(copy / "topics.swp"));
    }
    EXPECT_TRUE(Present(copy / "incomplt.log"));
  }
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

TEST_F(FaultsTest, LogOnAFullDeviceEndsTheRunWhenTheLogIsClosed) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ListCopy copy;
  ASSERT_TRUE(copy.ok());
  // A reference that is linked in part only, so the log gets a record.
  WriteFile(copy / "tables.lst",
            "--------!---Extra-----------------------------\r\n"
            "Programs may also end with INT 21/AH=4Ch/AL=01h\r\n");
  Result written = Convert(copy);
  ASSERT_EQ(written.code, 0) << written.console;
  ASSERT_NE(ReadFile(copy / "incomplt.log"), "");

  fs::remove(copy / "incomplt.log");
  fs::create_symlink("/dev/full", copy / "incomplt.log");
  Result r = Convert(copy);
  EXPECT_EQ(r.code, ENOSPC);
  EXPECT_EQ(LastLine(r.console), "Runtime error 028 at closing incomplt.log.\n") << r.console;
  EXPECT_EQ(r.console.find("topics processed."), std::string::npos);
  EXPECT_FALSE(ReadFile(copy / "intwin.rtf").ends_with("}"));
}

// A folder, or a file the run may not read, where an input file is expected counts as no file
// at all: the run is the one it would be without that name, whatever the file's role.
TEST_F(FaultsTest, InputThatCannotBeOpenedIsSkippedLikeAMissingOne) {
  enum Block { kFolder, kUnreadable };
  struct Case {
    const char* name;
    Block block;
    bool in_parts;  // interrup.lst moved to interrup.a, and an interrup.c beyond interrup.b
  } cases[] = {
      {"interrup.1st", kFolder, false},     {"int_keys.txt", kFolder, false},
      {"int_bold.txt", kFolder, false},     {"glossary.lst", kFolder, false},
      {"cmos.lst", kFolder, false},         {"MSR.LST", kFolder, false},
      {"interrup.lst", kFolder, true},      {"interrup.b", kFolder, true},
      {"interrup.1st", kUnreadable, false}, {"ports.lst", kUnreadable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.block == kFolder ? " as a folder" : " unreadable"));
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
    if (c.block == kFolder) {
      fs::remove(blocked / c.name);
      fs::create_directory(blocked / c.name);
    } else {
      fs::permissions(blocked / c.name, fs::perms::none);
    }

    Result without = Convert(absent);
    Result r = Convert(blocked);
    EXPECT_EQ(r.code, 0) << r.console;
    EXPECT_EQ(r.console, without.console);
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
