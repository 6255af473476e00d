#pragma once
// Assembling a saver file: the player's bytes, the container with the scene body, and the
// trailer with the scene offset and the file's checksum.

#include "SceneDescription.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace kinovaly {

// What stands in for the player when none is given: a shell script that hands the file to
// the player installed on the system.
inline constexpr std::string_view PlayerStub = "#!/bin/sh\nexec kinovaly --saver \"$0\" \"$@\"\n";

// The whole saver file. Raises EWriteError for a value the file cannot hold.
std::vector<std::uint8_t> BuildSaverFile(const SaverDescription& saver,
                                         std::span<const std::uint8_t> player);

} // namespace kinovaly
