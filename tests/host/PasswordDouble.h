#pragma once
// A stand-in for the system's password libraries, which Linux does not have: it records what
// the player loads and calls, and answers as the test says.

#include "host/Password.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kinovaly::test {

class PasswordServicesDouble {
public:
  PasswordServicesDouble();

  // What the double offers: the libraries load, and have their entry points.
  bool LibrariesExist = true;
  bool EntryPointsExist = true;
  // The verifier's answers, one per dialog; true once they run out.
  std::vector<bool> Answers;
  // Runs while the verifier's dialog shows, as its own message loop would (input and timers
  // reach the saver window meanwhile).
  std::function<void()> WhileDialogShows;

  struct ChangeCall {
    std::string Provider;
    WindowHandle Parent = 0;
    std::uint32_t Reserved1 = 0;
    std::uint32_t Reserved2 = 0;
  };
  std::vector<std::string> Loaded; // library names, one per attempt to load
  int Unloaded = 0;
  std::vector<WindowHandle> VerifierOwners; // one per dialog shown
  std::vector<ChangeCall> Changes;

private:
  class Library;
  ScopedPasswordLibraryLoader loader_;
};

} // namespace kinovaly::test
