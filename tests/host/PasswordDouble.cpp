/*
 * The double's loader records every library name it is asked for, returns nothing when
 * LibrariesExist is false, and otherwise hands out a Library bound to the double. That Library
 * counts its destruction as an unload, records verifier owners and change calls, and fails both
 * calls when EntryPointsExist is false.
 */
#include "PasswordDouble.h"

namespace kinovaly::test {

class PasswordServicesDouble::Library : public PasswordLibrary {
public:
  explicit Library(PasswordServicesDouble& owner) : owner_(owner) {}
  ~Library() override { ++owner_.Unloaded; }

  std::optional<bool> VerifyScreenSavePwd(WindowHandle window) override {
    if (!owner_.EntryPointsExist) {
      return std::nullopt;
    }
    // The count before the push is this dialog's index into Answers: with {false, true} the first
    // dialog gets false, the second true, and any later one true.
    const std::size_t dialog = owner_.VerifierOwners.size();
    owner_.VerifierOwners.push_back(window);
    if (owner_.WhileDialogShows) {
      owner_.WhileDialogShows();
    }
    return dialog < owner_.Answers.size() ? owner_.Answers[dialog] : true;
  }

  bool PwdChangePasswordA(const std::string& provider, WindowHandle parent, std::uint32_t reserved1,
                          std::uint32_t reserved2) override {
    if (!owner_.EntryPointsExist) {
      return false;
    }
    owner_.Changes.push_back({provider, parent, reserved1, reserved2});
    return true;
  }

private:
  PasswordServicesDouble& owner_;
};

PasswordServicesDouble::PasswordServicesDouble()
    : loader_([this](std::string_view name) -> std::unique_ptr<PasswordLibrary> {
        Loaded.emplace_back(name);
        if (!LibrariesExist) {
          return nullptr;
        }
        return std::make_unique<Library>(*this);
      }) {}

} // namespace kinovaly::test
