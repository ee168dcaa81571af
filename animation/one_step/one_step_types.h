// The one-step animation types: the list of 121 names whose order the project file stores,
// the engine of each type and the speed, step and last-frame delay that selecting it sets.
#pragma once

#include <QString>
#include <optional>

namespace onestep {
constexpr int kTypeCount = 121;

// The list's name of a type, empty outside 0-120.
QString TypeName(int type);
// 1 picture transition style (0-67), 3 transition effect (68-91), 2 own animation (92-120);
// any other index (no selection) 2, as the window takes it when shown.
int KindOfType(int type);

struct TTypeDefaults {
  int speed, step, lastFrameDelay;
};
// The values selecting a type writes; none outside 0-120.
std::optional<TTypeDefaults> TypeDefaults(int type);
}  // namespace onestep
