// The main window's tool commands.
#include "editor/main_window/main_window_tools.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {
// Runs the Options menu and "Character Map" commands through the slots in ToolCommands. A slot
// that was never filled makes its click do nothing, whereas calling an empty std::function
// directly would throw std::bad_function_call. Slots are looked up at click time, so they may be
// filled or replaced after BuildToolCommands has made the connections.
void run(const std::function<void()>& command) {
  if (command) command();
}
}  // namespace

void TForm1Tools::SliceImage1Click() { run(ToolCommands.SliceImage); }
void TForm1Tools::ColorPicker1Click() { run(ToolCommands.ColorPicker); }
void TForm1Tools::ColorConverter1Click() { run(ToolCommands.ColorConverter); }
void TForm1Tools::suiButton16Click() { run(ToolCommands.CharacterMap); }

void TForm1Tools::BuildToolCommands(QMainWindow& window, QMenu* before, QPushButton* characterMap) {
  mnuOptions = new QMenu(QStringLiteral("&Options"), &window);
  mnuOptions->setObjectName(QStringLiteral("Options1"));
  if (before)
    window.menuBar()->insertMenu(before->menuAction(), mnuOptions);
  else
    window.menuBar()->addMenu(mnuOptions);
  SliceImage1 = mnuOptions->addAction(QStringLiteral("Slice Image"));
  SliceImage1->setObjectName(QStringLiteral("SliceImage1"));
  ColorPicker1 = mnuOptions->addAction(QStringLiteral("Color Picker"));
  ColorPicker1->setObjectName(QStringLiteral("ColorPicker1"));
  ColorConverter1 = mnuOptions->addAction(QStringLiteral("Color Converter"));
  ColorConverter1->setObjectName(QStringLiteral("ColorConverter1"));
  // The window is the context object, so Qt drops these connections when it is destroyed. The
  // lambdas hold a bare `this`, so this struct must stay alive as long as the window can still
  // deliver clicks.
  QObject::connect(SliceImage1, &QAction::triggered, &window, [this] { SliceImage1Click(); });
  QObject::connect(ColorPicker1, &QAction::triggered, &window, [this] { ColorPicker1Click(); });
  QObject::connect(ColorConverter1, &QAction::triggered, &window,
                   [this] { ColorConverter1Click(); });
  if (characterMap)
    QObject::connect(characterMap, &QPushButton::clicked, &window, [this] { suiButton16Click(); });
}
