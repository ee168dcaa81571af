// The save and quality option groups and the captions of the animation windows.
#include "animation/save_option_groups.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "editor/main_window/main_window.h"

namespace {
// Builds the option boxes and captions for the animation windows and copies the main window's save
// choices into them. AddSaveOptionGroups sizes each group first and then fills it through the
// option helper, which takes its width from the group. The widgets belong to their Qt parents, so
// the returned struct only points at them.
template <typename T>
T* option(const QString& caption, const char* name, QGroupBox* group, int top) {
  auto* w = new T(caption, group);
  w->setObjectName(QString::fromLatin1(name));
  // Starting at 8 with 12 taken off the width leaves 4 pixels free on the right: in a group 178
  // wide the option is 166 wide and ends at 174.
  w->setGeometry(8, top, group->width() - 12, 22);
  return w;
}
}  // namespace

TSaveOptionControls AddSaveOptionGroups(QWidget* parent, const QRect& saveGroup,
                                        const QRect& qualityGroup, const char* previewName,
                                        const char* uploadName) {
  TSaveOptionControls c;
  auto* save = new QGroupBox(QStringLiteral("Save Options"), parent);
  // Must come before the options are added, since they read the group's width once and don't
  // follow later changes.
  save->setGeometry(saveGroup);
  c.PreviewAfterSave =
      option<QCheckBox>(QStringLiteral("Preview After Save"), previewName, save, 20);
  c.Upload = option<QCheckBox>(QStringLiteral("Upload to ImageShack"), uploadName, save, 46);
  auto* quality = new QGroupBox(QStringLiteral("Quality Options"), parent);
  quality->setGeometry(qualityGroup);
  c.BetterQuality =
      option<QRadioButton>(QStringLiteral("Better Quality"), "suiRadioButton1", quality, 20);
  // Radio buttons under one parent exclude each other, so exactly one quality is chosen from the
  // start.
  c.BetterQuality->setChecked(true);
  c.SmallerFile =
      option<QRadioButton>(QStringLiteral("Smaller File"), "suiRadioButton2", quality, 46);
  return c;
}

void TakeMainWindowSaveChoices(QCheckBox* previewAfterSave, QCheckBox* upload) {
  if (!Form1) return;
  // A box the main window lacks counts as unticked. setChecked doesn't emit clicked, so handlers
  // on that signal stay quiet.
  previewAfterSave->setChecked(Form1->suiCheckBox2 && Form1->suiCheckBox2->isChecked());
  upload->setChecked(Form1->suiCheckBox5 && Form1->suiCheckBox5->isChecked());
}

QLabel* PlacedLabel(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, width, 16);
  return l;
}

void AddLoopCaption(QWidget* parent, int x, int y, int width) {
  PlacedLabel(parent, QStringLiteral("Number of Times to Loop"), x, y, width);
  PlacedLabel(parent, QStringLiteral("(0 = forever)"), x, y + 16, width);
}
