// The one-step animation types, read from the one table the transition library keeps.
#include "animation/one_step/one_step_types.h"

#include "animation/transitions/transition_table.h"

namespace onestep {

QString TypeName(int type) { return OneStepTypeNames().value(type); }

int KindOfType(int type) {
  if (type < 0 || type >= kTypeCount) return 2;
  return OneStepKind(type);
}

std::optional<TTypeDefaults> TypeDefaults(int type) {
  const std::optional<TOneStepDefaults> d = OneStepDefaults(type);
  if (!d) return std::nullopt;
  return TTypeDefaults{d->speed, d->step, d->lastFrameDelay};
}

}  // namespace onestep
