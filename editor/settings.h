// The settings fields of the main window, named like their stored values, with their loader
// and writer. The main window inherits them so other windows read Form1->TextureDirectory etc.
#pragma once

#include <QString>

struct TForm1Settings {
  QString TextureDirectory;
  QString BackgroundDirectory;
  int Undo = 20;
};
