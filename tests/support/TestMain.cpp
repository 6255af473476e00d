// The main of every test program: a private scratch directory per process, with the
// per-user directories of the player pointed into it, removed again at the end.

#include "support/TestSupport.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <system_error>
#include <unistd.h>

namespace kinovaly::test {

namespace {
std::filesystem::path scratch;
}

const std::filesystem::path& ScratchDir() { return scratch; }

} // namespace kinovaly::test

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);

  char pattern[] = "/tmp/kinovaly-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    return 2;
  }
  kinovaly::test::scratch = pattern;
  const auto runtime = kinovaly::test::scratch / "runtime";
  const auto config = kinovaly::test::scratch / "config";
  const auto home = kinovaly::test::scratch / "home";
  const auto tmp = kinovaly::test::scratch / "tmp";
  for (const auto& dir : {runtime, config, home, tmp}) {
    std::filesystem::create_directories(dir);
  }
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("TMPDIR", tmp.c_str(), 1);

  const int result = RUN_ALL_TESTS();

  std::error_code ignored;
  std::filesystem::remove_all(kinovaly::test::scratch, ignored);
  return result;
}
