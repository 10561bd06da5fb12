#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

// A file that cannot be mapped, so that it is read in blocks.
class UnmappedInput : public InputFile {
 public:
  explicit UnmappedInput(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
  std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
    return file_->Read(buf, n, error);
  }
  bool Close(int* error) override { return file_->Close(error); }

 private:
  std::unique_ptr<InputFile> file_;
};

// A file of these contents; a memory file maps, and `blocks` makes it be read in blocks.
std::unique_ptr<InputFile> FileOf(const std::string& contents, bool blocks = true) {
  MemoryFileSystem fs;
  fs.Add("f", contents);
  int error = 0;
  std::unique_ptr<InputFile> file = fs.OpenInput("f", &error);
  if (blocks) return std::make_unique<UnmappedInput>(std::move(file));
  return file;
}

// Every line of the file, read the way the list reader does: ask AtEnd, then read.
// `buffer` 0: the file is mapped.
std::vector<std::string> LinesByAtEnd(const std::string& contents, std::size_t buffer) {
  LineReader reader(FileOf(contents, buffer > 0), buffer);
  std::vector<std::string> lines;
  Text255 line;
  while (!reader.AtEnd()) {
    EXPECT_TRUE(reader.ReadLine(&line));
    lines.push_back(line.str());
  }
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_TRUE(line.empty());
  return lines;
}

// The same, reading until ReadLine says there is no further line.
std::vector<std::string> LinesByRead(const std::string& contents, std::size_t buffer) {
  LineReader reader(FileOf(contents, buffer > 0), buffer);
  std::vector<std::string> lines;
  Text255 line;
  while (reader.ReadLine(&line)) lines.push_back(line.str());
  EXPECT_TRUE(reader.AtEnd());
  return lines;
}

// The same through the view, checking that each line says whether it holds a tab, and that
// a line said to hold no letters "tab" (in any case) holds none.
std::vector<std::string> LinesByView(const std::string& contents, std::size_t buffer) {
  LineReader reader(FileOf(contents, buffer > 0), buffer);
  std::vector<std::string> lines;
  std::string_view line;
  LineReader::Hints hints;
  while (reader.ReadLine(&line, &hints)) {
    EXPECT_EQ(hints.tabs, line.find('\t') != std::string_view::npos) << "line " << lines.size() + 1;
    if (!hints.tab_letters) {
      std::string lower(line);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(lower.find("tab"), std::string::npos) << "line " << lines.size() + 1;
    }
    lines.emplace_back(line);
  }
  return lines;
}

struct LineCase {
  const char* what;
  std::string input;
  std::vector<std::string> lines;
};

