// Closing a document renders its topics on the pool's threads ahead of the writing thread.
// Whatever the number of threads, the document, the console and the point where a failure
// stops the run must be the same as when one thread does everything.

#include "help/topic_renderer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "help/rtf_document.h"
#include "help/swap_store.h"
#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"
#include "platform/worker_pool.h"

namespace wrenbic {
namespace {

constexpr char kL = kLinkMark;

// Resolves a key to the position of the first name that begins with it, and reports every
// key beginning with '?' with the title of the topic that holds the link (as the real
// resolver's reports do). The key "STOP" ends the run. Forks share nothing.
class SearchResolver : public LinkResolver {
 public:
  explicit SearchResolver(Console& console) : console_(console) {}
  std::uint16_t Resolve(std::size_t k, const TopicDirectory& directory,
                        const TopicBody& body) override {
    const std::string key(body.LinkTargets[k]);
    if (key == "STOP") OrderlyStop("Internal error - invalid keyword number");
    if (key.starts_with("?")) console_.Line(std::string(body.Title.view()) + " links " + key);
    bool found = false;
    const std::size_t at = directory.Search(key.starts_with("?") ? key.substr(1) : key, &found);
    return at < directory.count() ? directory.at(at).Number : 1;
  }
  std::unique_ptr<LinkResolver> Fork(Console& reports) const override {
    return std::make_unique<SearchResolver>(reports);
  }

 private:
  Console& console_;
};

// A swap file whose positional reads fail with EIO when they take in a chosen byte.
class FailingReadFileSystem : public MemoryFileSystem {
 public:
  std::int64_t fail_from = -1;
  std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* error) override {
    auto inner = MemoryFileSystem::CreateByteFile(name, error);
    return inner ? std::make_unique<File>(std::move(inner), *this) : nullptr;
  }

 private:
  class File : public ByteFile {
   public:
    File(std::unique_ptr<ByteFile> inner, FailingReadFileSystem& fs)
        : inner_(std::move(inner)), fs_(fs) {}
    bool Write(const char* data, std::size_t n, int* error) override {
      return inner_->Write(data, n, error);
    }
    std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
      return inner_->Read(buf, n, error);
    }
    std::ptrdiff_t ReadAt(char* buf, std::size_t n, std::int64_t pos, int* error) override {
      if (fs_.fail_from >= pos && pos + static_cast<std::int64_t>(n) > fs_.fail_from) {
        *error = EIO;
        return -1;
      }
      return inner_->ReadAt(buf, n, pos, error);
    }
    bool Seek(std::int64_t pos, int* error) override { return inner_->Seek(pos, error); }
    std::int64_t Size(int* error) override { return inner_->Size(error); }
    bool Truncate(int* error) override { return inner_->Truncate(error); }
    bool Close(int* error) override { return inner_->Close(error); }

   private:
    std::unique_ptr<ByteFile> inner_;
    FailingReadFileSystem& fs_;
  };
};

// What closing a document gave: the file, the console, and the stop if there was one.
struct Outcome {
  std::string document;
  std::string console;
  std::string stop;  // empty: the document was closed
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "stop \"" << o.stop << "\", " << o.document.size() << " document bytes, console:\n"
             << o.console;
}

// How the topics are made and what goes wrong while they are written.
struct Faults {
  std::size_t topics = 700;    // more than the renderer's window
  std::size_t stop_at = 0;     // 1-based topic whose first link is "STOP"; 0: none
  std::size_t damage_at = 0;   // 1-based topic whose swap record is damaged; 0: none
  std::size_t fail_at = 0;     // 1-based topic whose record cannot be read; 0: none
  bool absent_bodies = false;  // every seventh entry has no body
  std::size_t big_every = 0;   // every so many topics one has thousands of lines; 0: none
};

std::string Name(std::size_t t) { return "T" + std::to_string(100000 + t); }

