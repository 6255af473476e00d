#pragma once
// A saver file loaded for the tools the way the player loads its own (the engine's load
// sequence), with the player's message boxes kept quiet, and its checksum compared as the
// self-check compares it.

#include "engine/SpriteU.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kinovaly {

struct LoadedSaver {
  std::unique_ptr<TKinovalyScene> Scene;
  bool ChecksumOk = false;
};

// The options that load a file as it is: the sprites of display class 1 stay.
TSaverLoadOptions AllSprites();

// Loads the file into a new scene, which `prepare` (when given) sets up first. Raises
// ESaverLoadError when the file cannot be loaded.
LoadedSaver LoadSaver(const std::filesystem::path& path,
                      const TSaverLoadOptions& options = AllSprites(),
                      const std::function<void(TKinovalyScene&)>& prepare = {});

// The milliseconds from one tick of the scene to the next as the player runs it: the scene's
// timer interval, stretched to the timer's shortest period.
std::int32_t TickIntervalOf(const TKinovalyScene& scene);

// A saver file that cannot be loaded: Message is what the player's box says, what() the
// reason.
class ESaverLoadError : public std::runtime_error {
public:
  ESaverLoadError(std::string message, const std::string& reason)
      : std::runtime_error(reason), Message(std::move(message)) {}
  std::string Message;
};

} // namespace kinovaly
