// The "Save Options" and "Quality Options" groups that every animation window shows beside its
// Save button: preview and upload after saving, better quality or a smaller file.
#pragma once

#include <QRect>

class QCheckBox;
class QRadioButton;
class QWidget;

struct TSaveOptionControls {
  QCheckBox* PreviewAfterSave = nullptr;
  QCheckBox* Upload = nullptr;
  QRadioButton* BetterQuality = nullptr;  // checked at first
  QRadioButton* SmallerFile = nullptr;
};

// The two groups at their rectangles in `parent`; the check boxes take the window's own
// designer names, the radio buttons are suiRadioButton1 and suiRadioButton2.
TSaveOptionControls AddSaveOptionGroups(QWidget* parent, const QRect& saveGroup,
                                        const QRect& qualityGroup, const char* previewName,
                                        const char* uploadName);

// Ticks the two check boxes as the main window's Save tab has its preview-after-save and
// upload-after-save boxes (nothing without a main window).
void TakeMainWindowSaveChoices(QCheckBox* previewAfterSave, QCheckBox* upload);
