#pragma once
// The scene the dialog tests show: every text of both dialogs set, the reference face.

#include "engine/Scene.h"

#include <memory>

namespace kinovaly::test {

// The scene's texts of both dialogs, in the reference face.
inline std::unique_ptr<TKinovalyScene> DialogScene() {
  auto scene = std::make_unique<TKinovalyScene>();
  scene->SettingsCaption = "Kinovaly test settings";
  scene->SpeedLabel = "Speed";
  scene->SettingsLines = {"line 1", "line 2"};
  scene->SupportLabel = "Support:";
  scene->SupportLink = "http://example.org/support";
  scene->SettingsNotes = {"note"};
  scene->SettingsFontName = "MS Sans Serif";
  scene->SettingsFontSize = 8;
  scene->AboutCaption = "About the test";
  scene->AboutLines = {"About line"};
  scene->AboutLabel = "Web:";
  scene->AboutLink = "www.example.org";
  scene->AboutNotes = {"about note"};
  scene->AboutFontName = "MS Sans Serif";
  scene->AboutFontSize = 8;
  return scene;
}

} // namespace kinovaly::test
