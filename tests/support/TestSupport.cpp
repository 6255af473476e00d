/*
 * Test helpers for files, programs and the environment on POSIX. Paths come from the build-time
 * source directory or ScratchDir. ProgramAvailable searches PATH the way posix_spawnp would look a
 * name up. RunProgram starts a program through ChildProcess, which polls waitpid without blocking
 * and caches the exit status, so later Wait, Signal and the destructor calls see that status
 * instead of waiting again. ScopedEnv saves a variable's value and puts it back when it is
 * destroyed.
 */
#include "support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kinovaly::test {

std::filesystem::path SourceDir() { return KINOVALY_SOURCE_DIR; }

std::optional<std::filesystem::path> SharedTestData() {
  const auto dir = SourceDir().parent_path() / "shared" / "testdata";
  if (std::filesystem::is_directory(dir)) {
    return dir;
  }
  return std::nullopt;
}

std::filesystem::path MakeScratchSubdir(std::string_view name) {
  auto dir = ScratchDir() / std::string(name);
  // Removing first empties any directory of the same name left by an earlier call.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A file that failed to open also leaves the stream failed, so both cases throw here.
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void WriteFileText(const std::filesystem::path& path, std::string_view text) {
  WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ProgramAvailable(const std::string& program) {
  // A name with a slash is checked as given, without a PATH search.
  if (program.find('/') != std::string::npos) {
    return ::access(program.c_str(), X_OK) == 0;
  }
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to /usr/bin:/bin.
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The <= also visits an empty last segment: for "a:b", start goes 0, 2, then 4 and stops; for
  // "a:", the second try is "/" plus the program.
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& stdoutFile,
                           const std::filesystem::path& stderrFile) {
  std::vector<char*> args;
  for (const auto& a : argv) {
    // posix_spawnp takes non-const pointers; argv's strings outlive the call.
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so the child never reads the test's own input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                   stdoutFile.empty() ? "/dev/null" : stdoutFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO,
                                   stderrFile.empty() ? "/dev/null" : stderrFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // On failure pid_ goes back to -1, so Started is false and Wait returns nothing.
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  // Running calls Wait with no timeout, which also reaps a child that has just ended.
  if (Running()) {
    ::kill(pid_, SIGKILL);
    // After SIGKILL the child is reaped, waiting at most ten seconds.
    Wait(std::chrono::seconds(10));
  }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  // A cached status is returned without waitpid, since a reaped child cannot be waited for again.
  if (exitStatus_ || pid_ < 0) {
    return exitStatus_;
  }
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A child ended by a signal is recorded as -1.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return exitStatus_;
    }
    // EINTR retries; any other error, such as ECHILD, gives nothing.
    if (done < 0 && errno != EINTR) {
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::Signal(int signal) const {
  // After the child is reaped its pid may belong to another process, so no signal is sent.
  if (pid_ > 0 && !exitStatus_) {
    ::kill(pid_, signal);
  }
}

int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile,
               const std::filesystem::path& stderrFile) {
  ChildProcess child(argv, stdoutFile, stderrFile);
  if (!child.Started()) {
    return -1;
  }
  // Twenty-four hours means waiting for the end in practice; a timeout still gives -1.
  return child.Wait(std::chrono::hours(24)).value_or(-1);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // The old value is copied before setenv, which can invalidate the pointer getenv returned.
  if (const char* old = std::getenv(name_.c_str())) {
    previous_ = old;
  }
  if (value != nullptr) {
    ::setenv(name_.c_str(), value, 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

} // namespace kinovaly::test
