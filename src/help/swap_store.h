#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "help/read_window.h"
#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace wrenbic {

// The scratch file "topics.swp" that holds the lines and subtitle of every registered topic
// until the document writes it. Records are appended back to back in registration order:
//   2 bytes  line count n (little-endian, read as unsigned)
//   n times  1 length byte + that many bytes
//   1 length byte + bytes of the subtitle (0 when there is none)
// The stream keeps an error state: after the first failure every write is skipped and the
// size query gives -1. The failure is reported on the console once, when it happens.
class SwapStore {
 public:
  // Creates the file anew with a buffer of `buffer_size` bytes.
  SwapStore(FileSystem& fs, Console& console, std::string name, std::size_t buffer_size);
  ~SwapStore();

  // Moves the body's lines and subtitle out of memory; writes the record the first time only.
  // Records of the side stream wait in a buffer of their own and go into the file together,
  // a buffer at a time, so that records read one after the other lie together in the file
  // even when they were made between those of the main stream. A record there has its place
  // (SwapPos) once its buffer is written out.
  enum class Stream { kMain, kSide };
  void SwapOut(TopicBody& body, Stream stream = Stream::kMain);
  // Lets the lines of an empty body be written straight into the pending bytes of `stream`,
  // where its record will lie, so that swapping it out there copies nothing. One body per
  // stream at a time: lending to another takes the lines of the one before back into a room
  // of its own, as does swapping out any other body of that stream while it is open.
  void Lend(TopicBody& body, Stream stream);
  // Writes out the records waiting in the side stream, so that every record has its place.
  void WriteSideStream();
  // Brings the lines and subtitle back; "Swapping error 2" (exit 1) when the body has no
  // record.
  void SwapIn(TopicBody& body);
  // The lines (as counted texts, back to back), their number and the subtitle of a
  // swapped-out body's record, read without bringing them into the body: valid until the
  // store is used again. "Swapping error 2" (exit 1) as for SwapIn.
  struct Stored {
    std::string_view lines;
    std::size_t count;
    std::string_view subtitle;
  };
  Stored Read(const TopicBody& body);
  // Says in which order the records will be read: the records at `records[0]`,
  // `records[1]`, ... (their places and lengths). Reads of them in that order then take in
  // each record once, in large blocks: a read goes on over the records that follow in the
  // file as long as they are wanted soon, and what it brought waits in memory, within a
  // bound, until it is wanted. Reads of other records, or out of that order, are served as
  // before.
  struct Place {
    std::int64_t pos;
    std::uint32_t length;
  };
  void PlanReads(const std::vector<Place>& records);
  // Takes a record apart: true, with `stored` set, when it holds `count` counted texts and
  // the subtitle and nothing more.
  static bool Parse(std::string_view record, std::size_t count, Stored* stored);

  // Empties the file and closes it (the run deletes it afterwards).
  void Finish();

  bool failed() const { return failed_; }
  int error() const { return error_; }
  const std::string& name() const { return name_; }

 private:
  // Enters the error state and reports "Cannot <action> <name>: <reason>" once.
  void Fail(std::string_view action, int error);
  // The bytes waiting to be written: the records of a stream not yet written out (done
  // bytes), then the record of the body whose lines are lent room here, if any, as far as
  // it is filled (two bytes for the line count, then the lines).
  class Pending : public LineArena {
   public:
    Pending(SwapStore& store, Stream stream) : store_(store), stream_(stream) {}
    void Grow(LineRoom& room, std::size_t more) override;
    void Drop(LineRoom&) override { lent = nullptr; }
    // Room for `more` bytes after the records and the lent record, which may move.
    void Reserve(std::size_t more);
    // The lent record moves to the front, once the records before it are written out.
    void RecordsWritten();
    // The lent lines take a room of their own.
    void TakeBack();
    std::size_t open_size() const { return lent ? 2 + std::size_t{lent->size} : 0; }

    std::unique_ptr<char[]> bytes;
    std::size_t done = 0;
    std::size_t room = 0;
    LineRoom* lent = nullptr;

   private:
    SwapStore& store_;
    Stream stream_;
  };
  Pending& PendingOf(Stream stream) { return stream == Stream::kSide ? side_ : main_; }
  // Completes the record of the body lent room in `p` (its count, its subtitle) in place;
  // true when it did.
  bool CloseLent(TopicBody& body, Pending& p, Stream stream);
  void Put(const char* data, std::size_t n);
  void PutSide(const char* data, std::size_t n);
  bool WriteAtEnd(const char* data, std::size_t n);
  bool FlushBuffer();
  // The `length` bytes at `pos`, from the bytes read last or by a new read; empty, in the
  // error state, when they cannot be read.
  std::string_view Record(std::int64_t pos, std::size_t length);
  std::int64_t Size();
  // The next planned record, when it is the one at `pos` of `length` bytes: its bytes, read
  // now if they are not yet. Empty when it is not the next one, or in the error state when
  // it cannot be read.
  std::string_view PlannedRecord(std::int64_t pos, std::size_t length, bool* planned);
  // Reads the records from plan_[first] on that follow each other in the file, as far as
  // they are wanted soon; false when not even the first could be read.
  bool ReadPlanned(std::size_t first);
  bool ReadAt(std::int64_t pos, char* into, std::size_t n, std::size_t* got, int* error);
  // "Swapping error 2" (exit 1) when the body has no record, the store has failed, or the
  // pending bytes cannot be written out.
  void CheckReadable(const TopicBody& body);

  Console& console_;
  std::string name_;
  std::unique_ptr<ByteFile> file_;
  std::size_t buffer_size_;
  Pending main_{*this, Stream::kMain};  // pending writes at the end of the file
  std::int64_t flushed_size_ = 0;
  bool failed_ = false;
  int error_ = 0;
  bool at_end_ = true;  // the file position is at the end of the flushed bytes
  ReadWindow window_;   // the bytes read last
  // The planned reads: the records in reading order, where each one's bytes wait once read
  // (null: not read yet) and in which block; the record that follows each in the file.
  struct Planned {
    std::int64_t pos;
    std::uint32_t length;
    std::uint32_t next_in_file;  // kNone when no planned record follows it directly
    std::uint32_t block;
    const char* bytes;
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t waiting = 0;  // its records not yet read out
  };
  std::vector<Planned> plan_;
  std::size_t next_planned_ = 0;
  std::vector<Block> blocks_;
  std::size_t waiting_bytes_ = 0;       // of records read in but not yet read out
  std::unique_ptr<char[]> done_block_;  // the block of the record read out last
  // The side stream's records not yet written out, and the bodies they belong to with where
  // each record starts in it.
  static constexpr std::int64_t kWaitingPos = -2;
  Pending side_{*this, Stream::kSide};
  std::vector<std::pair<TopicBody*, std::uint32_t>> side_bodies_;
};

// Creates the entry for a finished body: takes the body over, swaps its lines out to the
// store, and titles it with the name when it has no title.
std::unique_ptr<TopicEntry> MakeTopicEntry(const Text255& name, std::unique_ptr<TopicBody> body,
                                           SwapStore& swap);

}  // namespace wrenbic
