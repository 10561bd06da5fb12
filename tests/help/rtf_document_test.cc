/*
 * Checks an RTF document from its construction to its close, over in-memory file systems that can
 * be told to run full, refuse a file or fail a close. Topics go into the document's directory with
 * their bodies tied to a swap store; Close then writes them in name order, asks the resolver for
 * link numbers and reports progress on the console. File errors do not interrupt a run: they are
 * kept for failed() and error(), while a stop ordered by the resolver arrives as an exception. The
 * later tests repeat a run with and without pool threads and expect the same bytes and errors.
 */
#include "help/rtf_document.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <vector>

#include "help/swap_store.h"
#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

namespace wrenbic {
namespace {

class NumberResolver : public LinkResolver {
 public:
  std::uint16_t Resolve(std::size_t k, const TopicDirectory&, const TopicBody&) override {
    // The count goes up on every call, so stop_at_call = 1 lets the first link through and stops
    // at the second. The default of -1 matches no call, as the count starts at 0.
    if (stop_at_call == calls++) OrderlyStop("Internal error - invalid keyword number");
    return static_cast<std::uint16_t>(k + 1);
  }
  int calls = 0;
  int stop_at_call = -1;
};

const std::string kBlank = std::string(54, ' ') + "\r";

class RtfDocumentTest : public ::testing::Test {
 protected:
  // Puts a topic in the directory without writing anything. One link target is enough for the
  // lines used here, because NumberResolver looks only at the link's index.
  void Register(RtfDocument& doc, std::string_view name, std::vector<std::string> lines = {}) {
    auto body = std::make_unique<TopicBody>();
    for (const std::string& line : lines) body->AddLine(line);
    if (!lines.empty()) body->AddLinkTarget("x", 0);
    doc.directory().Insert(MakeTopicEntry(name, std::move(body), swap));
  }
  void Close(RtfDocument& doc) { doc.Close(console, swap, bold, resolver, pool); }

