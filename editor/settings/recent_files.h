// The four recent-file slots of the File menu: where a newly saved path goes.
#pragma once

#include <QString>
#include <array>

using TRecentFiles = std::array<QString, 4>;

// The first empty slot takes the path unless another slot holds it; with every slot used, a
// new path shifts the list up and becomes the fourth; a path already listed stays where it is.
// Paths compare exactly. Returns true when the list changed.
bool AddRecentPath(TRecentFiles& files, const QString& path);
