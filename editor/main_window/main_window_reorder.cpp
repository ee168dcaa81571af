// The main window's "Re-Order" command: fills the re-order dialog from the canvas, front-most
// first, and restacks the canvas in the order the user chose.
#include <QAction>
#include <QPushButton>

#include "editor/dialogs/dlg_reorder.h"
#include "editor/main_window/main_window.h"
#include "editor/project/qvd_format.h"
#include "objects/art_panel.h"
#include "objects/pictures/name_image.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/text_file.h"

namespace {
// The entry of an object, empty for one the list leaves out.
QString ReOrderEntry(QWidget* object) {
  if (IsDeleted(object)) return {};
  if (auto* text = qobject_cast<TSmoothLabel3D*>(object))
    return QStringLiteral("Text - ") +
           textfile::FromWindows1252(textfile::ToWindows1252(text->CaptionW()));
  if (qobject_cast<TSmootShape3D*>(object) && object->objectName() != kBackgroundShapeName)
    return QStringLiteral("Shape - ") + object->objectName();
  const TNamedPicture* picture = nullptr;
  if (auto* plain = qobject_cast<TNameImage*>(object)) picture = plain;
  if (auto* trans = qobject_cast<TNameTransImage*>(object)) picture = trans;
  // Pictures are listed by their file's name, without its folder; one without a name is not.
  if (picture && !qvd::ExtractFileName(picture->FileName).isEmpty())
    return QStringLiteral("Image - ") + qvd::ExtractFileName(picture->FileName);
  return {};
}
}  // namespace

void TForm1::BuildReOrderCommand() {
  connect(suiButton12, &QPushButton::clicked, this, &TForm1::ChangeOrder1Click);
  connect(ReOrderItems1, &QAction::triggered, this, &TForm1::ChangeOrder1Click);
}

void TForm1::ChangeOrder1Click() {
  if (!dlgReOrder || !Preview) return;
  QList<QPair<QString, QString>> entries;
  const QObjectList children = Preview->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* w = qobject_cast<QWidget*>(*it);
    if (!w) continue;
    const QString entry = ReOrderEntry(w);
    if (!entry.isEmpty()) entries.append({entry, w->objectName()});
  }
  dlgReOrder->Fill(entries);
  if (dlgReOrder->exec() != QDialog::Accepted) return;
  const QStringList names = dlgReOrder->Names();
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    if (QWidget* w = FindCanvasObject(Preview, *it)) w->raise();
  // A new stacking order is a change of the design: it asks to be saved and can be undone.
  ChangesMade = true;
  TakeSnapshot();
  Preview->update();
}
