#pragma once
// Helpers shared by the tests.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace kinovaly::test {

// The project's source tree.
std::filesystem::path SourceDir();

// ../shared/testdata beside the project, or nothing when that folder is absent (tests then
// skip with GTEST_SKIP and say so).
std::optional<std::filesystem::path> SharedTestData();

// A fresh directory for this test process, removed when the process ends. XDG_RUNTIME_DIR,
// XDG_CONFIG_HOME, TMPDIR and HOME point below it while the tests run.
const std::filesystem::path& ScratchDir();

// A new empty directory below ScratchDir.
std::filesystem::path MakeScratchSubdir(std::string_view name);

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Whether a program can be run, e.g. "/usr/bin/convert" or "ffmpeg" (searched on the PATH).
bool ProgramAvailable(const std::string& program);

// Runs a program with arguments, without a shell; returns its exit status (-1 when it could
// not run or ended by a signal). Standard output and error go to the given files when not
// empty.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile = {},
               const std::filesystem::path& stderrFile = {});

// A program started as RunProgram starts it, with the test's environment as it is now, that
// runs beside the test. One that still runs when the object goes is killed.
class ChildProcess {
public:
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile = {},
               const std::filesystem::path& stderrFile = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Running() { return Started() && !Wait(std::chrono::milliseconds(0)); }
  // Its exit status once it has ended (-1 when a signal ended it); nothing while it still runs
  // after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Signal(int signal) const;

private:
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
};

// Sets an environment variable until the guard is destroyed (nullptr value unsets it).
class ScopedEnv {
public:
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  std::optional<std::string> previous_;
};

} // namespace kinovaly::test
