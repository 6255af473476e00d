#pragma once
// What `kinovaly-tool info` prints about a loaded saver file: one JSON object with the names
// of docs/scene-json.md, so that the output packs again, or a summary for people.

#include "LoadedSaver.h"

#include <iosfwd>

namespace kinovaly {

void WriteSceneJson(const LoadedSaver& saver, std::ostream& out);
void WriteSceneSummary(const LoadedSaver& saver, std::ostream& out);

} // namespace kinovaly