Outcome CloseWith(const Faults& setup, std::size_t threads) {
  FailingReadFileSystem fs;
  StringConsole console;
  Outcome out;
  {
    SwapStore swap(fs, console, "topics.swp", 4096);
    RtfDocument doc(fs, "intwin.rtf", 1024);
    std::vector<std::int64_t> record_at(setup.topics + 1, -1);
    for (std::size_t t = 1; t <= setup.topics; ++t) {
      auto entry = std::make_unique<TopicEntry>();
      entry->Name = Name(t);
      if (!(setup.absent_bodies && t % 7 == 0)) {
        auto body = std::make_unique<TopicBody>();
        body->SetTitle("Title " + std::to_string(t));
        if (t % 3 == 0) body->SetSubtitle("sub {" + std::to_string(t) + "}");
        const std::size_t lines = setup.big_every != 0 && t % setup.big_every == 0 ? 3000 : 3;
        for (std::size_t l = 0; l < lines; ++l) {
          body->AddLine(" see " + std::string(1, kL) + "there" + kL + " and " + kL + "here" + kL +
                        " \\ " + std::to_string(l));
          body->AddLinkTarget(setup.stop_at == t && l == 0 ? "STOP" : Name((t * 7 + l) % 900), 0);
          body->AddLinkTarget("?" + Name((t * 13 + l) % 1000), 0);
        }
        entry->Body = std::move(body);
        swap.SwapOut(*entry->Body);
        record_at[t] = entry->Body->SwapPos;
      }
      doc.directory().Insert(std::move(entry));
    }
    if (setup.damage_at != 0) {
      // A line count that is not the body's: the record is not this body's.
      swap.CheckReadable(*doc.directory().at(setup.damage_at - 1).Body);  // writes it all out
      fs.files["topics.swp"][record_at[setup.damage_at]] ^= 0x40;
    }
    if (setup.fail_at != 0) fs.fail_from = record_at[setup.fail_at];
    WorkerPool pool(threads);
    SearchResolver resolver(console);
    std::vector<Text255> bold = {"here"};
    try {
      doc.Close(console, swap, bold, resolver, pool);
    } catch (const RunStop& stop) {
      out.stop = stop.message;
    }
  }
  out.document = fs.Contents("intwin.rtf");
  out.console = console.text();
  return out;
}

TEST(TopicRendererTest, EveryNumberOfThreadsGivesTheSameDocumentAndConsole) {
  struct Case {
    const char* what;
    Faults setup;
    std::string stop;
  };
  const Case cases[] = {
      {"plain", Faults{}, ""},
      {"absent bodies and large topics", Faults{.absent_bodies = true, .big_every = 97}, ""},
      {"a link without target midway", Faults{.stop_at = 450},
       "Internal error - invalid keyword number"},
      {"a damaged record midway", Faults{.damage_at = 333}, "Swapping error 2"},
      {"reads failing midway", Faults{.fail_at = 520}, "Swapping error 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome alone = CloseWith(c.setup, 0);
    EXPECT_EQ(alone.stop, c.stop);
    if (c.stop.empty()) {
      EXPECT_TRUE(alone.document.ends_with("}")) << alone.document.size();
      EXPECT_NE(alone.console.find(" links ?"), std::string::npos);
    }
    for (std::size_t threads : {1u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(CloseWith(c.setup, threads), alone);
    }
  }
}

TEST(TopicRendererTest, AStoppedRunEndsAtTheTopicThatFailed) {
  Faults setup{.stop_at = 450};
  const Outcome out = CloseWith(setup, 4);
  // The topics before it are all there, and of the failing one what came before its link.
  EXPECT_NE(out.document.find("${\\footnote{$} " + Name(449) + "}"), std::string::npos);
  EXPECT_TRUE(out.document.ends_with("\\keep\r\nsee {\\uldb t{\\b here}"))
      << out.document.substr(out.document.size() - 80);
  EXPECT_TRUE(out.console.ends_with("\n448\r")) << out.console.substr(out.console.size() - 40);

  setup = {.fail_at = 520};
  const Outcome read = CloseWith(setup, 4);
  EXPECT_TRUE(read.console.ends_with(
      "\n518\rCannot read topics.swp: " + std::string(std::strerror(EIO)) + "\n"))
      << read.console.substr(read.console.size() - 80);
  EXPECT_TRUE(read.document.ends_with("\\page")) << read.document.substr(read.document.size() - 40);
}

}  // namespace
}  // namespace wrenbic
