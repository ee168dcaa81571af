// The controls of the "Images" tab, by their designer names. TForm1 inherits the struct; the
// tab's handlers and the picture objects' reading and adding are in main_window_images.cpp.
#pragma once

#include "editor/document/image_files.h"

class QCheckBox;
class QPushButton;
class TRadioGroup;
class TSpinField;

struct TForm1ImagesTab {
  QPushButton* suiButton30 = nullptr;      // "Add Image"
  QPushButton* suiButton9 = nullptr;       // "Edit Image"
  TSpinField* suiSpinEdit5 = nullptr;      // "Height"
  TSpinField* suiSpinEdit6 = nullptr;      // "Width"
  QCheckBox* suiCheckBox7 = nullptr;       // "Keep Aspect Ratio"
  TSpinField* suiSpinEdit7 = nullptr;      // "Overall Transparency"
  TSpinField* suiSpinEdit8 = nullptr;      // "Secondary Transparency"
  TSpinField* suiSpinEdit9 = nullptr;      // "Bevel Width"
  TRadioGroup* suiRadioGroup12 = nullptr;  // "Transparency Type"

  bool AddingImage = false;
  // Set while a size handler updates the other size field, so that nested change takes no
  // second snapshot.
  bool AspectSyncing = false;
  bool BackgroundImagePending = false;
  // Names for pasted and edited pictures.
  imagefiles::TRandomFileNames RandomFileNames;
};
