// Reads the converted sample list back with a real RTF reader, unrtf, and checks that the
// topic titles and the body text come out as text. unrtf must be on PATH; without it the tests
// skip, unless $WRENBIC_REQUIRE_UNRTF is set (as CI does), when its absence fails them.
//
// unrtf's text mode collapses runs of spaces and prints hidden text (the topic numbers behind
// the jumps and the footnotes) like any other, so the text is compared with runs of spaces
// collapsed, and body lines are compared where they hold no jump.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/conversion_run.h"
#include "support/document_check.h"
#include "support/list_folder.h"
#include "support/memory_file_system.h"

extern char** environ;

namespace wrenbic::testing {
namespace {

namespace fs = std::filesystem;

// The path of `program` in one of $PATH's folders, or empty.
fs::path FindOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::istringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
  }
  return {};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs of spaces, tabs and line ends become one space; none at either end.
std::string Collapse(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What unrtf made of a document: its exit status, its standard error, and the text without
// unrtf's own "###" comment lines, each line collapsed.
struct Reading {
  int status = -1;
  std::string errors;
  std::string text;
  std::set<std::string> lines;
};

// A temporary folder, removed with all it holds.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "wrenbic-unrtf-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Reading ReadWithUnrtf(const fs::path& unrtf, const std::string& rtf) {
  Reading reading;
  TempFolder folder;
  if (folder.path().empty()) {
    reading.errors = "no temporary folder";
    return reading;
  }
  const fs::path document = folder.path() / "intwin.rtf";
  const fs::path out = folder.path() / "out.txt";
  const fs::path err = folder.path() / "err.txt";
  {
    std::ofstream file(document, std::ios::binary);
    file.write(rtf.data(), static_cast<std::streamsize>(rtf.size()));
    if (!file.flush()) {
      reading.errors = "cannot write " + document.string();
      return reading;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = unrtf.string(), mode = "--text", input = document.string();
  char* argv[] = {program.data(), mode.data(), input.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    reading.errors = "cannot start " + program + ": " + std::strerror(spawned);
    return reading;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  reading.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  reading.errors = ReadFile(err);

  std::istringstream lines(ReadFile(out));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("###")) continue;
    line = Collapse(line);
    reading.text += line + "\n";
    reading.lines.insert(line);
  }
  return reading;
}

struct Converted {
  int code = -1;
  std::string console;
  std::string rtf;
};

Converted Convert(MemoryFileSystem& files) {
  const ConversionOutput out = testing::Convert(files);
  return {out.code, out.console, out.document};
}

constexpr std::string_view kTitleOpen = "{\\f0\\fs28\\keep ";
constexpr std::string_view kSubtitleOpen = "{\\fs24 \\par ";

class UnrtfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unrtf_ = FindOnPath("unrtf");
    if (!unrtf_.empty()) return;
    const char* require = std::getenv("WRENBIC_REQUIRE_UNRTF");
    if (require != nullptr && *require != '\0') {
      FAIL() << "unrtf is not on PATH, and WRENBIC_REQUIRE_UNRTF asks for it";
    }
    GTEST_SKIP() << "unrtf is not on PATH (apt-get install unrtf)";
  }

