/*
 * Gives each host test a numbered scratch directory with its own settings store, found through
 * XDG_CONFIG_HOME, and resets the shared host state on entry and exit so that no test sees
 * another's. MessageBoxRecorder installs a box handler for its lifetime that records each box and
 * returns one fixed answer. StoredSettings reads the three known values back as text, and
 * WriteSaverFile appends a checksum that the self-check accepts.
 */
#include "HostTestSupport.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/MemoryStream.h"
#include "platform/registry/Registry.h"
#include "scenefile/SaverChecksum.h"

namespace kinovaly::test {

HostTest::HostTest() {
  // A process-wide counter, so every fixture instance gets a fresh directory, even inside one run.
  static int count = 0;
  dir_ = MakeScratchSubdir("host-test-" + std::to_string(++count));
  config_.emplace("XDG_CONFIG_HOME", (dir_ / "config").c_str());
  registryFile_ = dir_ / "config" / "kinovaly" / "registry";
  Host() = HostState{};
}

// Clearing on exit as well keeps values a test set, such as OwnPath or RunMode, from reaching the
// next test.
HostTest::~HostTest() { Host() = HostState{}; }

MessageBoxRecorder::MessageBoxRecorder(int answer)
    : answer_(answer), handler_([this](WindowHandle owner, const std::string& text,
                                       const std::string& caption, unsigned style) {
        EXPECT_EQ(owner, 0u) << "boxes of start-up have no owner";
        Boxes.push_back({text, caption, style});
        return answer_;
      }) {}

std::map<std::string, std::string> StoredSettings(const std::string& keyPath) {
  std::map<std::string, std::string> values;
  Registry registry;
  if (registry.OpenKeyReadOnly(keyPath)) {
    for (const char* name : {"Timer Interval", "Play Sound", "CRC Checked"}) {
      if (const std::optional<std::string> value = registry.ReadString(name)) {
        values[name] = *value;
      }
    }
  }
  return values;
}

void WriteSaverFile(const std::filesystem::path& path, std::vector<std::uint8_t> data) {
  ASSERT_NE((data.size() + 4) % SaverChecksumChunkSize, 0u);
  MemoryStream file(std::move(data));
  file.Seek(0, SeekOrigin::End);
  // A zero placeholder gives the stream its final length before summing; the real sum then
  // overwrites those same last four bytes.
  WriteUInt32(file, 0);
  const std::uint32_t checksum = ComputeSaverChecksum(file).value();
  file.Seek(-4, SeekOrigin::End);
  WriteUInt32(file, checksum);
  WriteFileBytes(path, file.Bytes());
}

} // namespace kinovaly::test
