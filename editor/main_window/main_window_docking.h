// The state of the work area's docking: the floating window, the View menu's command and the drag
// of the work area's own surface. TForm1 inherits the struct; the handlers are TForm1 members in
// main_window_docking.cpp.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>

#include "editor/main_window/tool_dock_form.h"

class QAction;

struct TForm1Docking {
  QAction* UndockPreview1 = nullptr;  // View > "Undock Preview", ticked while floating
  // The floating window of the work area; null while it is docked.
  QPointer<TVaskToolDockForm> PreviewDockForm;
  // A press on the work area's surface, and whether it has moved far enough to be a dock drag.
  bool DockDragPressed = false;
  bool DockDragging = false;
  QPoint DockDragStart;   // screen
  QPoint DockDragOffset;  // the press point from the work area's top left
  // The docked main window's size as the user gave it, which it comes back to after the program
  // grew it for a banner; and the size the program gave it last, to tell the two apart.
  QSize UserWindowSize;
  QSize ProgramWindowSize;
};
