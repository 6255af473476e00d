#include "TempCleanup.h"

#include "platform/core/TempFiles.h"

#include <dirent.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace kinovaly {

void CleanTempFiles() {
  std::filesystem::path dir;
  try {
    dir = TempDirectory();
  } catch (const Exception&) {
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
  if (!listing) {
    return;
  }
  // The names are gathered first: deleting entries while the listing runs may skip others.
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name.find(TempTag()) != std::string::npos) {
      leftovers.push_back(name);
    }
  }
  for (const std::string& name : leftovers) {
    ::unlinkat(::dirfd(listing.get()), name.c_str(), 0); // a directory stays, as it did
  }
}

} // namespace kinovaly
