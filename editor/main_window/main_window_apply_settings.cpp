// Applying the settings to the main window, at start-up and after the Options dialog: the size and
// font boxes, the font and texture lists, the window and canvas size, and the work area's
// background.
#include <QBrush>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <exception>

#include "codecs/picture.h"
#include "editor/main_window/main_window.h"
#include "objects/art_panel.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/widgets/spin_field.h"

namespace {
void setWorkAreaBrush(QWidget* area, const QBrush& brush) {
  QPalette pal = area->palette();
  pal.setBrush(QPalette::Window, brush);
  area->setPalette(pal);
  area->setAutoFillBackground(true);
}
}  // namespace

void TForm1::ApplySettings() {
  // The boxes show the values; the canvas is sized below, so their change handlers stay quiet.
  suiSpinEdit1->setValueSilently(BannerWidth);
  suiSpinEdit2->setValueSilently(BannerHeight);
  suiSpinEdit10->setValueSilently(FontSize);

  QTreeWidgetItem* selected = SelectedFontItem();
  const QString fontName = selected ? StripFontTags(FontItemText(selected)) : QString();
  FillFontList();
  if (!fontName.isEmpty()) {
    if (QTreeWidgetItem* item = FindFontNode(TreeNT1, true, fontName)) {
      const QSignalBlocker block(TreeNT1);
      TreeNT1->setCurrentItem(item);
      TreeNT1->scrollToItem(item);
    }
  }

  if (QFileInfo(TextureDirectory).isDir()) FillTextureList();

  // The window grows where the banner needs more room, within the screen's available area.
  Preview->resize(std::max(1, BannerWidth), std::max(1, BannerHeight));
  FitDockedWindowToCanvas();
  Panel1->update();
  AppliedWidth = Preview->width();
  AppliedHeight = Preview->height();
  CenterPreview();
  PlaceRulers();

  ApplyWorkAreaBackground();
}

void TForm1::ApplyWorkAreaBackground() {
  if (!PreviewUseImage) {
    setWorkAreaBrush(Panel1, toQColor(PreviewPanelColor));
  } else {
    QImage picture;
    if (QFileInfo(PreviewPanelImage).isFile()) {
      try {
        TPicture p;
        p.LoadFromFile(PreviewPanelImage);
        if (p.Graphic()) picture = p.Graphic()->ToImage();
      } catch (const std::exception& e) {
        prompt::ShowMessage(ExceptionText(e));
      }
    }
    if (!picture.isNull()) {
      setWorkAreaBrush(Panel1, QBrush(picture));
    } else {
      setWorkAreaBrush(Panel1, QColor(0x80, 0x80, 0x80));
      PreviewUseImage = false;
    }
  }
  Panel1->update();
}
