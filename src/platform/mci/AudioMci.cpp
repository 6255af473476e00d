/*
 * AudioMciDriver answers media control commands for the devices it keeps in devices_, each an
 * MciSound made by open_ plus its time format. SendCommand hands MCI_OPEN to Open and every other
 * command to the device Find looks up by id, and the helpers report failures by raising
 * EMciCommandError, which SendCommand turns into the returned code. The default constructor's
 * opener builds SoundDevice objects on the AudioOutput that output_ owns.
 */
#include "AudioMci.h"

#include "AudioOutput.h"
#include "DeviceTypes.h"
#include "MciCommandError.h"
#include "SoundDevice.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace kinovaly {

namespace {

// Every command accepts these two flags.
constexpr std::uint32_t WaitOrNotify = MCI_WAIT | MCI_NOTIFY;

void AllowOnly(std::uint32_t flags, std::uint32_t allowed) {
  if ((flags & ~allowed) != 0) {
    throw EMciCommandError(MCIERR_UNSUPPORTED_FUNCTION, "unsupported flags");
  }
}

template <class T> T& Demand(T* block) {
  if (block == nullptr) {
    throw EMciCommandError(MCIERR_NULL_PARAMETER_BLOCK, "no parameter block");
  }
  return *block;
}

// Track 1, then minutes, seconds and frames of 1/75 s.
std::uint32_t ToTmsf(std::uint32_t ms) {
  // Minutes take one byte, so they stop at 255. Example: 125500 ms gives minutes 2, seconds 5,
  // frames 500 * 75 / 1000 = 37, so 1 | 2 << 8 | 5 << 16 | 37 << 24.
  const std::uint32_t minutes = std::min<std::uint32_t>(ms / 60000, 255);
  const std::uint32_t seconds = ms / 1000 % 60;
  const std::uint32_t frames = ms % 1000 * 75 / 1000;
  return 1 | minutes << 8 | seconds << 16 | frames << 24;
}

} // namespace

AudioMciDriver::AudioMciDriver() : output_(std::make_unique<AudioOutput>()) {
  // The opener keeps a plain pointer to output_; the devices it makes must not outlive it.
  open_ = [output = output_.get()](SoundKind kind, const std::filesystem::path& file) {
    return std::make_unique<SoundDevice>(*output, kind, file);
  };
}

AudioMciDriver::AudioMciDriver(SoundOpener open) : open_(std::move(open)) {}

// The devices are destroyed before output_, which they play through.
AudioMciDriver::~AudioMciDriver() { devices_.clear(); }

