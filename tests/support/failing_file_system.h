/*
 * Layers chosen failures over another file system. Calls go through to the inner one, except where
 * a file's name is in the set for that operation. A failure of reading, closing or writing is
 * carried by a wrapper object around the inner file, while a failing removal is decided in the
 * call itself.
 */
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace wrenbic::testing {

// Wraps another file system and makes chosen operations fail with `error`: reading or closing
// an input file of a given name (as passed to OpenInput), writing an output of a given name,
// or removing a file.
class FailingFileSystem : public FileSystem {
 public:
  explicit FailingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::set<std::string> fail_read;
  std::set<std::string> fail_close;
  std::set<std::string> fail_remove;
  std::set<std::string> fail_write;
  int error = EIO;

  std::unique_ptr<InputFile> OpenInput(const std::string& name, int* err) override {
    std::unique_ptr<InputFile> file = inner_.OpenInput(name, err);
    if (file == nullptr) return nullptr;
    // The flags and the error code are copied into the wrapper, so the sets must be filled before
    // the file is opened.
    return std::make_unique<Input>(std::move(file), fail_read.count(name) != 0,
                                   fail_close.count(name) != 0, error);
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& name, int* err) override {
    std::unique_ptr<OutputFile> file = inner_.CreateOutput(name, err);
    // The inner file has already been created here, so a listed name fails at Write and not at
    // creation.
    if (file == nullptr || fail_write.count(name) == 0) return file;
    return std::make_unique<Output>(std::move(file), error);
  }
  std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* err) override {
    // Byte files are handed out unwrapped, so fail_read, fail_write and fail_close have no effect
    // on them.
    return inner_.CreateByteFile(name, err);
  }
  bool Remove(const std::string& name, int* err) override {
    // Tested before the inner call, so the file stays where it is.
    if (fail_remove.count(name) != 0) {
      *err = error;
      return false;
    }
    return inner_.Remove(name, err);
  }
  bool CommitOutputs(std::string* name, int* err) override {
    return inner_.CommitOutputs(name, err);
  }
  void DiscardOutputs() override { inner_.DiscardOutputs(); }
  std::vector<std::string> ListNames() override { return inner_.ListNames(); }

 private:
  class Input : public InputFile {
   public:
    Input(std::unique_ptr<InputFile> inner, bool fail_read, bool fail_close, int error)
        : inner_(std::move(inner)), fail_read_(fail_read), fail_close_(fail_close), error_(error) {}
    std::ptrdiff_t Read(char* buf, std::size_t n, int* err) override {
      if (fail_read_) {
        *err = error_;
        return -1;
      }
      return inner_->Read(buf, n, err);
    }
    bool Close(int* err) override {
      // The inner file is closed even when a failure is to be reported, and its own error is then
      // replaced.
      bool closed = inner_->Close(err);
      if (!fail_close_) return closed;
      *err = error_;
      return false;
    }

   private:
    std::unique_ptr<InputFile> inner_;
    bool fail_read_;
    bool fail_close_;
    int error_;
  };

  class Output : public OutputFile {
   public:
    Output(std::unique_ptr<OutputFile> inner, int error)
        : inner_(std::move(inner)), error_(error) {}
    bool Write(const char*, std::size_t, int* err) override {
      *err = error_;
      return false;
    }
    bool Close(int* err) override { return inner_->Close(err); }

   private:
    std::unique_ptr<OutputFile> inner_;
    int error_;
  };

  // Held by reference, so the inner file system must outlive this object.
  FileSystem& inner_;
};

}  // namespace wrenbic::testing
