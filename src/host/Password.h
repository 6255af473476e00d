#pragma once
// The screen-saver password: the check before the saver closes, and the password-change run
// mode.
//
// Both go through the system's password services: the verifier "VerifyScreenSavePwd" of the
// library "PASSWORD.CPL", and "PwdChangePasswordA" of "MPR.DLL". Linux has no such libraries
// (the screen locker keeps its own password: xscreensaver locks the screen itself), so loading
// them fails; the check then passes and the change does nothing, as on systems that ask for
// the password themselves before a saver is stopped. Tests put a double in their place.

#include "platform/win/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kinovaly {

// The registry value that says whether the saver asks for a password, and its key under the
// current user.
inline constexpr std::string_view DesktopKey = "Control Panel\\desktop";
inline constexpr std::string_view UsePasswordValue = "ScreenSaveUsePassword";

inline constexpr std::string_view PasswordVerifierLibrary = "PASSWORD.CPL";
inline constexpr std::string_view PasswordChangeLibrary = "MPR.DLL";
inline constexpr std::string_view PasswordProvider = "SCRSAVE";

// A loaded password library; destroying it unloads it.
class PasswordLibrary {
public:
  virtual ~PasswordLibrary() = default;
  // Calls "VerifyScreenSavePwd" with the owner of its dialog: whether the password was
  // accepted. Nothing when the library has no such entry point.
  virtual std::optional<bool> VerifyScreenSavePwd(WindowHandle owner) = 0;
  // Calls "PwdChangePasswordA" with the provider name, the parent of its dialog and two
  // reserved numbers; false when the library has no such entry point.
  virtual bool PwdChangePasswordA(const std::string& provider, WindowHandle parent,
                                  std::uint32_t reserved1, std::uint32_t reserved2) = 0;
};

// Loads a library of the system directory by its file name; nullptr when it cannot.
using PasswordLibraryLoader =
    std::function<std::unique_ptr<PasswordLibrary>(std::string_view fileName)>;

// Puts a loader in place of the system's (which loads nothing) until the guard is destroyed.
class ScopedPasswordLibraryLoader {
public:
  explicit ScopedPasswordLibraryLoader(PasswordLibraryLoader loader);
  ~ScopedPasswordLibraryLoader();
  ScopedPasswordLibraryLoader(const ScopedPasswordLibraryLoader&) = delete;
  ScopedPasswordLibraryLoader& operator=(const ScopedPasswordLibraryLoader&) = delete;

private:
  PasswordLibraryLoader previous_;
};

// Whether the saver may close now. Refuses at once while the verifier's dialog shows
// (Host().PasswordBusy) and passes at once once a password was accepted in this run
// (Host().PasswordOk). Asks the verifier, with the cursor shown, only when
// "ScreenSaveUsePassword" is a non-zero integer; every failure to reach the verifier (no key,
// no value or one of another type, no library, no entry point) lets the saver close. After
// asking, the input grace is 4 again; after any check the next tick repaints the whole
// picture over where the dialog was.
bool VerifyPassword(WindowHandle window);

// Run mode 4: the system's password-change dialog, parented by the window whose handle is
// the second argument (0 without one), for the provider "SCRSAVE". Returns when it closed,
// or at once when there is no such dialog (with a line on standard error saying so).
void ChangePassword();

} // namespace kinovaly
