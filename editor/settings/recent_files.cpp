// Recent-file slots.
#include "editor/settings/recent_files.h"

// Three steps run in order: fill the first empty slot, else look for an exact match, else shift,
// so {a, b, c, d} given e becomes {b, c, d, e}.
bool AddRecentPath(TRecentFiles& files, const QString& path) {
  auto heldElsewhere = [&](std::size_t slot) {
    for (std::size_t i = 0; i < files.size(); ++i)
      if (i != slot && files[i] == path) return true;
    return false;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].isEmpty() && !heldElsewhere(i)) {
      files[i] = path;
      return true;
    }
  }
  for (const QString& f : files)
    if (f == path) return false;
  for (std::size_t i = 0; i + 1 < files.size(); ++i) files[i] = files[i + 1];
  files.back() = path;
  return true;
}
