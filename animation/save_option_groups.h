// The pieces every animation window builds alike: the "Save Options" and "Quality Options"
// groups beside its Save button, and its captions (the loop count's two lines among them).
#pragma once

#include <QRect>

class QCheckBox;
class QLabel;
class QString;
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

// A one-line caption at (x, y), `width` wide and no taller than its text needs, so captions
// 16 pixels apart stay clear of each other.
QLabel* PlacedLabel(QWidget* parent, const QString& text, int x, int y, int width);
// "Number of Times to Loop" over "(0 = forever)", the first line at (x, y).
void AddLoopCaption(QWidget* parent, int x, int y, int width);
