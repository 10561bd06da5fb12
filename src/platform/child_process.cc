/*
 * Finds executables on the PATH and runs a program as a child with its output caught in a pipe.
 * The order in Run matters: the parent closes its own write end after the spawn, reads to the end,
 * and only then waits for the child.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace wrenbic {

bool SystemProgramRunner::Find(std::string_view program) {
  if (program.find('/') != std::string_view::npos) {
    return ::access(std::string(program).c_str(), X_OK) == 0;
  }
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    // An empty part of the PATH stands for the current folder: "/a::/b" tries /a, then ".", then
    // /b.
    const std::string_view folder = folders.substr(0, colon);
    const std::string candidate =
        (folder.empty() ? std::string(".") : std::string(folder)) + "/" + std::string(program);
    struct stat st;
    // A folder can pass the X_OK test too, so only a regular file counts.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    folders.remove_prefix(colon + 1);
  }
}

bool SystemProgramRunner::Run(const std::vector<std::string>& argv, const std::string& folder,
                              ChildResult* result, int* error) {
  // The pointers refer to argv's own strings; argv must hold at least the program's name, as
  // args[0] is what gets started.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int pipe_fds[2];
  // Both ends close on exec, but the copies that dup2 makes for the child's output do not carry
  // that flag and stay open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    *error = errno;
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output and error both go into the pipe; its input is empty.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  // posix_spawnp returns the error number instead of setting errno.
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    *error = spawned;
    return false;
  }
  result->output.clear();
  char buffer[65536];
  // A child whose output fills the pipe blocks until someone reads, so waiting for it first could
  // hang. The end comes once every write end is closed.
  while (true) {
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result->output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = errno;
      return false;
    }
  }
  // A child ended by signal 9 gives 128 + 9 = 137.
  result->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

}  // namespace wrenbic
