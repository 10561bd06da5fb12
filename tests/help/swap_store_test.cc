#include "help/swap_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

using Bytes = std::string;

std::unique_ptr<TopicBody> Body(std::vector<std::string> lines, std::string subtitle = "") {
  auto body = std::make_unique<TopicBody>();
  for (const std::string& line : lines) body->AddLine(line);
  body->SetSubtitle(subtitle);
  return body;
}

// A body that is swapped out keeps its line count, so for such a body this gives that many empty
// strings rather than an empty vector.
std::vector<std::string> LinesOf(const TopicBody& body) {
  std::vector<std::string> out;
  for (const Text255& line : body.Lines) out.push_back(line.str());
  return out;
}

// Runs f and hands back the RunStop it throws. If f returns normally, the test is marked failed
// and a stop with code 0 and no message is returned, so the caller's own comparison still has a
// value to work on. Other exceptions pass through.
template <typename F>
RunStop StopOf(F&& f) {
  try {
    f();
  } catch (const RunStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "the run did not stop";
  return RunStop{0, ""};
}

class SwapStoreTest : public ::testing::Test {
 protected:
  // The bytes on file once everything pending is written: swapping a body in flushes.
  const std::string& FileAfterFlush() {
    // The probe has no lines and no subtitle, so its record is 3 bytes: 00 00 for the count and 00
    // for the subtitle. It lands behind the other records, and each call adds another 3 bytes, so
    // callers compare a prefix or allow for it in the size.
    TopicBody probe;
    swap.SwapOut(probe);
    swap.SwapIn(probe);
    return fs.Contents("topics.swp");
  }

  // The order of these members matters: the store is built from the file system and the console,
  // so they must come first and be destroyed after it.
  MemoryFileSystem fs;
  StringConsole console;
  SwapStore swap{fs, console, "topics.swp", 2048};
};

TEST_F(SwapStoreTest, RecordsAreWrittenBackToBackFromByteZero) {
  auto empty = Body({});
  auto two = Body({"AB", ""}, "S");
  auto full = Body({std::string(255, 'z')});
  swap.SwapOut(*empty);
  swap.SwapOut(*two);
  swap.SwapOut(*full);
  // A record is a two-byte line count, low byte first, then a length byte and the text for each
  // line and for the subtitle. The empty body takes 2 + 1 = 3 bytes and the second 2 + 3 + 1 + 2 =
  // 8, so the third starts at 3 + 8 = 11.
  EXPECT_EQ(empty->SwapPos, 0);
  EXPECT_EQ(two->SwapPos, 3);
  EXPECT_EQ(full->SwapPos, 11);
  // The explicit lengths keep the zero bytes, at which a plain literal would end. "AB" stands in a
  // literal of its own because A and B are hex digits and would be read as part of the \x02
  // escape.
  const Bytes expected = Bytes("\x00\x00\x00", 3) +
                         Bytes(
                             "\x02\x00\x02"
                             "AB"
                             "\x00\x01S",
                             8) +
                         Bytes("\x01\x00\xFF", 3) + std::string(255, 'z') + Bytes(1, '\0');
  EXPECT_EQ(FileAfterFlush().substr(0, expected.size()), expected);
  EXPECT_TRUE(console.text().empty());
}

TEST_F(SwapStoreTest, SwapInRestoresLinesAndSubtitleInAnyOrder) {
  std::vector<std::unique_ptr<TopicBody>> bodies;
  // Records larger than the buffer, with marks, empty lines and a subtitle.
  for (int t = 0; t < 5; ++t) {
    std::vector<std::string> lines;
    // Four of the 30 lines are empty (i = 3, 10, 17 and 24) and the other 26 take 160 bytes each
    // with their length byte, so a record is a little over 4160 bytes, about two buffers.
    for (int i = 0; i < 30; ++i) {
      lines.push_back(
          i % 7 == 3 ? "" : " \x02INT " + std::to_string(t) + "\x02 " + std::string(150, 'a' + t));
    }
    bodies.push_back(Body(lines, t % 2 ? "sub " + std::to_string(t) : ""));
  }
  std::vector<std::vector<std::string>> expected;
  for (auto& body : bodies) {
    expected.push_back(LinesOf(*body));
    swap.SwapOut(*body);
  }
  for (int t : {3, 0, 4, 1, 2}) {
    TopicBody& body = *bodies[t];
    swap.SwapIn(body);
    EXPECT_FALSE(body.Swapped);
    EXPECT_EQ(LinesOf(body), expected[t]);
    EXPECT_EQ(body.Subtitle, t % 2 ? "sub " + std::to_string(t) : "");
    swap.SwapIn(body);  // in memory: nothing happens
    EXPECT_EQ(LinesOf(body), expected[t]);
  }
}

TEST_F(SwapStoreTest, RecordsComeBackWhateverTheirSizesAndOrder) {
  // Records from empty to larger than one read of the store brings in, read forwards (as
  // the document mostly does), backwards and shuffled.
  std::vector<std::unique_ptr<TopicBody>> bodies;
  std::vector<std::vector<std::string>> expected;
  for (int t = 0; t < 40; ++t) {
    std::vector<std::string> lines;
    // The number of lines jumps about from one record to the next: none for t = 0, 37 for t = 1
    // and 129 for t = 7 (259 % 130).
    for (int i = 0; i < (t * 37) % 130; ++i) {
      lines.push_back(std::to_string(t) + ":" + std::to_string(i) + std::string(140, 'a' + t % 26));
    }
    bodies.push_back(Body(lines, "sub " + std::to_string(t)));
    expected.push_back(lines);
    swap.SwapOut(*bodies.back());
  }
  std::vector<int> order;
  for (int t = 0; t < 40; ++t) order.push_back(t);
  for (int t = 39; t >= 0; --t) order.push_back(t);
  // 17 and 40 share no factor, so this visits each body exactly once, in the order 0, 17, 34, 11
  // and so on.
  for (int t = 0; t < 40; ++t) order.push_back((t * 17) % 40);
  for (int t : order) {
    TopicBody& body = *bodies[t];
    swap.SwapIn(body);
    ASSERT_EQ(LinesOf(body), expected[t]) << t;
    EXPECT_EQ(body.Subtitle, "sub " + std::to_string(t));
    // The record is already in the store, so this only drops the lines again; the next pass reads
    // from the same position.
    swap.SwapOut(body);
  }
}

TEST_F(SwapStoreTest, ASecondSwapOutOnlyReleasesTheLines) {
  auto body = Body({"one", "two"}, "S");
  auto other = Body({"x"});
  swap.SwapOut(*body);
  swap.SwapOut(*body);  // already out: nothing
  swap.SwapOut(*other);
  // The first record takes 2 + 4 + 4 + 2 = 12 bytes: the count, two counted lines and the counted
  // subtitle. Had the repeated SwapOut written it again, this position would be 24.
  EXPECT_EQ(other->SwapPos, 12);  // one record before it
  swap.SwapIn(*body);
  swap.SwapOut(*body);
  EXPECT_TRUE(body->Swapped);
  EXPECT_EQ(body->SwapPos, 0);
  EXPECT_TRUE(body->Lines[0].empty());
  EXPECT_TRUE(body->Subtitle.empty());
  EXPECT_EQ(FileAfterFlush().size(), 12u + 5u + 3u);  // the two records and the probe's
  swap.SwapIn(*body);
  EXPECT_EQ(LinesOf(*body), (std::vector<std::string>{"one", "two"}));
}

TEST_F(SwapStoreTest, RecordsWrittenAfterAReadAreAppended) {
  auto first = Body({"first"});
  swap.SwapOut(*first);
  swap.SwapIn(*first);  // moves the file position to the first record
  // The first record is 2 + 6 + 1 = 9 bytes. The next one must go to byte 9 even though the read
  // has moved the file position; reading the first body once more shows that its record was not
  // overwritten.
  auto second = Body({"second"});
  swap.SwapOut(*second);
  swap.SwapIn(*second);
  swap.SwapIn(*first);
  EXPECT_EQ(LinesOf(*first), std::vector<std::string>{"first"});
  EXPECT_EQ(LinesOf(*second), std::vector<std::string>{"second"});
  EXPECT_EQ(second->SwapPos, 9);
}

// Bodies whose lines are written straight into the pending bytes (lent) leave the same file
// and the same records as bodies filled on their own, however their filling, the other
// stream's records and the writing out of full buffers interleave.
TEST(SwapStoreLendTest, LentBodiesLeaveTheFileAsBodiesOfTheirOwn) {
  const auto run = [](bool lend, std::vector<std::vector<std::string>>* read_back) {
    MemoryFileSystem fs;
    StringConsole console;
    SwapStore swap{fs, console, "topics.swp", 2048};
    std::vector<std::unique_ptr<TopicBody>> bodies;
    const auto open = [&](SwapStore::Stream stream) {
      bodies.push_back(std::make_unique<TopicBody>());
      if (lend) swap.Lend(*bodies.back(), stream);
      return bodies.back().get();
    };
    const auto text = [](int i) {
      return std::string(1 + i * 37 % 250, static_cast<char>('a' + i % 26));
    };
    for (int topic = 0; topic < 12; ++topic) {
      TopicBody* body = open(SwapStore::Stream::kMain);
      const std::size_t at = bodies.size() - 1;
      for (int i = 0; i < 5 + topic * 7; ++i) {
        body->AddLine(text(topic + i));
        if (i % 6 == 5) {
          // A table cut out of the topic, filled and written while the topic stays open.
          TopicBody* table = open(SwapStore::Stream::kSide);
          for (int k = 0; k < 1 + i % 9; ++k) table->AddLine(text(k + i));
          table->SetSubtitle("table");
          swap.SwapOut(*table, SwapStore::Stream::kSide);
        }
        if (i % 11 == 10) body->Lines.pop_back();  // a caption taken out again
      }
      if (topic == 7) {
        // A body of another kind goes before the open one: the open one takes its lines back.
        auto other = Body({"other", ""}, "sub");
        swap.SwapOut(*other);
        bodies.push_back(std::move(other));
      }
      if (topic == 9) {
        bodies[at].reset();  // dropped before it is written
      } else {
        swap.SwapOut(*body);
      }
    }
    std::vector<std::int64_t> places;
    for (auto& body : bodies) {
      if (!body) continue;
      swap.SwapIn(*body);
      places.push_back(body->SwapPos);
      read_back->push_back(LinesOf(*body));
    }
    return std::make_pair(fs.Contents("topics.swp"), places);
  };
  std::vector<std::vector<std::string>> own_lines;
  std::vector<std::vector<std::string>> lent_lines;
  const auto own = run(false, &own_lines);
  const auto lent = run(true, &lent_lines);
  EXPECT_GT(own.first.size(), 3 * 2048u);
  EXPECT_EQ(lent.first, own.first);
  EXPECT_EQ(lent.second, own.second);
  EXPECT_EQ(lent_lines, own_lines);
}

// A body lent room by a store that goes away keeps its lines.
TEST(SwapStoreLendTest, ABodyOutlivingTheStoreKeepsItsLines) {
  MemoryFileSystem fs;
  StringConsole console;
  TopicBody body;
  {
    SwapStore swap{fs, console, "topics.swp", 2048};
    swap.Lend(body, SwapStore::Stream::kMain);
    body.AddLine("kept");
  }
  body.AddLine("after");
  EXPECT_EQ(LinesOf(body), (std::vector<std::string>{"kept", "after"}));
}

TEST_F(SwapStoreTest, LineCountIsReadAsUnsigned) {
  auto body = std::make_unique<TopicBody>();
  for (int i = 0; i < 65535; ++i) body->AddLine(i % 2 ? "" : std::to_string(i));
  const std::vector<std::string> expected = LinesOf(*body);
  swap.SwapOut(*body);
  // A count of 65535 is stored as FF FF, which a signed 16-bit read would turn into -1. No flush
  // is needed to see it: the record is many times the size of the buffer, so its start is already
  // on file.
  EXPECT_EQ(fs.Contents("topics.swp").substr(0, 2), Bytes("\xFF\xFF"));
  swap.SwapIn(*body);
  EXPECT_EQ(LinesOf(*body), expected);
}

TEST_F(SwapStoreTest, SwapInWithoutRecordIsSwappingError2) {
  TopicBody body;
  body.AddLine("never written");
  body.Swapped = true;  // as a body swapped out while the store had failed
  const RunStop stop = StopOf([&] { swap.SwapIn(body); });
  EXPECT_EQ(stop.exit_code, 1);
  EXPECT_EQ(stop.message, "Swapping error 2");
}

TEST_F(SwapStoreTest, ARecordCutShortIsSwappingError2) {
  auto body = Body({"abcdef"});
  swap.SwapOut(*body);
  FileAfterFlush();
  // The record is 10 bytes (2 of count, 1 + 6 of text, 1 of subtitle), so this cut falls after
  // "ab". The flush has to come first, since until then the record is in the buffer and the file
  // has nothing to cut.
  fs.files["topics.swp"].resize(5);  // the file ends inside the record
  EXPECT_EQ(StopOf([&] { swap.SwapIn(*body); }).message, "Swapping error 2");
  EXPECT_EQ(console.text(), "Cannot read topics.swp: unexpected end of file\n");
}

TEST_F(SwapStoreTest, ARecordOfAnotherLineCountIsSwappingError2) {
  auto body = Body({"one", "two"});
  swap.SwapOut(*body);
  FileAfterFlush();
  // The body still knows its own line count while it is out, which is what the count in the record
  // can be held against.
  fs.files["topics.swp"][0] = '\x03';  // three lines, where the body has two
  EXPECT_EQ(StopOf([&] { swap.SwapIn(*body); }).message, "Swapping error 2");
}

TEST_F(SwapStoreTest, ARecordWhoseTextsDoNotFillItIsSwappingError2) {
  // Record: 02 00, 03 "one", 03 "two", 00 (12 bytes). Each damaged length byte makes the
  // texts overrun the record or end before it.
  for (std::size_t at : {2u, 6u, 10u}) {
    auto body = Body({"one", "two"});
    swap.SwapOut(*body);
    FileAfterFlush();
    fs.files["topics.swp"][body->SwapPos + at] = '\x02';
    EXPECT_EQ(StopOf([&] { swap.SwapIn(*body); }).message, "Swapping error 2") << at;
  }
  // The same in a record of many long lines (30 of 100 bytes), walked four at a time: one
  // line a byte shorter or longer, or much longer.
  for (const char damaged : {'\x63', '\x65', '\xFF'}) {
    auto body = Body(std::vector<std::string>(30, std::string(100, 'x')));
    swap.SwapOut(*body);
    FileAfterFlush();
    fs.files["topics.swp"][body->SwapPos + 2 + 5 * 101] = damaged;
    EXPECT_EQ(StopOf([&] { swap.SwapIn(*body); }).message, "Swapping error 2");
  }
}

TEST_F(SwapStoreTest, FullDiskIsReportedOnceAndLaterBodiesGetNoRecord) {
  fs.full_after["topics.swp"] = 3000;
  std::vector<std::unique_ptr<TopicBody>> bodies;
  // Each record is 2 + 201 + 201 + 4 = 408 bytes. The first buffer of 2048 bytes fits under the
  // limit of 3000, the second would reach 4096 and does not, and it fills during the eleventh
  // body, well before the loop ends.
  for (int t = 0; t < 30; ++t) {
    bodies.push_back(Body({std::string(200, 'a'), std::string(200, 'b')}, "sub"));
    swap.SwapOut(*bodies.back());
  }
  EXPECT_TRUE(swap.failed());
  EXPECT_EQ(swap.error(), ENOSPC);
  EXPECT_EQ(console.text(), "Cannot write topics.swp: No space left on device\n");
  EXPECT_EQ(bodies[0]->SwapPos, 0);  // written before the failure was known
  const TopicBody& last = *bodies.back();
  EXPECT_EQ(last.SwapPos, -1);
  EXPECT_TRUE(last.Swapped);
  EXPECT_TRUE(last.Lines[0].empty());  // released all the same
  EXPECT_TRUE(last.Subtitle.empty());
  // No topic comes back from a failed store: its record may be incomplete.
  EXPECT_EQ(StopOf([&] { swap.SwapIn(*bodies[0]); }).message, "Swapping error 2");
  EXPECT_EQ(StopOf([&] { swap.SwapIn(*bodies.back()); }).message, "Swapping error 2");
  EXPECT_LE(fs.Contents("topics.swp").size(), 3000u);
}

TEST(SwapStoreCreateTest, AFileThatCannotBeCreatedFailsAtOnce) {
  MemoryFileSystem fs;
  // A folder of the same name makes the creation fail. The store creates its file in the
  // constructor, so it is in the failed state before any body is swapped out.
  fs.folders.push_back("topics.swp");
  StringConsole console;
  SwapStore swap(fs, console, "topics.swp", 2048);
  EXPECT_TRUE(swap.failed());
  EXPECT_EQ(console.text(), "Cannot create topics.swp: Is a directory\n");
  auto body = Body({"line"});
  swap.SwapOut(*body);
  EXPECT_EQ(body->SwapPos, -1);
  EXPECT_TRUE(body->Lines[0].empty());
  EXPECT_EQ(StopOf([&] { swap.SwapIn(*body); }).message, "Swapping error 2");
  swap.Finish();
  EXPECT_EQ(console.text(), "Cannot create topics.swp: Is a directory\n");  // reported once
}

// Positioning or reading fails with EIO once the matching flag is set.
class BrokenByteFileSystem : public MemoryFileSystem {
 public:
  bool broken_seek = false;
  bool broken_read = false;

  // Wraps the file that the in-memory system creates. The wrapper reads the flags through a
  // reference at each call, so setting one also affects a file that is already open. A null result
  // is passed on with the error the base class left.
  std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* error) override {
    auto inner = MemoryFileSystem::CreateByteFile(name, error);
    return inner ? std::make_unique<File>(std::move(inner), *this) : nullptr;
  }

 private:
  class File : public ByteFile {
   public:
    File(std::unique_ptr<ByteFile> inner, BrokenByteFileSystem& fs)
        : inner_(std::move(inner)), fs_(fs) {}
    bool Write(const char* data, std::size_t n, int* error) override {
      return inner_->Write(data, n, error);
    }
    std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
      if (fs_.broken_read) {
        *error = EIO;
        return -1;
      }
      return inner_->Read(buf, n, error);
    }
    // Fails on the same flag as Read, so the test holds whichever of the two the store reads with.
    std::ptrdiff_t ReadAt(char* buf, std::size_t n, std::int64_t pos, int* error) override {
      if (fs_.broken_read) {
        *error = EIO;
        return -1;
      }
      return inner_->ReadAt(buf, n, pos, error);
    }
    bool Seek(std::int64_t pos, int* error) override {
      if (fs_.broken_seek) {
        *error = EIO;
        return false;
      }
      return inner_->Seek(pos, error);
    }
    std::int64_t Size(int* error) override { return inner_->Size(error); }
    bool Truncate(int* error) override { return inner_->Truncate(error); }
    bool Close(int* error) override { return inner_->Close(error); }

   private:
    std::unique_ptr<ByteFile> inner_;
    BrokenByteFileSystem& fs_;
  };
};

