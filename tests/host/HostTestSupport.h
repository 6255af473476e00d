#pragma once
// What the host tests share: a fresh host state and settings store per test, message boxes
// answered and recorded, and saver files with a valid checksum.

#include "host/ScrSaver.h"
#include "platform/win/MessageBox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kinovaly::test {

class HostTest : public testing::Test {
protected:
  HostTest();
  ~HostTest() override;

  // A directory of this test's own, and the settings store inside it.
  std::filesystem::path dir_;
  std::filesystem::path registryFile_;

private:
  std::optional<ScopedEnv> config_;
};

struct ShownBox {
  std::string Text;
  std::string Caption;
  unsigned Style = 0;
};

// Answers every message box with `answer` and keeps what was shown.
class MessageBoxRecorder {
public:
  explicit MessageBoxRecorder(int answer);
  std::vector<ShownBox> Boxes;

private:
  int answer_;
  ScopedMessageBoxHandler handler_;
};

// The settings a saver's key holds ("Timer Interval", "Play Sound", "CRC Checked"), by
// name; empty when the key is absent.
std::map<std::string, std::string> StoredSettings(const std::string& keyPath);

// Writes `data` followed by the checksum that makes the file pass the self-check. The length
// must not be a multiple of 65000 (such a file sums its own checksum bytes).
void WriteSaverFile(const std::filesystem::path& path, std::vector<std::uint8_t> data);

} // namespace kinovaly::test
