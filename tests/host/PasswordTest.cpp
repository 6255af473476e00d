/*
 * Checks VerifyPassword and ChangePassword against the password double on a headless window
 * system. The fixture registers a window class, creates one popup window to own the dialogs, and
 * gives the host a scene whose BackgroundShown flag shows whether a repaint is due. Each test
 * stores the desktop's use-password value first and then creates the double, whose loader is in
 * force only while it lives. The checks cover which library is loaded and unloaded, who owns the
 * dialog, the cursor counter, the input grace, and the PasswordBusy and PasswordOk flags.
 */
#include "host/Password.h"

#include "HostTestSupport.h"
#include "PasswordDouble.h"

#include "engine/Scene.h"
#include "platform/registry/Registry.h"
#include "platform/win/headless/HeadlessWindowDriver.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

// The cursor's show counter, unchanged.
int CursorCounter() {
  // ShowCursor returns the counter after its change, so showing and then hiding reads the value
  // and leaves it where it was.
  ShowCursor(true);
  return ShowCursor(false);
}

enum class UsePassword { NoKey, NoValue, Zero, Text, One, MinusOne };

// NoKey leaves the desktop key absent; NoValue opens and creates the key but writes nothing,
// falling through the switch's default.
void StoreUsePassword(UsePassword use) {
  if (use == UsePassword::NoKey) {
    return;
  }
  Registry registry;
  ASSERT_TRUE(registry.OpenKey(DesktopKey, true));
  switch (use) {
  case UsePassword::Zero: registry.WriteInteger(UsePasswordValue, 0); break;
  case UsePassword::Text: registry.WriteString(UsePasswordValue, "1"); break;
  case UsePassword::One: registry.WriteInteger(UsePasswordValue, 1); break;
  case UsePassword::MinusOne: registry.WriteInteger(UsePasswordValue, -1); break;
  default: break;
  }
}

class PasswordTest : public test::HostTest {
protected:
  // driver_ is declared before windows_, so it is built before windows_ takes it and destroyed
  // after windows_ lets go of it.
  PasswordTest() : windows_(driver_) {
    RegisterClass({"test", DefWindowProc});
    window_ = CreateWindowEx(0, "test", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, 0);
    Host().Scene = &scene_;
  }

  HeadlessWindowDriver driver_;
  ScopedWindowDriver windows_;
  TKinovalyScene scene_;
  WindowHandle window_ = 0;
};

