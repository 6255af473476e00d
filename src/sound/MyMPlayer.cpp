/*
 * Drives one media device through media control commands. Open sends the file name and, when set,
 * a device type, then keeps the returned device id that every later command addresses. Record
 * stores a command's result and latches Failed on any error. Status, Rewind and the time-format
 * switch keep or drop their results without touching Failed.
 */
#include "MyMPlayer.h"

#include "platform/mci/Mci.h"

#include <iterator>

namespace kinovaly {

namespace {

constexpr std::uint8_t CDAudioType = 2;
constexpr std::uint8_t VideodiscType = 11;

// The name of a type index; an index past the table names no device, so the open fails.
const char* DeviceTypeName(std::uint8_t deviceType) {
  // Only the low 7 bits select the type; for example, 0x8C and 12 both give WaveAudio.
  const unsigned index = deviceType & 0x7F;
  return index < std::size(MediaDeviceTypes) ? MediaDeviceTypes[index] : "";
}

} // namespace

TMediaPlayer::~TMediaPlayer() {
  if (DeviceId != 0) {
    MciGenericParams params;
    mciSendCommandA(DeviceId, MCI_CLOSE, MCI_WAIT, &params);
  }
}

void TMediaPlayer::Record(std::uint32_t result) {
  LastError = result;
  if (result != 0) {
    Failed = true;
  }
}

void TMediaPlayer::Open() {
  if (IsOpen) {
    // If this close fails, Failed is set but the open below still goes ahead, and its result
    // replaces LastError.
    Close();
  }
  MciOpenParams params;
  std::uint32_t flags = MCI_WAIT;
  if (!FileName.empty()) {
    flags |= MCI_OPEN_ELEMENT;
    params.ElementName = FileName.c_str();
  }
  if (DeviceType != 0) {
    flags |= MCI_OPEN_TYPE;
    params.DeviceType = DeviceTypeName(DeviceType);
  }
  Record(mciSendCommandA(0, MCI_OPEN, flags, &params));
  if (LastError != 0) {
    return;
  }
  IsOpen = true;
  DeviceId = params.DeviceId;
  const std::uint8_t index = DeviceType & 0x7F;
  if (index == CDAudioType || index == VideodiscType) {
    MciSetParams set;
    set.TimeFormat = MCI_FORMAT_TMSF;
    // This result replaces LastError without setting Failed, so a failing format switch does not
    // silence the playlist.
    LastError = mciSendCommandA(DeviceId, MCI_SET, MCI_SET_TIME_FORMAT | MCI_NOTIFY, &set);
  }
}

void TMediaPlayer::Close() {
  if (DeviceId == 0) {
    return;
  }
  MciGenericParams params;
  Record(mciSendCommandA(DeviceId, MCI_CLOSE, MCI_WAIT, &params));
  // A failed close keeps DeviceId, so the destructor tries the close again.
  if (LastError == 0) {
    IsOpen = false;
    DeviceId = 0;
  }
}

void TMediaPlayer::Play() {
  if (AutoRewind) {
    const std::uint32_t position = GetPosition(); // asked before the length
    if (position == GetLength()) {
      Rewind();
    }
  }
  MciPlayParams params;
  Record(mciSendCommandA(DeviceId, MCI_PLAY, MCI_NOTIFY, &params));
}

void TMediaPlayer::Stop() {
  MciGenericParams params;
  Record(mciSendCommandA(DeviceId, MCI_STOP, MCI_WAIT, &params));
}

void TMediaPlayer::Rewind() {
  MciSeekParams params;
  mciSendCommandA(DeviceId, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, &params);
}

std::uint32_t TMediaPlayer::Status(std::uint32_t item) {
  MciStatusParams params;
  params.Item = item;
  LastError = mciSendCommandA(DeviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &params);
  // The value is returned even when the command fails; only LastError tells the caller.
  return params.Return;
}

std::uint32_t TMediaPlayer::GetLength() { return Status(MCI_STATUS_LENGTH); }

std::uint32_t TMediaPlayer::GetPosition() { return Status(MCI_STATUS_POSITION); }

TMPModes TMediaPlayer::GetMode() {
  const std::uint32_t mode = Status(MCI_STATUS_MODE);
  // Subtracting MCI_MODE_NOT_READY maps the interface's modes onto TMPModes: not ready gives 0
  // (mpNotReady), and MCI_MODE_NOT_READY + 2 gives mpPlaying.
  return LastError != 0
             ? mpNotReady
             : static_cast<TMPModes>(static_cast<std::uint8_t>(mode - MCI_MODE_NOT_READY));
}

} // namespace kinovaly
