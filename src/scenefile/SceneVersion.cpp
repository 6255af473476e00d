/*
 * Holds the process-wide scene version index and looks signatures up in the ordered signature
 * table.
 */
#include "SceneVersion.h"

#include <algorithm>

namespace kinovaly {

namespace {
int sceneVersionIndex = NewestSceneVersion;
}

int FindSceneVersion(std::string_view signature) {
  const auto found =
      std::find(SceneVersionSignatures.begin(), SceneVersionSignatures.end(), signature);
  // Position 0 maps to index 1, so 0 stays free to mean an unknown signature.
  return found == SceneVersionSignatures.end()
             ? 0
             : static_cast<int>(found - SceneVersionSignatures.begin()) + 1;
}

int SceneVersionIndex() { return sceneVersionIndex; }
void SetSceneVersionIndex(int index) { sceneVersionIndex = index; }

} // namespace kinovaly