  MemoryFileSystem fs;
  StringConsole console;
  // Built from fs and console, so it has to stay declared after them: members are initialized in
  // the order of their declaration.
  SwapStore swap{fs, console, "topics.swp", 2048};
  std::vector<Text255> bold;
  NumberResolver resolver;
  // No threads, so tests that use the fixture's pool do all the writing on their own thread.
  WorkerPool pool{0};
};

TEST_F(RtfDocumentTest, HeaderIsThe210BytesOfFiveLines) {
  // The five lengths below add up to 200, and five CR LF pairs bring the total to 210.
  ASSERT_EQ(kDocumentHeader.size(), 210u);
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  for (std::size_t end; (end = kDocumentHeader.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lengths.push_back(end - start);
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{54, 27, 51, 47, 21}));
  // Holds only if the header ends with CR LF; bytes after the last pair would leave start short of
  // the size.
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
  Register(doc, "Foo", {std::string(" \x02link\x02")});
  Register(doc, "bar");
  Register(doc, "FOO");
  EXPECT_EQ(fs.Contents("intwin.rtf"), "");  // nothing leaves the buffer before closing
  Close(doc);
  // The progress count starts at 0 and so runs one behind the topic numbers: three topics show 0,
  // 1, 2, while their footnotes hold 1, 2, 3.
  EXPECT_EQ(console.text(), kBlank + "0\r1\r2\r");
  EXPECT_EQ(doc.directory().count(), 0u);

  const std::string file = fs.Contents("intwin.rtf");
  ASSERT_TRUE(file.starts_with(kDocumentHeader));
  const std::string topic = "\\pard\\keepn\\li1060\\fi-1060\r\n#{\\footnote{#} ";
  // Nothing stands between the header and the first topic, so a page break put before every topic
  // would fail the next check.
  const std::string bar = file.substr(kDocumentHeader.size());
  EXPECT_TRUE(bar.starts_with(topic + "1}\r\n${\\footnote{$} bar}")) << bar;
  // FOO, registered later, comes before Foo; "\page" sits between CR LF and the next topic.
  const std::size_t foo_upper = file.find("\r\n\\page" + topic + "2}\r\n${\\footnote{$} FOO}");
  const std::size_t foo_mixed = file.find("\r\n\\page" + topic + "3}\r\n${\\footnote{$} Foo}");
  EXPECT_NE(foo_upper, std::string::npos);
  EXPECT_NE(foo_mixed, std::string::npos);
  EXPECT_LT(foo_upper, foo_mixed);
  // The link is the first of its topic, so the resolver gets k = 0 and answers 1.
  EXPECT_TRUE(file.ends_with("\\par\\pard\\keep\r\n{\\uldb link}{\\v 1}\r\n}")) << file;
  // The match at foo_mixed starts with CR LF and "\page", 7 characters, so this search begins just
  // after the second break.
  EXPECT_EQ(file.find("\\page", foo_mixed + 7), std::string::npos);  // two breaks only
}

TEST_F(RtfDocumentTest, LongFileNamesAreCutTo79Characters) {
  const std::string name(100, 'n');
  RtfDocument doc(fs, name, 32768);
  EXPECT_EQ(doc.name(), name.substr(0, 79));
  Close(doc);
  EXPECT_TRUE(fs.Exists(name.substr(0, 79)));
}

TEST_F(RtfDocumentTest, AFullDiskLeavesTheErrorForTheRunToReport) {
  // The header takes 210 of these 500 bytes, and twenty topics need far more than the 290 left, so
  // the disk runs full in the middle of the topics.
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

// With threads, full buffers are written by one of them: a failure there is the same
// failure, and the bytes that fit are the same.
TEST_F(RtfDocumentTest, AFullDiskIsTheSameFailureWhenAThreadWritesTheBuffers) {
  std::string contents[2];
  for (std::size_t threads : {0u, 3u}) {
    MemoryFileSystem disk;
    disk.full_after["intwin.rtf"] = 70000;
    SwapStore store(disk, console, "topics.swp", 2048);
    WorkerPool writers(threads);
    {
      RtfDocument doc(disk, "intwin.rtf", 256);
      // A topic's first two lines alone take at least 47 bytes, so 2,000 topics need over 94,000
      // and are sure to pass the limit of 70,000.
      for (int i = 0; i < 2000; ++i) {
        auto body = std::make_unique<TopicBody>();
        body->AddLine(" some text " + std::to_string(i));
        doc.directory().Insert(MakeTopicEntry("T" + std::to_string(i), std::move(body), store));
      }
      doc.Close(console, store, bold, resolver, writers);
      EXPECT_TRUE(doc.failed()) << threads;
      EXPECT_EQ(doc.error(), ENOSPC) << threads;
    }
    contents[threads == 0 ? 0 : 1] = disk.Contents("intwin.rtf");
  }
  EXPECT_EQ(contents[0].size(), 70000u);
  EXPECT_EQ(contents[1], contents[0]);
}

TEST_F(RtfDocumentTest, AFileThatCannotBeCreatedIsAFailure) {
  fs.folders.push_back("intwin.rtf");
  RtfDocument doc(fs, "intwin.rtf", 32768);
  EXPECT_TRUE(doc.failed());
  // The error is known as soon as the document is constructed. Registering and closing must still
  // work afterwards, with no file behind them.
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
    // A null result is passed on as it is, with the error the base class reported, so a failed
    // creation is not mistaken for a file that fails to close.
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
      // The inner file is closed first, so its bytes are in place as after a normal close;
      // whatever error it gives is then replaced by EIO.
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
  EXPECT_EQ(failing.Contents("intwin.rtf"), std::string(kDocumentHeader) + "}");
  EXPECT_TRUE(doc.failed());
  EXPECT_EQ(doc.error(), EIO);
}

TEST_F(RtfDocumentTest, ARunStoppedWhileWritingKeepsTheTopicsBefore) {
  {
    RtfDocument doc(fs, "intwin.rtf", 32768);
    Register(doc, "A", {" \x02one\x02"});
    Register(doc, "B", {" \x02two\x02"});
    // A's link is call 0 and gets its number; B's link is call 1 and stops the run, after A is
    // complete and the page break before B is written.
    resolver.stop_at_call = 1;
    try {
      Close(doc);
      ADD_FAILURE() << "the run did not stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.exit_code, 1);
    }
  }
  const std::string file = fs.Contents("intwin.rtf");
  // Read after the block has ended, because the document writes out what it still holds when it is
  // destroyed.
  EXPECT_NE(file.find("{\\uldb one}{\\v 1}\r\n\\page"), std::string::npos) << file;
}

// A memory file system whose output files are created only once the test lets them, from
// whichever thread asks; with `fail_close` their Close fails with EIO.
class GatedFileSystem : public FailingCloseFileSystem {
 public:
  bool UsableFromThreads() const override { return true; }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& name, int* error) override {
    // Blocks until Open has been called; from then on every wait returns at once.
    let_open.wait();
    if (fail_close) return FailingCloseFileSystem::CreateOutput(name, error);
    return MemoryFileSystem::CreateOutput(name, error);
  }
  // May be called once per object: setting a promise a second time throws.
  void Open() { gate.set_value(); }
  bool fail_close = false;

 private:
  std::promise<void> gate;

 public:
  // Has to follow gate, since its initializer takes the future from that promise.
  std::shared_future<void> let_open = gate.get_future().share();
};

// Created and closed on threads of the pool, the document comes out as when this thread
// does both: an old one emptied, a failure to create or to close it reported after the
// close, and a run that stops before the close leaving the header.
TEST(RtfDocumentOpening, ADocumentCreatedOnAThreadComesOutTheSame) {
  enum Case { kOldDocument, kFolderInTheWay, kStoppedUnclosed, kCloseFails };
  struct Outcome {
    std::string contents;  // "-" when there is no file
    bool failed = false;
    int error = 0;
    std::string console;
  };
  const auto run = [](Case c, bool on_thread) {
    GatedFileSystem fs;
    fs.fail_close = c == kCloseFails;
    if (c == kFolderInTheWay) {
      fs.folders.push_back("intwin.rtf");
    } else {
      fs.Add("intwin.rtf", "an older document");
    }
    // Without threads the constructor creates the file itself and would wait for ever on a gate
    // that is opened later.
    if (!on_thread) fs.Open();
    StringConsole console;
    SwapStore swap(fs, console, "topics.swp", 2048);
    // Declared after fs and before the document, so it is destroyed after the document but while
    // the file system its threads use still exists.
    WorkerPool pool(on_thread ? 2 : 0);
    std::vector<Text255> bold;
    NumberResolver resolver;
    Outcome out;
    {
      RtfDocument doc(fs, "intwin.rtf", 32768, &pool);
      // The run goes on while the file is being created: the old one is still there.
      if (on_thread && c != kFolderInTheWay) {
        // Certain, not a matter of timing: the creation cannot get past the gate before Open is
        // called below.
        EXPECT_EQ(fs.Contents("intwin.rtf"), "an older document");
      }
      for (const char* name : {"B", "A"}) {
        auto body = std::make_unique<TopicBody>();
        body->AddLine(" \x02link\x02 text");
        body->AddLinkTarget("x", 0);
        doc.directory().Insert(MakeTopicEntry(name, std::move(body), swap));
      }
      if (on_thread) fs.Open();
      if (c != kStoppedUnclosed) {
        doc.Close(console, swap, bold, resolver, pool);
        // The close may still be running on a thread when Close returns, so the result is asked
        // for only after this wait.
        doc.WaitClosed();
        out.failed = doc.failed();
        out.error = doc.error();
      }
    }
    out.contents = fs.Exists("intwin.rtf") ? fs.Contents("intwin.rtf") : "-";
    out.console = console.text();
    return out;
  };
  for (const Case c : {kOldDocument, kFolderInTheWay, kStoppedUnclosed, kCloseFails}) {
    const Outcome at_once = run(c, false);
    const Outcome on_thread = run(c, true);
    EXPECT_EQ(on_thread.contents, at_once.contents) << c;
    EXPECT_EQ(on_thread.failed, at_once.failed) << c;
    EXPECT_EQ(on_thread.error, at_once.error) << c;
    EXPECT_EQ(on_thread.console, at_once.console) << c;
    if (c == kOldDocument) {
      EXPECT_TRUE(at_once.contents.ends_with("}")) << at_once.contents;
    }
    if (c == kFolderInTheWay) {
      EXPECT_EQ(at_once.error, EISDIR);
    }
    if (c == kStoppedUnclosed) {
      // The topics were inserted but never written, as that is Close's work; the header stands
      // alone, without the closing brace.
      EXPECT_EQ(at_once.contents, kDocumentHeader);
    }
    if (c == kCloseFails) {
      EXPECT_TRUE(at_once.failed);
      EXPECT_EQ(at_once.error, EIO);
    }
  }
}

}  // namespace
}  // namespace wrenbic
