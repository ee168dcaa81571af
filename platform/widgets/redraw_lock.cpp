// SetRedrawLock over the widget's update switch.
#include "platform/widgets/redraw_lock.h"

void SetRedrawLock(QWidget* control, bool lock) {
  if (!control) return;
  if (lock) {
    control->setUpdatesEnabled(false);
    return;
  }
  control->setUpdatesEnabled(true);
  // Native children keep their own surfaces, so each is told to repaint as well.
  control->update();
  for (QWidget* child : control->findChildren<QWidget*>()) child->update();
}
