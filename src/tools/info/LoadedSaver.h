#pragma once
// A saver file loaded the way the player loads its own: the trailer gives the scene's
// offset, the scene object reads the container and every sprite (none removed), and the
// checksum is compared as the self-check compares it.

#include "engine/SpriteU.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kinovaly {

struct LoadedSaver {
  std::unique_ptr<TKinovalyScene> Scene;
  bool ChecksumOk = false;
};

// Raises ESaverLoadError when the file cannot be loaded.
LoadedSaver LoadSaver(const std::filesystem::path& path);

// A saver file that cannot be loaded: Message is what the player's box says, what() the
// reason.
class ESaverLoadError : public std::runtime_error {
public:
  ESaverLoadError(std::string message, const std::string& reason)
      : std::runtime_error(reason), Message(std::move(message)) {}
  std::string Message;
};

} // namespace kinovaly