TEST(SwapStoreFailureTest, SeekOrReadFailureIsReportedAndStopsTheRun) {
  struct Case {
    bool seek, read;
    std::string report;
  };
  for (const Case& c : {Case{true, false, "Cannot seek in topics.swp: Input/output error\n"},
                        Case{false, true, "Cannot read topics.swp: Input/output error\n"}}) {
    BrokenByteFileSystem fs;
    StringConsole console;
    SwapStore swap(fs, console, "topics.swp", 2048);
    auto body = Body({"line"});
    swap.SwapOut(*body);
    // The flags are set after SwapOut and leave writing intact, so the pending record can still be
    // flushed and the report names the seek or the read rather than a write.
    fs.broken_seek = c.seek;
    fs.broken_read = c.read;
    EXPECT_EQ(StopOf([&] { swap.SwapIn(*body); }).message, "Swapping error 2");
    EXPECT_EQ(console.text(), c.report);
    EXPECT_TRUE(swap.failed());
    auto later = Body({"later"});
    swap.SwapOut(*later);  // the error state skips every further write
    EXPECT_EQ(later->SwapPos, -1);
  }
}

TEST_F(SwapStoreTest, FinishEmptiesAndClosesTheFile) {
  auto body = Body({"some text"});
  swap.SwapOut(*body);
  FileAfterFlush();
  // This record is 2 + 20 + 1 = 23 bytes, far less than a buffer, so it is still pending when
  // Finish runs. Finish must leave no trace of it and report nothing; the file itself remains,
  // empty, until Remove deletes it.
  auto pending = Body({"still in the buffer"});
  swap.SwapOut(*pending);
  swap.Finish();
  EXPECT_EQ(fs.Contents("topics.swp"), "");
  EXPECT_TRUE(console.text().empty());
  int error = 0;
  EXPECT_TRUE(fs.Remove("topics.swp", &error));
}

}  // namespace
}  // namespace wrenbic

