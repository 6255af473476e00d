/*
 * Extends the recording driver so a device's mode follows the commands: successful play means
 * playing, successful open or stop means stopped. Events turns the log into open, play and stop
 * entries for comparing what played.
 */
#include "PlaybackMci.h"

namespace kinovaly::test {

MciError PlaybackMci::SendCommand(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                                  MciParams params) {
  const MciError result = RecordingMciDriver::SendCommand(device, command, flags, params);
  if (result == 0) {
    if (command == MCI_PLAY) {
      SetStatus(MCI_STATUS_MODE, MCI_MODE_PLAY);
    } else if (command == MCI_OPEN || command == MCI_STOP) {
      SetStatus(MCI_STATUS_MODE, MCI_MODE_STOP);
    }
  }
  return result;
}

std::vector<std::string> PlaybackMci::Events() const {
  std::vector<std::string> events;
  for (const std::string& line : Log()) {
    if (line.starts_with("MCI_OPEN")) {
      const auto element = line.find("element='");
      // Skips the 9 characters of "element='" and drops the closing quote, so "element='a.wav'" at
      // the end of the line gives "a.wav".
      events.push_back(element == std::string::npos
                           ? "open"
                           : "open " + line.substr(element + 9, line.size() - element - 10));
    } else if (line.starts_with("MCI_PLAY")) {
      events.push_back("play");
    } else if (line.starts_with("MCI_STOP")) {
      events.push_back("stop");
    }
  }
  return events;
}

} // namespace kinovaly::test
