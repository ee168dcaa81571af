// The undo ring: limits, the order states come back in, events and capacity changes.
#include <gtest/gtest.h>

#include <vector>

#include "editor/document/undo_redo.h"

namespace {
// A document that is just a number; snapshots store it as text.
struct Doc {
  TUndoRedo undo;
  int state = 0;
  int loads = 0;
  bool canUndo = false, canRedo = false;
  Doc() {
    undo.OnSaveState = [this](QBuffer& s) { s.write(QByteArray::number(state)); };
    undo.OnLoadState = [this](TUndoRedo*, QBuffer& s) {
      state = s.readAll().toInt();
      ++loads;
    };
    undo.OnChange = [this](TUndoRedo*, bool u, bool r) {
      canUndo = u;
      canRedo = r;
    };
    undo.Clear();
    undo.SaveState();  // the new document
  }
  void change(int v) {
    state = v;
    undo.SaveState();
  }
  int undos() {
    int n = 0;
    for (;;) {
      const int before = loads;
      undo.Undo();
      if (loads == before) return n;
      ++n;
    }
  }
};
}  // namespace

TEST(UndoRedo, CapacityLimitsHowFarBackUndoGoes) {
  struct Case {
    int capacity, changes, undos, oldest;
  } cases[] = {{20, 25, 19, 6}, {20, 5, 5, 0}, {20, 19, 19, 0},
               {20, 20, 19, 1}, {2, 3, 1, 2},  {1, 3, 0, 3}};
  for (const Case& c : cases) {
    Doc d;
    d.undo.SetCapacity(c.capacity);
    d.undo.Clear();
    d.undo.SaveState();
    for (int i = 1; i <= c.changes; ++i) d.change(i);
    EXPECT_EQ(d.undos(), c.undos) << c.capacity << "/" << c.changes;
    EXPECT_EQ(d.state, c.oldest) << c.capacity << "/" << c.changes;
    EXPECT_FALSE(d.canUndo);
  }
}

TEST(UndoRedo, UndoRightAfterTheResetDoesNothing) {
  Doc d;
  EXPECT_TRUE(d.canUndo);  // enabled by the first snapshot though nothing lies before it
  d.undo.Undo();
  EXPECT_EQ(d.loads, 0);
  EXPECT_FALSE(d.canUndo);
  EXPECT_FALSE(d.canRedo);
}

TEST(UndoRedo, UndoRedoWalkAndAChangeAfterUndoing) {
  Doc d;
  d.change(1);
  d.undo.Undo();
  EXPECT_EQ(d.state, 0);
  EXPECT_TRUE(d.canRedo);
  d.undo.Redo();
  EXPECT_EQ(d.state, 1);
  EXPECT_TRUE(d.canUndo);
  EXPECT_FALSE(d.canRedo);

  d.change(2);
  d.change(3);
  d.undo.Undo();
  d.undo.Undo();
  EXPECT_EQ(d.state, 1);
  d.change(4);
  // The newest state before the undo steps comes first, then the undone ones.
  const int expected[] = {3, 2, 1, 0};
  for (int e : expected) {
    d.undo.Undo();
    EXPECT_EQ(d.state, e);
  }
}

TEST(UndoRedo, DisabledManagerDoesNothing) {
  Doc d;
  d.change(1);
  d.undo.Enabled = false;
  d.change(2);
  d.undo.Undo();
  EXPECT_EQ(d.state, 2);
  EXPECT_EQ(d.undo.Count(), 2);
}

TEST(UndoRedo, RingIndexWrapsBothWays) {
  TUndoRedo u;
  u.SetCapacity(20);
  struct Case {
    int i, slot;
  } cases[] = {{0, 0}, {19, 19}, {20, 0}, {45, 5}, {-1, 19}, {-20, 0}, {-21, 19}, {-40, 0}};
  for (const Case& c : cases) EXPECT_EQ(u.RingIndex(c.i), c.slot) << c.i;
  EXPECT_EQ(TUndoRedo().Capacity(), 999);
  u.SetCapacity(5000);
  EXPECT_EQ(u.Capacity(), 999);
}

TEST(UndoRedo, CapacityChangeKeepsTheHistoryThatFits) {
  // States 0..25 taken with capacity 20 (6..25 kept), `undos` steps back, then the new capacity:
  // what Redo and then Undo walk through from there.
  struct Case {
    int capacity, undos;
    std::vector<int> redoWalk, undoWalk;
  } cases[] = {
      {5, 2, {24, 25}, {24, 23, 22, 21}},  // the newest five include the state on screen
      {5, 6, {}, {18, 17, 16, 15}},        // it lies further back: its redo steps give way
      {1, 0, {}, {}},                      // only the state on screen
      {40, 1, {25}, {24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6}},
  };
  for (const Case& c : cases) {
    Doc d;
    d.undo.SetCapacity(20);
    for (int i = 1; i <= 25; ++i) d.change(i);
    for (int i = 0; i < c.undos; ++i) d.undo.Undo();
    const int onScreen = d.state;
    d.undo.SetCapacity(c.capacity);
    EXPECT_EQ(d.state, onScreen);
    std::vector<int> redone, undone;
    for (;;) {
      const int before = d.loads;
      d.undo.Redo();
      if (d.loads == before) break;
      redone.push_back(d.state);
    }
    for (;;) {
      const int before = d.loads;
      d.undo.Undo();
      if (d.loads == before) break;
      undone.push_back(d.state);
    }
    EXPECT_EQ(redone, c.redoWalk) << c.capacity << "/" << c.undos;
    EXPECT_EQ(undone, c.undoWalk) << c.capacity << "/" << c.undos;
    EXPECT_FALSE(d.canUndo);
  }
}

TEST(UndoRedo, ChangesAfterACapacityChangeFollowTheKeptHistory) {
  Doc d;
  d.undo.SetCapacity(20);
  for (int i = 1; i <= 25; ++i) d.change(i);
  d.undo.Undo();
  d.undo.Undo();
  ASSERT_EQ(d.state, 23);
  d.undo.SetCapacity(5);  // keeps 21..25
  d.change(30);           // written after the newest, over the oldest
  std::vector<int> undone;
  for (int i = 0; i < 6; ++i) {
    d.undo.Undo();
    undone.push_back(d.state);
  }
  EXPECT_EQ(undone, (std::vector<int>{25, 24, 23, 22, 22, 22}));
  for (int i = 31; i < 40; ++i) d.change(i);
  EXPECT_EQ(d.undos(), 4);
  EXPECT_EQ(d.state, 35);
}
