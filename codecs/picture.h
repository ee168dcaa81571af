// TGraphic (a picture that loads, saves and draws itself) and TPicture, which picks the
// picture class by file extension from the registry of formats.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

// The largest picture the program works with.
inline constexpr int kMaxPictureSide = 32767;
inline constexpr qint64 kMaxPicturePixels = qint64(1) << 26;

// Raised when a picture cannot be read or written; the message is shown to the user as it is.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  // Reading raises an exception with a clear message on bad input and leaves no partial state.
  virtual void LoadFromStream(QIODevice& stream) = 0;
  virtual void SaveToStream(QIODevice& stream) const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  // The picture as 32-bit ARGB (premultiplied or not, as QImage::Format_ARGB32).
  virtual QImage ToImage() const = 0;
  virtual void AssignImage(const QImage& image) = 0;
  virtual bool Transparent() const { return false; }
  // The file ended inside a picture: what arrived whole was read, the rest left out, and the user
  // is to be told (CutShortMessage).
  virtual bool CutShort() const { return false; }
  // Stretches the picture into `rect`; nearest-neighbour, as GDI does.
  virtual void Draw(QPainter& painter, const QRect& rect) const;

  void LoadFromFile(const QString& fileName);
  // Written to a temporary file beside the target and renamed over it, so a failed save keeps
  // the old file.
  void SaveToFile(const QString& fileName) const;
};

using GraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

struct PictureFormat {
  QString extension;  // lower case, without the dot
  QString description;
  GraphicFactory create;
};

// What the user is told about a file read with CutShort().
QString CutShortMessage(const QString& fileName);

// Adds or replaces the class for an extension.
void RegisterFileFormat(const QString& extension, const QString& description,
                        GraphicFactory factory);
const std::vector<PictureFormat>& PictureFormats();
// The registered class for a file name's extension (case-insensitive), or null.
std::unique_ptr<TGraphic> CreateGraphicForFile(const QString& fileName);

// A picture holder: loads any registered format by extension.
class TPicture {
 public:
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;
  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  bool Empty() const { return !graphic_ || graphic_->Empty(); }

 private:
  std::unique_ptr<TGraphic> graphic_;
};

// A plain bitmap picture (BMP and anything Qt reads), also the fallback holder of a QImage.
class TBitmapGraphic : public TGraphic {
 public:
  void LoadFromStream(QIODevice& stream) override;
  void SaveToStream(QIODevice& stream) const override;
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  QImage ToImage() const override { return image_.convertToFormat(QImage::Format_ARGB32); }
  void AssignImage(const QImage& image) override;
  // `ownTransparency`: the image comes from a picture whose file carries an alpha channel or a
  // transparent colour, so its alpha decides even where every pixel is opaque.
  void AssignImage(const QImage& image, bool ownTransparency);
  // Partly see-through pixels, or a source with transparency of its own: such a bitmap draws
  // through its alpha, never through a key colour.
  bool Transparent() const override { return transparent_; }

 private:
  QImage image_;
  bool transparent_ = false;
};
