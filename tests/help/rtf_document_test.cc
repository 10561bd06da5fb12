/*
 * Exercises RtfDocument on an in-memory file system, comparing the exact bytes that reach the
 * output file and the console. Topics are registered in the document's directory through a swap
 * store; closing the document then renders them in name order and asks the resolver for a number
 * at each link. Failures to create, write or close the file surface through failed() and error(),
 * whereas a stopped run arrives as a RunStop exception.
 */
#include "help/rtf_document.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "help/swap_store.h"
#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

class NumberResolver : public LinkResolver {
 public:
  std::uint16_t Resolve(std::size_t k, const TopicDirectory&, const TopicBody&) override {
    // The value before the increment is compared, so 0 stops the first call and 1 the second; the
    // default of -1 matches none.
    if (stop_at_call == calls++) OrderlyStop("Internal error - invalid keyword number");
    return static_cast<std::uint16_t>(k + 1);
  }
  int calls = 0;
  int stop_at_call = -1;
};

const std::string kBlank = std::string(54, ' ') + "\r";

class RtfDocumentTest : public ::testing::Test {
 protected:
  // Only a topic with lines gets a link target; a name alone registers an empty body.
  void Register(RtfDocument& doc, std::string_view name, std::vector<std::string> lines = {}) {
    auto body = std::make_unique<TopicBody>();
    for (const std::string& line : lines) body->AddLine(line);
    if (!lines.empty()) body->AddLinkTarget("x", 0);
    doc.directory().Insert(MakeTopicEntry(name, std::move(body), swap));
  }
  void Close(RtfDocument& doc) { doc.Close(console, swap, bold, resolver); }

  MemoryFileSystem fs;
  StringConsole console;
  // Members are built in declaration order, so fs and console must stay above the store
  // constructed from them.
  SwapStore swap{fs, console, "topics.swp", 2048};
  std::vector<Text255> bold;
  NumberResolver resolver;
};