namespace wrenbic {
namespace {

// A memory file system that counts the bytes its byte files give to reads.
class CountingFileSystem : public MemoryFileSystem {
 public:
  std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* error) override {
    std::unique_ptr<ByteFile> file = MemoryFileSystem::CreateByteFile(name, error);
    if (file == nullptr) return nullptr;
    return std::make_unique<Counted>(std::move(file), bytes_read);
  }
  std::size_t bytes_read = 0;

 private:
  class Counted : public ByteFile {
   public:
    Counted(std::unique_ptr<ByteFile> file, std::size_t& read)
        : file_(std::move(file)), read_(read) {}
    bool Write(const char* data, std::size_t n, int* error) override {
      return file_->Write(data, n, error);
    }
    std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
      return Count(file_->Read(buf, n, error));
    }
    std::ptrdiff_t ReadAt(char* buf, std::size_t n, std::int64_t pos, int* error) override {
      return Count(file_->ReadAt(buf, n, pos, error));
    }
    bool Seek(std::int64_t pos, int* error) override { return file_->Seek(pos, error); }
    std::int64_t Size(int* error) override { return file_->Size(error); }
    bool Truncate(int* error) override { return file_->Truncate(error); }
    bool Close(int* error) override { return file_->Close(error); }

   private:
    std::ptrdiff_t Count(std::ptrdiff_t n) {
      if (n > 0) read_ += static_cast<std::size_t>(n);
      return n;
    }
    std::unique_ptr<ByteFile> file_;
    std::size_t& read_;
  };
};

