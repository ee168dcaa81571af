// GIF pictures on the clipboard.
#include "codecs/gif/gif_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "codecs/gif/gif_settings.h"

// Moves GIF pictures through QMimeData, with the clipboard functions as thin wrappers over the two
// format functions. Copying streams the image into a byte array; pasting prefers those bytes over
// a bitmap and throws GIFException when neither is usable.
void SaveToClipboardFormat(const TGIFImage& image, QMimeData& data) {
  if (image.GetEmpty()) return;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.SaveToStream(buffer);
  data.setData(QString::fromLatin1(GIFClipboardFormat), bytes);
}

void LoadFromClipboardFormat(TGIFImage& image, const QMimeData& data) {
  const QString format = QString::fromLatin1(GIFClipboardFormat);
  if (data.hasFormat(format)) {
    QBuffer buffer;
    buffer.setData(data.data(format));
    buffer.open(QIODevice::ReadOnly);
    // Checked on a scratch image first, so a refused paste leaves the image as it was.
    TGIFImage check;
    check.LoadFromStream(buffer);
    // The check has moved the read position, so the buffer is rewound before the same bytes are
    // read again.
    buffer.seek(0);
    image.LoadFromStream(buffer);
    return;
  }
  if (data.hasImage()) {
    const QImage bitmap = qvariant_cast<QImage>(data.imageData());
    if (!bitmap.isNull()) {
      image.AssignImage(bitmap);
      return;
    }
  }
  throw GIFException("Unsupported clipboard format");
}

void CopyGIFToClipboard(const TGIFImage& image) {
  auto data = std::make_unique<QMimeData>();
  SaveToClipboardFormat(image, *data);
  // Qt's clipboard takes ownership here; until then the unique_ptr frees the data if saving
  // throws.
  QGuiApplication::clipboard()->setMimeData(data.release());
}

void PasteGIFFromClipboard(TGIFImage& image) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) throw GIFException("Unsupported clipboard format");
  LoadFromClipboardFormat(image, *data);
}