TEST_F(RtfDocumentTest, HeaderIsThe210BytesOfFiveLines) {
  ASSERT_EQ(kDocumentHeader.size(), 210u);
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  for (std::size_t end; (end = kDocumentHeader.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lengths.push_back(end - start);
  }
  // The lengths leave out the line ends: 54 + 27 + 51 + 47 + 21 is 200, and five CR LF pairs bring
  // it to 210.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{54, 27, 51, 47, 21}));
  EXPECT_EQ(start, kDocumentHeader.size());
  EXPECT_TRUE(kDocumentHeader.starts_with("{\\rtf1\\pc \\deff1{\\fonttbl{\\f0\\froman Times"));
}

TEST_F(RtfDocumentTest, AnEmptyDocumentIsHeaderAndClosingBrace) {
  RtfDocument doc(fs, "intwin.rtf", 32768);
  Close(doc);
  EXPECT_EQ(fs.Contents("intwin.rtf"), std::string(kDocumentHeader) + "}");
  EXPECT_EQ(console.text(), kBlank);
  EXPECT_FALSE(doc.failed());
}

TEST_F(RtfDocumentTest, WritesTopicsInNameOrderWithPageBreaksBetween) {
  RtfDocument doc(fs, "intwin.rtf", 32768);
  // The two 0x02 bytes mark one link, numbered 0 + 1 = 1 by the resolver and checked at the end of
  // the file.
  Register(doc, "Foo", {std::string(" \x02link\x02")});
  Register(doc, "bar");
  Register(doc, "FOO");
  EXPECT_EQ(fs.Contents("intwin.rtf"), "");  // nothing leaves the buffer before closing
  Close(doc);
  // Progress counts from 0, one behind the footnote numbers 1 to 3.
  EXPECT_EQ(console.text(), kBlank + "0\r1\r2\r");
  EXPECT_EQ(doc.directory().count(), 0u);

  const std::string file = fs.Contents("intwin.rtf");
  ASSERT_TRUE(file.starts_with(kDocumentHeader));
  const std::string topic = "\\pard\\keepn\\li1060\\fi-1060\r\n#{\\footnote{#} ";
  const std::string bar = file.substr(kDocumentHeader.size());
  EXPECT_TRUE(bar.starts_with(topic + "1}\r\n${\\footnote{$} bar}")) << bar;
  // FOO, registered later, comes before Foo; "\page" sits between CR LF and the next topic.
  const std::size_t foo_upper = file.find("\r\n\\page" + topic + "2}\r\n${\\footnote{$} FOO}");
  const std::size_t foo_mixed = file.find("\r\n\\page" + topic + "3}\r\n${\\footnote{$} Foo}");
  EXPECT_NE(foo_upper, std::string::npos);
  EXPECT_NE(foo_mixed, std::string::npos);
  EXPECT_LT(foo_upper, foo_mixed);
  EXPECT_TRUE(file.ends_with("\\par\\pard\\keep\r\n{\\uldb link}{\\v 1}\r\n}")) << file;
  // The seven characters skipped are CR, LF and the five of the page command, so the search begins
  // after the second break.
  EXPECT_EQ(file.find("\\page", foo_mixed + 7), std::string::npos);  // two breaks only
}

TEST_F(RtfDocumentTest, LongFileNamesAreCutTo79Characters) {
  const std::string name(100, 'n');
  RtfDocument doc(fs, name, 32768);
  // The name is already cut before Close, and the file is created under the short form.
  EXPECT_EQ(doc.name(), name.substr(0, 79));
  Close(doc);
  EXPECT_TRUE(fs.Exists(name.substr(0, 79)));
}

TEST_F(RtfDocumentTest, AFullDiskLeavesTheErrorForTheRunToReport) {
  // The 210-byte header fits into 500 bytes but the 20 topics do not. The 256-byte buffer forces
  // writes during rendering, so the error turns up while topics are still left.
  fs.full_after["intwin.rtf"] = 500;
  RtfDocument doc(fs, "intwin.rtf", 256);
  for (int i = 0; i < 20; ++i) Register(doc, "T" + std::to_string(i), {" some text", " more"});
  Close(doc);  // the run goes on to its end
  EXPECT_TRUE(doc.failed());
  EXPECT_EQ(doc.error(), ENOSPC);
  EXPECT_EQ(doc.name(), "intwin.rtf");
  EXPECT_EQ(fs.Contents("intwin.rtf").size(), 500u);
  EXPECT_EQ(console.text().substr(kBlank.size(), 4), "0\r1\r");
}

TEST_F(RtfDocumentTest, AFileThatCannotBeCreatedIsAFailure) {
  // A folder of the same name makes creation fail with EISDIR. The constructor records that
  // without throwing, and registering and closing must still run through.
  fs.folders.push_back("intwin.rtf");
  RtfDocument doc(fs, "intwin.rtf", 32768);
  EXPECT_TRUE(doc.failed());
  EXPECT_EQ(doc.error(), EISDIR);
  Register(doc, "A");
  Close(doc);
  EXPECT_FALSE(fs.Exists("intwin.rtf"));
}

// Output files whose Close fails with EIO.
class FailingCloseFileSystem : public MemoryFileSystem {
 public:
  std::unique_ptr<OutputFile> CreateOutput(const std::string& name, int* error) override {
    auto inner = MemoryFileSystem::CreateOutput(name, error);
    // A failed creation is passed on as null, with the error set by the base class left in place.
    return inner ? std::make_unique<File>(std::move(inner)) : nullptr;
  }

 private:
  class File : public OutputFile {
   public:
    explicit File(std::unique_ptr<OutputFile> inner) : inner_(std::move(inner)) {}
    bool Write(const char* data, std::size_t n, int* error) override {
      return inner_->Write(data, n, error);
    }
    bool Close(int* error) override {
      // The inner file is closed first, then whatever it reported is replaced by EIO.
      inner_->Close(error);
      *error = EIO;
      return false;
    }

   private:
    std::unique_ptr<OutputFile> inner_;
  };
};

TEST_F(RtfDocumentTest, ACloseErrorIsAFailure) {
  FailingCloseFileSystem failing;
  RtfDocument doc(failing, "intwin.rtf", 32768);
  Close(doc);
  // Every byte has arrived, so only the result of closing can reveal the failure.
  EXPECT_EQ(failing.Contents("intwin.rtf"), std::string(kDocumentHeader) + "}");
  EXPECT_TRUE(doc.failed());
  EXPECT_EQ(doc.error(), EIO);
}

TEST_F(RtfDocumentTest, ARunStoppedWhileWritingKeepsTheTopicsBefore) {
  {
    RtfDocument doc(fs, "intwin.rtf", 32768);
    Register(doc, "A", {" \x02one\x02"});
    Register(doc, "B", {" \x02two\x02"});
    // The link in A is call 0 and gets number 1; the link in B is call 1, which throws out of
    // Close.
    resolver.stop_at_call = 1;
    try {
      Close(doc);
      ADD_FAILURE() << "the run did not stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.exit_code, 1);
    }
  }
  // Read only after the block has ended, because destroying the document writes out what it still
  // holds.
  const std::string file = fs.Contents("intwin.rtf");
  // The page break goes out before B's link is resolved, so it follows A even though B is never
  // finished.
  EXPECT_NE(file.find("{\\uldb one}{\\v 1}\r\n\\page"), std::string::npos) << file;
}

}  // namespace
}  // namespace wrenbic