  // Converts the files, has unrtf read the document, and checks what holds for every
  // document: unrtf reads it without complaint, every topic's title comes out in document
  // order, and every subtitle and body line without a jump comes out as a line of its own.
  Reading ConvertAndRead(MemoryFileSystem& files) {
    Converted c = Convert(files);
    EXPECT_EQ(c.code, 0) << c.console;
    DocumentCheck check = CheckDocument(c.rtf);
    EXPECT_TRUE(check.ok()) << (check.problems.empty() ? "" : check.problems.front());

    Reading reading = ReadWithUnrtf(unrtf_, c.rtf);
    EXPECT_EQ(reading.status, 0) << reading.errors;
    EXPECT_EQ(reading.errors, "");

    std::size_t from = 0;
    for (const DocumentTopic& topic : check.topics) {
      SCOPED_TRACE("topic " + std::to_string(topic.number) + " (" + topic.name + ")");
      // A line of the topic's RTF that holds no jump, as text, must be a line of unrtf's.
      auto expect_line = [&](std::string_view rtf) {
        if (rtf.find("{\\v ") != std::string_view::npos) return;
        const std::string text = Collapse(VisibleText(rtf));
        if (text.empty()) return;
        EXPECT_EQ(reading.lines.count(text), 1u) << "\"" << text << "\" is no line of unrtf's text";
      };
      // The RTF lines of a topic: the paragraph line, the footnotes, the heading with the
      // title and perhaps a subtitle, the line that closes the heading, the body lines.
      std::istringstream source(topic.rtf);
      std::string row;
      bool in_body = false;
      while (std::getline(source, row)) {
        if (row.ends_with("\r")) row.pop_back();
        if (in_body) {
          expect_line(std::string_view(row).substr(row.starts_with("\\par ") ? 5 : 0));
        } else if (row.starts_with(kTitleOpen)) {
          // The title follows the footnotes, on the same line of unrtf's text.
          const std::string title = Collapse(VisibleText(row.substr(kTitleOpen.size())));
          const std::size_t at = reading.text.find(title, from);
          EXPECT_NE(at, std::string::npos)
              << "title \"" << title << "\" not found after the previous topic's";
          if (at != std::string::npos) from = at + title.size();
        } else if (row.starts_with(kSubtitleOpen)) {
          expect_line(std::string_view(row).substr(kSubtitleOpen.size()));
        }
        if (row.ends_with("\\par\\pard\\keep")) in_body = true;
      }
      EXPECT_TRUE(in_body) << "the heading is never closed";
    }
    return reading;
  }

  fs::path unrtf_;
};

TEST_F(UnrtfTest, SampleListReadsBackAsText) {
  MemoryFileSystem files;
  const fs::path sample = SourceDir() / "samples" / "list";
  ASSERT_TRUE(LoadFolder(sample, files)) << "no sample list at " << sample;
  Reading reading = ConvertAndRead(files);

  // The index title from interrup.1st, and entry titles of several list files.
  for (std::string_view title : {
           "Interrupt List (Wrenbic sample) Release 1 Last change 01mar25",
           "1000V - VIDEO - SET VIDEO MODE",
           "P0060 - KEYBOARD CONTROLLER - DATA PORT",
           "ICEBP - in-circuit emulator breakpoint",
           "Glossary of The Interrupt List GLOSSARY of the sample list Release 1",
       }) {
    EXPECT_NE(reading.text.find(title), std::string::npos) << "title: " << title;
  }
  // The index subtitle, and body lines of each list file, as whole lines; the tabs of the list
  // are spaces now, and bold words ("Return:", "Note:") read as plain text.
  for (std::string_view line : {
           "A small list written for the converter's tests",
           "Return: AH = number of character columns",
           "13h 320x200 graphics, 256 colours",
           "0064 R- controller status",
           "The sample clock chip holds 64 bytes of battery-backed memory. A location",
           "Desc: the processor starts executing here after a reset",
           "(Basic Input/Output System) The firmware that starts the machine and",
           "Note: incremented about 18.2 times a second by the timer interrupt",
           "Desc: counts processor clock cycles since the last reset",
           "The two instructions below are not documented by every processor maker.",
       }) {
    EXPECT_EQ(reading.lines.count(std::string(line)), 1u) << "line: " << line;
  }
}

// Backslashes and braces are RTF's own characters: a reader must see them as typed, in a
// topic's name, title and body alike.
TEST_F(UnrtfTest, BackslashesAndBracesReadBackAsTyped) {
  MemoryFileSystem files;
  files.Add("tables.lst",
            "--------!---A{B}C\\D-----------------------\r\n"
            "Escapes {in braces} and C:\\DOS\\ in a title\r\n"
            "The shell is C:\\DOS\\COMMAND.COM, a }{ pair and {x} stay as typed\r\n"
            "\\par is text here, not a paragraph\r\n");
  Reading reading = ConvertAndRead(files);
  EXPECT_NE(reading.text.find("A{B}C\\D"), std::string::npos) << reading.text;
  EXPECT_NE(reading.text.find("Escapes {in braces} and C:\\DOS\\ in a title"), std::string::npos);
  EXPECT_EQ(
      reading.lines.count("The shell is C:\\DOS\\COMMAND.COM, a }{ pair and {x} stay as typed"),
      1u);
  EXPECT_EQ(reading.lines.count("\\par is text here, not a paragraph"), 1u);
}

}  // namespace
}  // namespace wrenbic::testing
