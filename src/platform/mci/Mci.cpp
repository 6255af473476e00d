/*
 * Routes each command to a driver: the one the innermost ScopedMciDriver installed, or else a
 * process-wide AudioMciDriver built on first use. Any exception it raises becomes an error code
 * here.
 */
#include "Mci.h"

#include "AudioMci.h"

#include <new>
#include <utility>

namespace kinovaly {

namespace {

MciDriver*& InstalledDriver() {
  static MciDriver* driver = nullptr;
  return driver;
}

MciDriver& ProcessDriver() {
  static AudioMciDriver driver;
  return driver;
}

} // namespace

MciError mciSendCommandA(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                         MciParams params) noexcept {
  MciDriver* installed = InstalledDriver();
  try {
    // The driver is chosen on each call, so a guard made or destroyed between commands takes
    // effect at once.
    return (installed != nullptr ? *installed : ProcessDriver())
        .SendCommand(device, command, flags, params);
  } catch (const std::bad_alloc&) {
    return MCIERR_OUT_OF_MEMORY;
  } catch (...) {
    return MCIERR_INTERNAL;
  }
}

// Each guard keeps the driver it replaced and its destructor puts that one back, so nested guards
// must end in reverse order.
ScopedMciDriver::ScopedMciDriver(MciDriver& driver)
    : previous_(std::exchange(InstalledDriver(), &driver)) {}

ScopedMciDriver::~ScopedMciDriver() { InstalledDriver() = previous_; }

} // namespace kinovaly
