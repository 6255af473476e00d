#pragma once
// A media driver for tests of what plays when: the recording driver, whose devices report
// "playing" from a play command until they are stopped or the test ends the sound.

#include "platform/mci/RecordingMci.h"

#include <string>
#include <vector>

namespace kinovaly::test {

class PlaybackMci : public RecordingMciDriver {
public:
  MciError SendCommand(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                       MciParams params) override;

  // The sound that plays has reached its end.
  void EndSound() { SetStatus(MCI_STATUS_MODE, MCI_MODE_STOP); }

  // The log reduced to what changes the sound: "open NAME", "play", "stop", in order.
  std::vector<std::string> Events() const;
};

} // namespace kinovaly::test
