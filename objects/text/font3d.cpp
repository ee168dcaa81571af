// TFont3D: the text object's effect settings.
#include "objects/text/font3d.h"

#include "codecs/picture.h"

TFont3D::TFont3D() {
  // Each sub-object passes its notice on to this object's OnChange, so a listener needs to hook
  // only the TFont3D.
  border_.OnChange = [this] { Changed(); };
  gradient_.OnChange = [this] { Changed(); };
  shadow_.OnChange = [this] { Changed(); };
  circle_.OnChange = [this] { Changed(); };
}

void TFont3D::SetBitmap(const QImage& image) {
  // A deep copy, so later edits to the caller's pixels cannot reach the texture.
  bitmap_ = image.copy();
  Changed();
}

void TFont3D::LoadBitmapSilently(const QString& fileName) {
  TPicture picture;
  picture.LoadFromFile(fileName);
  // Reached only after a successful load; a picture without a graphic clears the texture.
  bitmap_ = picture.Graphic() ? picture.Graphic()->ToImage() : QImage();
}

void TFont3D::SetBitmapFileName(const QString& name) {
  bitmapFileName_ = name;
  Changed();
}