// Every way of not reaching a verifier lets the saver close; only a verifier's answer can keep
// it open.
TEST_F(PasswordTest, TheCheckAsksTheVerifierOnlyWhenAPasswordIsRequired) {
  const struct {
    const char* name;
    UsePassword use;
    bool libraryExists;
    bool entryPointExists;
    bool answer;
    bool loads; // the verifier's library is asked for
    bool asks;  // its dialog shows
    bool expected;
  } cases[] = {
      {"no key", UsePassword::NoKey, true, true, false, false, false, true},
      {"no value", UsePassword::NoValue, true, true, false, false, false, true},
      {"value 0", UsePassword::Zero, true, true, false, false, false, true},
      {"a text value", UsePassword::Text, true, true, false, false, false, true},
      {"no library", UsePassword::One, false, true, false, true, false, true},
      {"no entry point", UsePassword::One, true, false, false, true, false, true},
      {"password accepted", UsePassword::One, true, true, true, true, true, true},
      {"password rejected", UsePassword::MinusOne, true, true, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the store file drops the previous case's value, so NoKey really means no key.
    std::filesystem::remove(registryFile_);
    StoreUsePassword(c.use);
    test::PasswordServicesDouble services;
    services.LibrariesExist = c.libraryExists;
    services.EntryPointsExist = c.entryPointExists;
    services.Answers = {c.answer};
    // Read before the call; inside the dialog the counter must be one higher, and after the call
    // back at this value.
    const int cursor = CursorCounter();
    int cursorInDialog = cursor;
    services.WhileDialogShows = [&] {
      EXPECT_TRUE(Host().PasswordBusy);
      cursorInDialog = CursorCounter();
    };
    // An accepted password is remembered and later checks skip the verifier, so each case starts
    // with it cleared or the verifier would never be asked.
    Host().PasswordOk = false;
    Host().InputGrace = 0;
    scene_.BackgroundShown = true;

    EXPECT_EQ(VerifyPassword(window_), c.expected);

    EXPECT_EQ(services.Loaded,
              c.loads ? std::vector<std::string>{"PASSWORD.CPL"} : std::vector<std::string>{});
    EXPECT_EQ(services.Unloaded, c.loads && c.libraryExists ? 1 : 0);
    EXPECT_EQ(services.VerifierOwners,
              c.asks ? std::vector<WindowHandle>{window_} : std::vector<WindowHandle>{});
    if (c.asks) {
      EXPECT_EQ(cursorInDialog, cursor + 1) << "the cursor shows over the dialog";
    }
    EXPECT_EQ(CursorCounter(), cursor) << "and is hidden again";
    EXPECT_EQ(Host().InputGrace, c.loads ? 4 : 0) << "the grace starts again after the dialog";
    EXPECT_FALSE(Host().PasswordBusy);
    EXPECT_EQ(Host().PasswordOk, c.expected);
    EXPECT_FALSE(scene_.BackgroundShown) << "the next tick repaints where the dialog was";
  }
}

// Answers {false, true}: the first check is rejected and the second accepted; after that
// PasswordOk holds, so later checks show no dialog, and only the two asked checks load the
// library.
TEST_F(PasswordTest, ARejectedPasswordAsksAgainAndAnAcceptedOneIsNotAskedForAgain) {
  StoreUsePassword(UsePassword::One);
  test::PasswordServicesDouble services;
  services.Answers = {false, true};
  EXPECT_FALSE(VerifyPassword(window_));
  EXPECT_TRUE(VerifyPassword(window_));
  EXPECT_EQ(services.VerifierOwners.size(), 2u);
  EXPECT_TRUE(VerifyPassword(window_));
  EXPECT_TRUE(VerifyPassword(window_));
  EXPECT_EQ(services.VerifierOwners.size(), 2u) << "accepted once, later input closes at once";
  EXPECT_EQ(services.Loaded.size(), 2u);
}

// A check started from inside the dialog sees PasswordBusy and returns false without opening a
// second dialog.
TEST_F(PasswordTest, InputWhileTheDialogShowsDoesNotStartASecondOne) {
  StoreUsePassword(UsePassword::One);
  test::PasswordServicesDouble services;
  services.Answers = {true};
  bool nested = true;
  services.WhileDialogShows = [&] { nested = VerifyPassword(window_); };
  EXPECT_TRUE(VerifyPassword(window_));
  EXPECT_FALSE(nested);
  EXPECT_EQ(services.VerifierOwners.size(), 1u);
}

// The parent comes from the second argument: decimal "1234", hex "0x4d2" (also 1234), "12ab"
// giving its leading 12, and none giving 0; "-A" shows that both dash and case are accepted for
// the option.
TEST_F(PasswordTest, ChangingThePasswordCallsTheChangeDialogOfTheParentGiven) {
  const struct {
    std::vector<std::string> arguments;
    WindowHandle parent;
  } cases[] = {
      {{"/a", "1234"}, 1234},
      {{"/a"}, 0},
      {{"-A", "0x4d2"}, 1234},
      {{"/a", "12ab"}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "no parent");
    Host().Arguments = c.arguments;
    test::PasswordServicesDouble services;
    ChangePassword();
    EXPECT_EQ(services.Loaded, std::vector<std::string>{"MPR.DLL"});
    ASSERT_EQ(services.Changes.size(), 1u);
    EXPECT_EQ(services.Changes[0].Provider, "SCRSAVE");
    EXPECT_EQ(services.Changes[0].Parent, c.parent);
    EXPECT_EQ(services.Changes[0].Reserved1, 0u);
    EXPECT_EQ(services.Changes[0].Reserved2, 0u);
    EXPECT_EQ(services.Unloaded, 1);
  }
}

// No double is created here, so the real loader runs and finds neither library: the check passes,
// and the change only writes its reason to stderr.
TEST_F(PasswordTest, WithoutThePasswordLibrariesTheCheckPassesAndTheChangeDoesNothing) {
  // The system's own loader: Linux has neither library.
  StoreUsePassword(UsePassword::One);
  EXPECT_TRUE(VerifyPassword(window_));
  Host().Arguments = {"/a", "1234"};
  testing::internal::CaptureStderr();
  ChangePassword();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no screen-saver password"),
            std::string::npos);
}

} // namespace
} // namespace kinovaly
