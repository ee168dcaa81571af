// The picture registry and the plain bitmap picture.
#include "codecs/picture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <mutex>

#include "codecs/bmp_file.h"
#include "codecs/picture_formats.h"
#include "platform/checked_file.h"
#include "platform/regular_file.h"

namespace {
std::vector<PictureFormat>& registry() {
  static std::vector<PictureFormat> formats;
  return formats;
}

void ensureRegistered() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterPictureFormats(); });
}

bool HasSeeThroughPixel(const QImage& image) {
  if (!image.hasAlphaChannel()) return false;
  const QImage argb = image.format() == QImage::Format_ARGB32 ||
                              image.format() == QImage::Format_ARGB32_Premultiplied
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(line[x]) != 255) return true;
  }
  return false;
}
}  // namespace

void TGraphic::Draw(QPainter& painter, const QRect& rect) const {
  if (Empty() || rect.isEmpty()) return;
  const QImage image = ToImage();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(rect, image);
  painter.restore();
}

void TGraphic::LoadFromFile(const QString& fileName) {
  QFile f;
  QString why;
  if (!regularfile::OpenForReading(f, fileName, &why))
    throw EInvalidGraphic(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, why).toStdString());
  LoadFromStream(f);
}

void TGraphic::SaveToFile(const QString& fileName) const {
  // The whole picture is encoded first: a writer that fails leaves the old file alone.
  try {
    checkedfile::Replace(fileName, [this](QIODevice& out) { SaveToStream(out); });
  } catch (const EFileWriteError& e) {
    throw EInvalidGraphic(e.what());
  }
}

QString CutShortMessage(const QString& fileName) {
  return QStringLiteral(
             "The file %1 was cut short: it ends inside a picture. The pictures that arrived "
             "whole were read; the rest of the file is missing.")
      .arg(fileName);
}

void RegisterFileFormat(const QString& extension, const QString& description,
                        GraphicFactory factory) {
  auto& formats = registry();
  const QString ext = extension.toLower();
  for (auto& f : formats) {
    if (f.extension == ext) {
      f.description = description;
      f.create = std::move(factory);
      return;
    }
  }
  formats.push_back({ext, description, std::move(factory)});
}

const std::vector<PictureFormat>& PictureFormats() {
  ensureRegistered();
  return registry();
}

std::unique_ptr<TGraphic> CreateGraphicForFile(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  for (const auto& f : PictureFormats())
    if (f.extension == ext) return f.create();
  return nullptr;
}

void TPicture::LoadFromFile(const QString& fileName) {
  std::unique_ptr<TGraphic> g = CreateGraphicForFile(fileName);
  if (!g)
    throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)")
                              .arg(QFileInfo(fileName).suffix())
                              .toStdString());
  g->LoadFromFile(fileName);
  graphic_ = std::move(g);  // only a picture that loaded replaces the old one
}

void TPicture::SaveToFile(const QString& fileName) const {
  if (graphic_) graphic_->SaveToFile(fileName);
}

void TBitmapGraphic::LoadFromStream(QIODevice& stream) {
  // A BMP by its own header: Qt knows no size for rows stored top-down, and drops the alpha of
  // 32-bit files as the program wrote them.
  if (bmp::PeekSize(stream).isValid()) {
    // Decoded with alpha, the file carries transparency of its own, as a PNG with alpha does.
    const QImage image = bmp::Read(stream);
    AssignImage(image, image.hasAlphaChannel());
    return;
  }
  QImageReader reader(&stream);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
                         qint64(size.width()) * size.height() > kMaxPicturePixels))
    throw EInvalidGraphic("Invalid image dimensions");
  QImage image = reader.read();
  if (image.isNull())
    throw EInvalidGraphic(
        QStringLiteral("Bitmap image is not valid (%1)").arg(reader.errorString()).toStdString());
  AssignImage(image);
}

void TBitmapGraphic::AssignImage(const QImage& image) { AssignImage(image, false); }

void TBitmapGraphic::AssignImage(const QImage& image, bool ownTransparency) {
  image_ = image;
  transparent_ = ownTransparency || HasSeeThroughPixel(image);
}

void TBitmapGraphic::SaveToStream(QIODevice& stream) const {
  // Qt writes 24 bits and loses alpha: a picture with transparency goes through the program's
  // own 32-bit writer, which declares it.
  if (bmp::HasTransparency(image_)) {
    const QByteArray bytes = bmp::Encode32(image_);
    if (stream.write(bytes) != bytes.size())
      throw EInvalidGraphic(stream.errorString().toStdString());
    return;
  }
  QImageWriter writer(&stream, "bmp");
  if (!writer.write(image_)) throw EInvalidGraphic(writer.errorString().toStdString());
}