std::vector<LineCase> LineCases() {
  const std::string a255(255, 'a');
  return {
      {"empty file", "", {}},
      {"CR", "one\rtwo\r", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"single line end", "\n", {""}},
      {"Ctrl-Z mid-line", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z at line start", "one\r\n\x1Atwo\r\n", {"one"}},
      {"Ctrl-Z after CR before LF", "one\r\x1A\ntwo", {"one"}},
      {"Ctrl-Z only", "\x1A", {}},
      {"255 characters", a255 + "\r\nx", {a255, "x"}},
      {"256 characters", a255 + "b\r\nx", {a255, "x"}},
      {"600 characters", a255 + std::string(345, 'c') + "\nx\n", {a255, "x"}},
      {"long line runs into Ctrl-Z", a255 + "bbb\x1Ax\r\n", {a255}},
      {"long last line", a255 + "bbb", {a255}},
      {"marks read as spaces",
       "a\x02"
       "b\x03"
       "c\x04"
       "d\x01\x05",
       {"a b c d\x01\x05"}},
      {"marks beyond 255 skipped", a255 + "\x02\x03\r\n\x04", {a255, " "}},
      {"tabs in some lines", "a\tb\r\nc\r\n\td\r\n", {"a\tb", "c", "\td"}},
      {"a tab beyond 255 is cut off", a255 + "\t\r\nx\ty", {a255, "x\ty"}},
      // Lines end at and across the edges of the 64 bytes looked at together.
      {"ends at 63, 64 and 65",
       std::string(63, 'e') + "\r\n" + std::string(62, 'f') + "\t\n" + std::string(65, 'g') +
           "\r\n" + std::string(130, 'h') + "\r\n",
       {std::string(63, 'e'), std::string(62, 'f') + "\t", std::string(65, 'g'),
        std::string(130, 'h')}},
      {"a tab in the next window",
       std::string(60, 'i') + "\r\n\tj\r\n" + std::string(200, 'k'),
       {std::string(60, 'i'), "\tj", std::string(200, 'k')}},
      // The letters "tab" in any case, across the edges of those 64 bytes and at line ends.
      {"tab letters at the window edges",
       std::string(62, 'x') + "TaBle\r\n" + std::string(59, 'y') + "tAB\r\nta\r\nb\r\ntab",
       {std::string(62, 'x') + "TaBle", std::string(59, 'y') + "tAB", "ta", "b", "tab"}},
      {"form feed before the end", "l\fm\r\nn\r\n", {"l\fm", "n"}},
      {"NUL and high bytes kept", std::string("a\0\xFF\xB3", 4), {std::string("a\0\xFF\xB3", 4)}},
  };
}

TEST(LineReader, LineEndsAcrossBufferSizes) {
  // Tiny buffers put every line end, CR LF pair and Ctrl-Z across two reads of the file; a
  // mapped file (0) is read where it lies, its last line within the slack of its end.
  for (const LineCase& c : LineCases()) {
    for (std::size_t buffer : {0u, 1u, 2u, 3u, 7u, 256u, 65536u}) {
      SCOPED_TRACE(std::string(c.what) + ", buffer " + std::to_string(buffer));
      EXPECT_EQ(LinesByAtEnd(c.input, buffer), c.lines);
      EXPECT_EQ(LinesByRead(c.input, buffer), c.lines);
      EXPECT_EQ(LinesByView(c.input, buffer), c.lines);
    }
  }
}

// Serves its bytes, then fails every further read with EIO.
class FailingInput : public InputFile {
 public:
  explicit FailingInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
    // The stub never returns 0, the plain end of a file, so the reader can stop only by handling
    // the error.
    if (bytes_.empty()) {
      *error = EIO;
      return -1;
    }
    std::size_t count = std::min(n, bytes_.size());
    std::memcpy(buf, bytes_.data(), count);
    bytes_.erase(0, count);
    return static_cast<std::ptrdiff_t>(count);
  }
  // The error differs from the one Read gives, so the test can tell which of the two the reader
  // passes on.
  bool Close(int* error) override {
    *error = EBADF;
    return false;
  }

 private:
  std::string bytes_;
};

TEST(LineReader, ReadErrorEndsTheFileAndIsKept) {
  LineReader reader(std::make_unique<FailingInput>("one\r\ntw"));
  Text255 line;
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ(line, "one");
  // All seven bytes come with the first successful read; the error is met only when the reader
  // asks for more to finish "tw".
  EXPECT_EQ(reader.error(), 0);
  ASSERT_TRUE(reader.ReadLine(&line));  // the line cut short by the error still counts
  EXPECT_EQ(line, "tw");
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.ReadLine(&line));
  int error = 0;
  EXPECT_FALSE(reader.Close(&error));
  EXPECT_EQ(error, EBADF);
}

TEST(LineReader, NullFileIsEmpty) {
  LineReader reader(nullptr);
  // The old text must be gone after the refused read, even though there was no file to read.
  Text255 line = "stale";
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_TRUE(line.empty());
  int error = 0;
  EXPECT_TRUE(reader.Close(&error));
}

// The releases of the list, when this machine has them.
constexpr const char* kListReleases = "/work/shared/lists";

TEST(LineReader, RealListsReadTheSameThroughAnyBuffer) {
  if (!std::filesystem::is_directory(kListReleases)) GTEST_SKIP() << "no list releases here";
  for (const auto& release : std::filesystem::directory_iterator(kListReleases)) {
    DiskFileSystem fs(release.path().string());
    for (const std::string& name : fs.ListNames()) {
      SCOPED_TRACE(release.path().filename().string() + "/" + name);
      int error = 0;
      LineReader whole(fs.OpenInput(name, &error));  // mapped
      LineReader pieces(std::make_unique<UnmappedInput>(fs.OpenInput(name, &error)), 61);
      Text255 a;
      Text255 b;
      std::size_t count = 0;
      while (whole.ReadLine(&a)) {
        ASSERT_TRUE(pieces.ReadLine(&b));
        ASSERT_EQ(a, b) << "line " << count + 1;
        ++count;
      }
      EXPECT_FALSE(pieces.ReadLine(&b));
      EXPECT_EQ(whole.error(), 0);
      EXPECT_GT(count, 0u);
    }
  }
}

}  // namespace
}  // namespace wrenbic
