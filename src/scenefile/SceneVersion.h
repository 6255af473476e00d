#pragma once
// The versions of the scene format. A file names its version with a signature; its version
// index (1 to 16, oldest first) is what every record reader compares against to know which
// fields the record has.

#include <array>
#include <string_view>

namespace kinovaly {

inline constexpr int NewestSceneVersion = 16;

// Position + 1 is the version index. The order is the order of the versions, not of the
// texts: "v.3.10" is older than "v.3.1".
inline constexpr std::array<std::string_view, NewestSceneVersion> SceneVersionSignatures = {
    "Kinovaly Scene v.1.10", "Kinovaly Scene v.1.20", "Kinovaly Scene v.1.21",
    "Kinovaly Scene v.1.30", "Kinovaly Scene v.1.31", "Kinovaly Scene v.1.42",
    "Kinovaly Scene v.2.2",  "Kinovaly Scene v.2.21", "Kinovaly Scene v.3.10",
    "Kinovaly Scene v.3.1",  "Kinovaly Scene v.3.11", "Kinovaly Scene v.3.12",
    "Kinovaly Scene v.5.0",  "Kinovaly Scene v.5.1",  "Kinovaly Scene v.5.11",
    "Kinovaly Scene v.5.2"};

// The version index of a signature (compared byte for byte), or 0 when it is not a known one.
int FindSceneVersion(std::string_view signature);

// The version of the scene being read, shared by all record readers of the process. It is
// NewestSceneVersion whenever no scene is being read: the scene sets it when it is created
// and when a load ends, whatever the outcome. While a container is read it is 0 until the
// signature has been looked up.
int SceneVersionIndex();
void SetSceneVersionIndex(int index);

} // namespace kinovaly
