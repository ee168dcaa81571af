// The animated-background export of the Save command: the background animation is stepped
// frame by frame under the banner's objects and every rendering becomes a frame.
#include <QCheckBox>
#include <QPainter>
#include <stdexcept>

#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_optimize.h"
#include "editor/document/animated_background.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "objects/pictures/picture_copy.h"
#include "objects/shapes/smoot_shape3d.h"

namespace animbackground {
// Turns a background animation and the banner in front of it into one animated GIF.
// SaveAnimatedBackgroundGif paints the source frames one after another on a single surface, shows
// that surface through Image2, renders the banner and passes the rendering to AddBackgroundFrame,
// which reduces its colours and appends it. The delay is handed from frame to frame through
// SourceFrameDelay. Image2 is only borrowed for this, so its state is put back whether the loop
// ends or throws.
void AddBackgroundFrame(TGIFImage& output, const QImage& bitmap, int disposalKind, int delay,
                        std::optional<TColor> transparent) {
  TGIFImage frameImage;
  frameImage.ColorReductionMode = 7;
  frameImage.DitherMethod = 1;
  frameImage.CompressionMethod = 0;
  AddBitmapFrame(frameImage, bitmap.convertToFormat(QImage::Format_RGB32));
  const int index = AddGIFImage(output, frameImage);
  if (index < 0) return;
  TGIFSubImage& frame = *output.Frames()[index];
  // The loop extension belongs to the whole animation, so only the first frame carries it; a count
  // of 0 repeats without end.
  if (index == 0) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(&frame);
    loop->LoopCount = 0;
    frame.ExtensionList().Add(std::move(loop));
  }
  TGIFGraphicControlExtension& gce = EnsureControlExtension(frame);
  gce.SetDelay(std::clamp(delay, 0, 0xFFFF));
  // Kinds 0 to 2 become the GIF disposal values 1 to 3, and a kind outside that range becomes 0.
  // The export passes 0, which is stored as 1: leave the frame in place.
  gce.SetDisposal(disposalKind >= 0 && disposalKind <= 2 ? disposalKind + 1 : 0);
  gce.SetTransparent(false);
  if (transparent) {
    // Never index -1: a colour the palette lost leaves this frame opaque.
    const int t = UsedColorIndex(frame, *transparent);
    if (t >= 0) {
      gce.SetTransparent(true);
      gce.SetTransparentColorIndex(t);
    }
  }
}

// The last control extension of a frame wins, and a frame without one keeps the previous delay:
// 10, none, 5 gives 10, 10, 5.
int SourceFrameDelay(const TGIFSubImage& frame, int previous) {
  int delay = previous;
  for (const auto& e : frame.ExtensionList())
    if (const auto* g = dynamic_cast<const TGIFGraphicControlExtension*>(e.get()))
      delay = g->GetDelay();
  return delay;
}
}  // namespace animbackground

// The cases are rows of the animation list, as SetBackgroundToAnimation stores them, so reordering
// kBackgroundAnimations means changing them too.
bool TForm1::IsStretchedBackgroundAnimation() const {
  switch (ProjectTabValues.BackgroundAnim) {
    case 1:
    case 5:
    case 9:
    case 10:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 22:
      return true;
    default:
      return false;
  }
}

void TForm1::SaveAnimatedBackgroundGif() {
  // A project read from a file names its animation through the outline shape.
  if (BackgroundAnimationFile.isEmpty() && BackgroundShape)
    BackgroundAnimationFile = BackgroundShape->FileName();
  if (BackgroundAnimationFile.isEmpty())
    throw std::runtime_error("The banner has no background animation to save.");
  TGIFImage source;
  source.LoadFromFile(BackgroundAnimationFile);
  if (source.GetEmpty() || source.Frames()[0]->GetEmpty()) throw GIFException(gifmsg::ImageEmpty);
  TGIFImage output;
  const bool stretched = IsStretchedBackgroundAnimation();
  const std::optional<TColor> transparent =
      suiCheckBox18->isChecked() ? std::optional<TColor>(DataModule1->TransparentColorDialog.Color)
                                 : std::nullopt;
  const QRect firstFrame = source.Frames()[0]->GetBoundsRect();
  const bool wasStretched = Image2->Stretch(), wasTransparent = Image2->Transparent();

  // Frames are drawn one over the other on a surface of the canvas's size, as the picture of
  // the background control; the source's disposal methods are not applied.
  QImage surface(Preview->size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; zero makes it fully transparent before the first frame is
  // drawn.
  surface.fill(0);
  auto restore = [&] {
    Image2->Picture().LoadFromFile(BackgroundAnimationFile);
    Image2->setObjectName(QStringLiteral("Background"));
    Image2->SetStretch(wasStretched);
    Image2->SetTransparent(wasTransparent);
    Image2->PictureChanged();
  };
  try {
    Image2->resize(Preview->size());
    Image2->SetTransparent(false);
    Image2->SetStretch(stretched);
    int delay = 0;
    for (int i = 0; i < source.Frames().GetCount(); ++i) {
      const TGIFSubImage& frame = *source.Frames()[i];
      // A skipped frame adds nothing to the output, and its delay is not taken over either.
      if (frame.GetEmpty()) continue;
      const bool frameTransparent = frame.ControlExtension() && frame.HasTransparency();
      {
        // The block ends the painter before the surface is read as a picture.
        QPainter p(&surface);
        frame.Draw(p, stretched ? QRect(QPoint(0, 0), Image2->size()) : firstFrame, false,
                   frameTransparent);
      }
      AssignPictureImage(Image2->Picture(), surface);
      Image2->PictureChanged();
      Preview->update();
      const QImage bitmap = RenderBannerBitmap();
      delay = animbackground::SourceFrameDelay(frame, delay);
      animbackground::AddBackgroundFrame(output, bitmap, 0, delay, transparent);
    }
  } catch (...) {
    restore();
    throw;
  }
  // Restoring comes before saving, so a failed write finds the window already back in its former
  // state.
  restore();
  const QString file = DataModule1->SaveDialog1.FileName;
  output.SaveToFile(file);
  if (suiCheckBox19->isChecked() && AddSavedBannerToAnimationList)
    AddSavedBannerToAnimationList(file);
}
