#pragma once
// The media control interface, in place of the platform's command-message interface: a
// command with flags and a parameter block goes to a device id, and an error code comes back
// (0 is success). Commands, flags, items, modes and error codes carry the platform's numbers.
//
// Behind the entry point sits a driver. The process's own driver plays sound files on the
// real sound output; tests install a recording driver in its place (ScopedMciDriver).
// Notifications are never delivered: the player passes no callback window and learns the
// state of a sound only by asking for the mode.

#include <cstdint>
#include <variant>

namespace kinovaly {

using MciDeviceId = std::uint16_t;
using MciError = std::uint32_t; // 0 = success

// Commands.
inline constexpr std::uint32_t MCI_OPEN = 0x0803;
inline constexpr std::uint32_t MCI_CLOSE = 0x0804;
inline constexpr std::uint32_t MCI_PLAY = 0x0806;
inline constexpr std::uint32_t MCI_SEEK = 0x0807;
inline constexpr std::uint32_t MCI_STOP = 0x0808;
inline constexpr std::uint32_t MCI_SET = 0x080D;
inline constexpr std::uint32_t MCI_STATUS = 0x0814;

// Flags of every command.
inline constexpr std::uint32_t MCI_NOTIFY = 0x0001;
inline constexpr std::uint32_t MCI_WAIT = 0x0002;
// Flags of single commands.
inline constexpr std::uint32_t MCI_OPEN_ELEMENT = 0x0200;
inline constexpr std::uint32_t MCI_OPEN_TYPE = 0x2000;
inline constexpr std::uint32_t MCI_SEEK_TO_START = 0x0100;
inline constexpr std::uint32_t MCI_STATUS_ITEM = 0x0100;
inline constexpr std::uint32_t MCI_SET_TIME_FORMAT = 0x0400;

// Status items.
inline constexpr std::uint32_t MCI_STATUS_LENGTH = 1;
inline constexpr std::uint32_t MCI_STATUS_POSITION = 2;
inline constexpr std::uint32_t MCI_STATUS_MODE = 4;

// Modes that status reports.
inline constexpr std::uint32_t MCI_MODE_NOT_READY = 524;
inline constexpr std::uint32_t MCI_MODE_STOP = 525;
inline constexpr std::uint32_t MCI_MODE_PLAY = 526;

// Time formats of positions and lengths.
inline constexpr std::uint32_t MCI_FORMAT_MILLISECONDS = 0;
// Tracks, minutes, seconds and frames (75 per second), one byte each from the lowest.
inline constexpr std::uint32_t MCI_FORMAT_TMSF = 10;

// Error codes.
inline constexpr MciError MCIERR_INVALID_DEVICE_ID = 257;
inline constexpr MciError MCIERR_UNRECOGNIZED_COMMAND = 261;
inline constexpr MciError MCIERR_HARDWARE = 262;
inline constexpr MciError MCIERR_INVALID_DEVICE_NAME = 263;
inline constexpr MciError MCIERR_OUT_OF_MEMORY = 264;
inline constexpr MciError MCIERR_MISSING_PARAMETER = 273;
inline constexpr MciError MCIERR_UNSUPPORTED_FUNCTION = 274;
inline constexpr MciError MCIERR_FILE_NOT_FOUND = 275;
inline constexpr MciError MCIERR_INTERNAL = 277;
inline constexpr MciError MCIERR_EXTENSION_NOT_FOUND = 281;
inline constexpr MciError MCIERR_BAD_TIME_FORMAT = 293;
inline constexpr MciError MCIERR_INVALID_FILE = 296;
inline constexpr MciError MCIERR_NULL_PARAMETER_BLOCK = 297;
inline constexpr MciError MCIERR_DEVICE_NOT_INSTALLED = 306;

// Parameter blocks. Callback is the window that a notification would go to.
struct MciGenericParams {
  std::uintptr_t Callback = 0;
};

struct MciOpenParams {
  std::uintptr_t Callback = 0;
  MciDeviceId DeviceId = 0;          // set by a successful open
  const char* DeviceType = nullptr;  // read with MCI_OPEN_TYPE, e.g. "WaveAudio"
  const char* ElementName = nullptr; // read with MCI_OPEN_ELEMENT: the file
  const char* Alias = nullptr;
};

struct MciPlayParams {
  std::uintptr_t Callback = 0;
  std::uint32_t From = 0;
  std::uint32_t To = 0;
};

struct MciSeekParams {
  std::uintptr_t Callback = 0;
  std::uint32_t To = 0;
};

struct MciStatusParams {
  std::uintptr_t Callback = 0;
  std::uint32_t Return = 0; // set by a successful status command
  std::uint32_t Item = 0;
  std::uint32_t Track = 0;
};

struct MciSetParams {
  std::uintptr_t Callback = 0;
  std::uint32_t TimeFormat = 0;
  std::uint32_t Audio = 0;
};

// The parameter block of a command, passed by pointer as the platform passes it: the device
// writes its answers (the new device id, the status value) into it.
using MciParams = std::variant<std::monostate, MciGenericParams*, MciOpenParams*, MciPlayParams*,
                               MciSeekParams*, MciStatusParams*, MciSetParams*>;

// What carries the commands out.
class MciDriver {
public:
  MciDriver() = default;
  MciDriver(const MciDriver&) = delete;
  MciDriver& operator=(const MciDriver&) = delete;
  virtual ~MciDriver() = default;

  virtual MciError SendCommand(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                               MciParams params) = 0;
};

// Sends a command to the driver in force. Never raises: every failure is an error code.
MciError mciSendCommandA(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                         MciParams params) noexcept;

// Puts a driver in place of the process's own one until the guard is destroyed.
class ScopedMciDriver {
public:
  explicit ScopedMciDriver(MciDriver& driver);
  ~ScopedMciDriver();
  ScopedMciDriver(const ScopedMciDriver&) = delete;
  ScopedMciDriver& operator=(const ScopedMciDriver&) = delete;

private:
  MciDriver* previous_;
};

// The parameter block of type T in params, or nullptr when params holds another kind.
template <class T> T* ParamBlock(const MciParams& params) {
  T* const* block = std::get_if<T*>(&params);
  return block != nullptr ? *block : nullptr;
}

} // namespace kinovaly
