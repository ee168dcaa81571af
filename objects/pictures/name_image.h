// TNameImage and TNameTransImage: the banner's picture objects, a plain picture and a picture
// blended with what lies under it, each remembering its file, shape and GIF frame.
#pragma once

#include <QString>

#include "objects/pictures/image_control.h"
#include "objects/pictures/trans_image.h"

// GIFNumber of a picture that is not one frame taken from an animated GIF.
constexpr int kNoGifFrame = -99;

// The fields both picture kinds add to their control.
struct TNamedPicture {
  QString FileName;
  double AspectRatio = 0.0;
  int GIFNumber = kNoGifFrame;
  bool KeepAspectRatio = true;

  // width / height, kept as it is for an empty side.
  void TakeAspectRatio(int width, int height) {
    if (width != 0 && height != 0) AspectRatio = double(width) / double(height);
  }
};

class TNameImage : public TImage, public TNamedPicture {
  Q_OBJECT
 public:
  explicit TNameImage(QWidget* parent = nullptr) : TImage(parent) {}
};

class TNameTransImage : public TTransImage, public TNamedPicture {
  Q_OBJECT
 public:
  explicit TNameTransImage(QWidget* parent = nullptr) : TTransImage(parent) {}
};
