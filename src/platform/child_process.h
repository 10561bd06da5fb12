#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrenbic {

// What a program run to its end gave.
struct ChildResult {
  int exit_code = -1;  // its exit status, or 128 + the signal that ended it
  std::string output;  // its standard output and standard error, as they came
};

// Starts programs and waits for them; an interface so that tests can stand in for a program
// that is not installed.
class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Whether `program` is on the PATH.
  virtual bool Find(std::string_view program) = 0;
  // Runs argv[0], looked up on the PATH, with the arguments as they are (no shell), in the
  // folder `folder`, and reads its output to its end. False with *error set when it could
  // not be started (ENOENT: not found).
  virtual bool Run(const std::vector<std::string>& argv, const std::string& folder,
                   ChildResult* result, int* error) = 0;
};

// Runs real programs (posix_spawn).
class SystemProgramRunner : public ProgramRunner {
 public:
  bool Find(std::string_view program) override;
  bool Run(const std::vector<std::string>& argv, const std::string& folder, ChildResult* result,
           int* error) override;
};

}  // namespace wrenbic
