// The window-based answerer of the prompt service: message boxes and the line-input dialog,
// plain text only. The program installs it at start; the service itself needs no widgets.
#pragma once

#include "platform/prompt.h"

// Asks over the active window (or the open modal one) and gives that window the keyboard back,
// at the control that had it, once the box is answered.
PromptAnswer WidgetPromptAnswerer(const PromptRequest& request);
// The answerer the program installs: the same, and a box asked while no window has the input
// focus (right after a dialog closed, before the window below has the keys back) belongs to
// the window that had it last.
PromptAnswerer FocusFollowingPromptAnswerer();
