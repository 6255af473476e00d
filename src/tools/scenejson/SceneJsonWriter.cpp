/*
 * Converts scene texts from the ANSI code page to UTF-8 and builds the three head keys of a saver
 * for the JSON writer.
 */
#include "SceneJsonWriter.h"

#include "platform/core/AnsiText.h"
#include "scenefile/SceneVersion.h"

namespace kinovaly::scenejson {

Json Text(const std::string& ansi) { return AnsiToUtf8(ansi); }

Json TextList(const std::vector<std::string>& list) {
  Json array = Json::array();
  for (const std::string& text : list) {
    array.push_back(Text(text));
  }
  return array;
}

namespace detail {

Json SaverHead(int versionIndex, bool compressed) {
  Json json;
  // versionIndex counts from 1. at() throws std::out_of_range outside the table.
  json["signature"] = std::string(SceneVersionSignatures.at(versionIndex - 1));
  json["version_index"] = versionIndex;
  json["compressed"] = compressed;
  return json;
}

} // namespace detail

} // namespace kinovaly::scenejson
