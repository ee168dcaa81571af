// The window-based answerer of the prompt service: message boxes and the line-input dialog,
// plain text only. The program installs it at start; the service itself needs no widgets.
#pragma once

#include "platform/prompt.h"

PromptAnswer WidgetPromptAnswerer(const PromptRequest& request);
