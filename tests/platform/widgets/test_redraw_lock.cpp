// SetRedrawLock and its scope guard: drawing is off while locked and back on afterwards, also when
// an error leaves the scope.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <stdexcept>

#include "platform/widgets/redraw_lock.h"

TEST(RedrawLock, LocksAndUnlocksOnEveryWayOut) {
  QWidget parent;
  auto* child = new QWidget(&parent);
  SetRedrawLock(&parent, true);
  EXPECT_FALSE(parent.updatesEnabled());
  EXPECT_FALSE(child->updatesEnabled());
  SetRedrawLock(&parent, false);
  EXPECT_TRUE(parent.updatesEnabled());
  EXPECT_TRUE(child->updatesEnabled());

  try {
    const TRedrawLock lock(&parent);
    EXPECT_FALSE(parent.updatesEnabled());
    throw std::runtime_error("edit failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(parent.updatesEnabled());
  SetRedrawLock(nullptr, true);  // no control: nothing to do
}