// Records of both streams, read back in a planned order unlike the order they were written
// in (the side stream's first, as table topics are): each comes back whole, and the file is
// read once over, however the records lie.
TEST(SwapStorePlannedReads, EachRecordComesBackOnceInThePlannedOrder) {
  CountingFileSystem fs;
  StringConsole console;
  SwapStore swap(fs, console, "topics.swp", 2048);
  std::vector<std::unique_ptr<TopicBody>> bodies;
  for (int t = 0; t < 400; ++t) {
    std::vector<std::string> lines;
    for (int l = 0; l < t % 7; ++l) lines.push_back(std::string(t % 200, 'a' + l));
    bodies.push_back(Body(lines, t % 5 == 0 ? "sub" : ""));
    swap.SwapOut(*bodies.back(), t % 3 == 0 ? SwapStore::Stream::kSide : SwapStore::Stream::kMain);
  }
  // A record of the side stream can be read before its stream is written out.
  swap.SwapIn(*bodies[3]);
  EXPECT_EQ(LinesOf(*bodies[3]).size(), 3u);
  swap.SwapOut(*bodies[3]);
  swap.WriteSideStream();
  std::vector<int> order;
  for (int t = 0; t < 400; t += 3) order.push_back(t);  // the side stream first
  for (int t = 398; t >= 0; --t) {
    if (t % 3 != 0) order.push_back(t);  // then the main one, backwards
  }
  std::vector<SwapStore::Place> places;
  std::size_t written = 0;
  for (int t : order) {
    places.push_back({bodies[t]->SwapPos, bodies[t]->SwapLength});
    written += bodies[t]->SwapLength;
  }
  fs.bytes_read = 0;
  swap.PlanReads(places);
  for (int t : order) {
    const SwapStore::Stored stored = swap.Read(*bodies[t]);
    EXPECT_EQ(stored.count, static_cast<std::size_t>(t % 7)) << t;
    EXPECT_EQ(stored.subtitle, t % 5 == 0 ? "sub" : "") << t;
    if (t % 7 > 0) {
      EXPECT_EQ(stored.lines.substr(1, t % 200), std::string(t % 200, 'a')) << t;
    }
  }
  EXPECT_EQ(fs.bytes_read, written);
  EXPECT_TRUE(console.text().empty());
}

}  // namespace
}  // namespace wrenbic