MciError AudioMciDriver::SendCommand(MciDeviceId id, std::uint32_t command, std::uint32_t flags,
                                     MciParams params) {
  try {
    // Open goes first because a device being opened has no id to look up yet.
    if (command == MCI_OPEN) {
      Open(flags, ParamBlock<MciOpenParams>(params));
      return 0;
    }
    // An id that is not open gives MCIERR_INVALID_DEVICE_ID, even for a command that is not
    // recognised.
    Device& device = Find(id);
    switch (command) {
    case MCI_CLOSE:
      AllowOnly(flags, WaitOrNotify);
      devices_.erase(id);
      return 0;
    case MCI_PLAY: Play(device, flags); return 0;
    case MCI_STOP:
      AllowOnly(flags, WaitOrNotify);
      device.Sound->Stop();
      return 0;
    case MCI_SEEK:
      AllowOnly(flags, WaitOrNotify | MCI_SEEK_TO_START);
      if ((flags & MCI_SEEK_TO_START) == 0) {
        throw EMciCommandError(MCIERR_UNSUPPORTED_FUNCTION, "only a seek to the start is known");
      }
      device.Sound->SeekToStart();
      return 0;
    case MCI_STATUS: Status(device, flags, ParamBlock<MciStatusParams>(params)); return 0;
    case MCI_SET: Set(device, flags, ParamBlock<MciSetParams>(params)); return 0;
    default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
  } catch (const EMciCommandError& failure) {
    return failure.Code;
  }
}

void AudioMciDriver::Open(std::uint32_t flags, MciOpenParams* params) {
  AllowOnly(flags, WaitOrNotify | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE);
  MciOpenParams& open = Demand(params);
  // A field is read only when its flag says it was filled in.
  const char* type = (flags & MCI_OPEN_TYPE) != 0 ? open.DeviceType : nullptr;
  const char* element = (flags & MCI_OPEN_ELEMENT) != 0 ? open.ElementName : nullptr;
  if ((flags & MCI_OPEN_TYPE) != 0 && type == nullptr) {
    throw EMciCommandError(MCIERR_INVALID_DEVICE_NAME, "no device type");
  }
  std::optional<SoundKind> kind;
  if (type != nullptr) {
    kind = SoundKindOfDeviceType(type);
  }
  // Checked before the kind is taken from the file name, which therefore is never empty there.
  if (element == nullptr || *element == '\0') {
    throw EMciCommandError(MCIERR_MISSING_PARAMETER, "devices here play files only");
  }
  if (!kind) {
    kind = SoundKindOfFile(element);
  }
  // The id is chosen first, but the entry is made only after open_ has returned, so an opener that
  // raises leaves devices_ unchanged.
  const MciDeviceId id = FreeId();
  // Loaded before it gets its entry, so a file that fails leaves no device behind.
  std::unique_ptr<MciSound> sound = open_(*kind, element);
  devices_[id].Sound = std::move(sound);
  // The new id is written back into the caller's block.
  open.DeviceId = id;
}

void AudioMciDriver::Play(Device& device, std::uint32_t flags) {
  AllowOnly(flags, WaitOrNotify);
  device.Sound->Play();
  // With MCI_WAIT the call polls every 5 ms until the sound ends; without it Play returns at once.
  if ((flags & MCI_WAIT) != 0) {
    while (device.Sound->IsPlaying()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

void AudioMciDriver::Status(Device& device, std::uint32_t flags, MciStatusParams* params) {
  AllowOnly(flags, WaitOrNotify | MCI_STATUS_ITEM);
  MciStatusParams& status = Demand(params);
  if ((flags & MCI_STATUS_ITEM) == 0) {
    throw EMciCommandError(MCIERR_MISSING_PARAMETER, "no status item");
  }
  const auto inFormat = [&](std::uint32_t ms) {
    return device.TimeFormat == MCI_FORMAT_TMSF ? ToTmsf(ms) : ms;
  };
  switch (status.Item) {
  case MCI_STATUS_MODE:
    status.Return = device.Sound->IsPlaying() ? MCI_MODE_PLAY : MCI_MODE_STOP;
    break;
  case MCI_STATUS_LENGTH: status.Return = inFormat(device.Sound->LengthMs()); break;
  case MCI_STATUS_POSITION: status.Return = inFormat(device.Sound->PositionMs()); break;
  default: throw EMciCommandError(MCIERR_UNSUPPORTED_FUNCTION, "unknown status item");
  }
}

void AudioMciDriver::Set(Device& device, std::uint32_t flags, const MciSetParams* params) {
  AllowOnly(flags, WaitOrNotify | MCI_SET_TIME_FORMAT);
  const MciSetParams& set = Demand(params);
  if ((flags & MCI_SET_TIME_FORMAT) == 0) {
    throw EMciCommandError(MCIERR_MISSING_PARAMETER, "nothing to set");
  }
  // Only milliseconds and TMSF are accepted; anything else leaves the device's format unchanged.
  if (set.TimeFormat != MCI_FORMAT_MILLISECONDS && set.TimeFormat != MCI_FORMAT_TMSF) {
    throw EMciCommandError(MCIERR_BAD_TIME_FORMAT, "unknown time format");
  }
  device.TimeFormat = set.TimeFormat;
}

AudioMciDriver::Device& AudioMciDriver::Find(MciDeviceId id) {
  const auto found = devices_.find(id);
  if (found == devices_.end()) {
    throw EMciCommandError(MCIERR_INVALID_DEVICE_ID,
                           "device " + std::to_string(id) + " is not open");
  }
  return found->second;
}

// devices_ is ordered by id, so counting up from 1 stops at the first gap: with 1, 2 and 4 open it
// gives 3; with 1, 2 and 3 it gives 4.
MciDeviceId AudioMciDriver::FreeId() const {
  MciDeviceId id = 1;
  for (const auto& [used, device] : devices_) {
    if (used != id) {
      break;
    }
    ++id;
  }
  // id wraps round to 0 only when every nonzero id is in use.
  if (id == 0) {
    throw EMciCommandError(MCIERR_OUT_OF_MEMORY, "every device id is in use");
  }
  return id;
}

} // namespace kinovaly
