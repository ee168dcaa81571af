// What the main window's tool commands do: each fills its tool window and shows it. Installed
// into the main window by the program block once the tool windows exist.
#pragma once

class TForm1;

void InstallToolCommands(TForm1& form);
