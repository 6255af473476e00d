/*
 * The password check and the change run mode, both built on one static slot holding a loader
 * function. The default loader returns no library, so VerifyPassword lets the saver close and
 * ChangePassword only prints a line. ScopedPasswordLibraryLoader swaps another loader into the
 * slot and puts the previous one back when it is destroyed. VerifyPassword uses
 * Host().PasswordBusy and Host().PasswordOk so that only one dialog shows at a time, and stops
 * asking once a password has been accepted.
 */
#include "Password.h"

#include "ScrSaver.h"
#include "utils.h"

#include "engine/Scene.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <exception>

namespace kinovaly {

namespace {

// Input events that still do not close the saver after the password dialog.
constexpr std::int32_t GraceAfterPasswordDialog = 4;

PasswordLibraryLoader& Loader() {
  // Linux has none of the system's password libraries.
  static PasswordLibraryLoader loader = [](std::string_view) {
    return std::unique_ptr<PasswordLibrary>();
  };
  return loader;
}

std::unique_ptr<PasswordLibrary> LoadPasswordLibrary(std::string_view fileName) {
  return Loader()(fileName);
}

bool UsePassword() {
  Registry registry;
  return registry.OpenKeyReadOnly(DesktopKey) && registry.ReadInteger(UsePasswordValue) != 0;
}

} // namespace

// The previous loader is moved out before the new one goes in, so nested guards restore their
// loaders in reverse order.
ScopedPasswordLibraryLoader::ScopedPasswordLibraryLoader(PasswordLibraryLoader loader)
    : previous_(std::move(Loader())) {
  Loader() = std::move(loader);
}

ScopedPasswordLibraryLoader::~ScopedPasswordLibraryLoader() { Loader() = std::move(previous_); }

bool VerifyPassword(WindowHandle window) {
  HostState& host = Host();
  if (host.PasswordBusy) {
    return false;
  }
  if (host.PasswordOk) {
    return true;
  }
  // Set before the dialog shows, so input that arrives meanwhile gets false from the check at the
  // top instead of opening a second dialog.
  host.PasswordBusy = true;
  bool result = true;
  try {
    if (UsePassword()) {
      ShowCursor(true);
      if (const std::unique_ptr<PasswordLibrary> library =
              LoadPasswordLibrary(PasswordVerifierLibrary)) {
        result = library->VerifyScreenSavePwd(window).value_or(true);
      }
      host.InputGrace = GraceAfterPasswordDialog;
      ShowCursor(false);
    }
  } catch (const std::exception&) {
    result = true; // the verifier could not be reached: the saver may close
  }
  host.PasswordBusy = false;
  // A refused password leaves PasswordOk false, so the next input asks again.
  host.PasswordOk = result;
  if (host.Scene != nullptr) {
    host.Scene->BackgroundShown = false;
  }
  return result;
}

void ChangePassword() {
  const std::unique_ptr<PasswordLibrary> library = LoadPasswordLibrary(PasswordChangeLibrary);
  if (!library) {
    std::fprintf(stderr, "kinovaly: there is no screen-saver password to change here; the "
                         "screen locker keeps its own\n");
    return;
  }
  const std::vector<std::string>& arguments = Host().Arguments;
  const auto parent =
      static_cast<std::uint32_t>(arguments.size() > 1 ? ShortStringToInt(arguments[1]) : 0);
  library->PwdChangePasswordA(std::string(PasswordProvider), parent, 0, 0);
}

} // namespace kinovaly
