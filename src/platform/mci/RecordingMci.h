#pragma once
// A driver that plays nothing and writes down every command it is sent, for tests of the
// code that drives the media control interface. It keeps the platform's bookkeeping of
// device ids, so a command to a device that is not open fails as it would on the platform,
// and it answers with the results and status values a test sets.

#include "Mci.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kinovaly {

class RecordingMciDriver : public MciDriver {
public:
  MciError SendCommand(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                       MciParams params) override;

  // One line per command, e.g.
  // "MCI_OPEN device=0 flags=0x2202 callback=0 type='WaveAudio' element='a.wav'".
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  // From now on `command` answers with `error` (0: it succeeds again).
  void SetResult(std::uint32_t command, MciError error) { results_[command] = error; }
  // The value a successful status command returns for `item` (length, position and mode
  // start as 0, 0 and MCI_MODE_STOP).
  void SetStatus(std::uint32_t item, std::uint32_t value) { status_[item] = value; }

  const std::set<MciDeviceId>& OpenDevices() const { return open_; }

private:
  MciError Answer(MciDeviceId device, std::uint32_t command, const MciParams& params);

  std::vector<std::string> log_;
  std::map<std::uint32_t, MciError> results_;
  std::map<std::uint32_t, std::uint32_t> status_{{MCI_STATUS_MODE, MCI_MODE_STOP}};
  std::set<MciDeviceId> open_;
  MciDeviceId nextId_ = 1;
};

} // namespace kinovaly
