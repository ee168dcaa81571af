// TForm1Tools: the main window's tool commands, the Options menu's "Slice Image", "Color
// Picker" and "Color Converter" and the Text tab's "Character Map" button. The tool windows
// live in tools/, above the editor, so the program block installs what each command does.
#pragma once

#include <QSize>
#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QPushButton;

struct TForm1Tools {
  QMenu* mnuOptions = nullptr;  // "&Options"
  QAction* SliceImage1 = nullptr;
  QAction* ColorPicker1 = nullptr;
  QAction* ColorConverter1 = nullptr;

  struct TToolCommands {
    std::function<void()> SliceImage;
    std::function<void()> ColorPicker;
    std::function<void()> ColorConverter;
    std::function<void()> CharacterMap;
    // The Images tab's "Edit Image": edits a picture file in place. `size` comes in as the
    // picture object's size and goes out as the edited picture's; false on Cancel or failure.
    std::function<bool(const QString& pictureFile, QSize& size)> EditImage;
  } ToolCommands;

  void SliceImage1Click();
  void ColorPicker1Click();
  void ColorConverter1Click();
  void suiButton16Click();  // "Character Map"
  // Puts the Options menu before `before` (at the end when null) and connects the commands.
  void BuildToolCommands(QMainWindow& window, QMenu* before, QPushButton* characterMap);
};
