// The slide show's frames.
#include "animation/slide_show/slide_show.h"

#include <QFileInfo>
#include <QPainter>
#include <map>
#include <stdexcept>
#include <utility>

#include "animation/gif_frames.h"
#include "animation/gif_save_tail.h"
#include "codecs/picture.h"

namespace slideshow {

// The suffix alone picks the reader, in either case, and `frame` only counts for GIFs. If no
// graphic gets loaded, the result is a null image, which RenderSlideShowTransition refuses.
QImage SlidePicture(const QString& path, int frame) {
  QImage picture;
  if (QFileInfo(path).suffix().compare(QStringLiteral("gif"), Qt::CaseInsensitive) == 0) {
    gifframes::TGifSource source = gifframes::ReadGifSource(path);
    if (frame < 0 || size_t(frame) >= source.frames.size()) frame = 0;
    picture = std::move(source.frames[size_t(frame)].picture);
  } else {
    TPicture any;
    any.LoadFromFile(path);
    if (any.Graphic()) picture = any.Graphic()->ToImage();
  }
  // The show's frames are opaque: what no frame covers shows as a page's white.
  QImage slide(picture.size(), QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so the fill must come before the drawing.
  slide.fill(Qt::white);
  if (!picture.isNull()) {
    QPainter painter(&slide);
    painter.drawImage(0, 0, picture);
  }
  return slide;
}

void RenderSlideShow(const QList<qva::SlideRow>& rows, QSize slideSize, TSlideShowEffects& effects,
                     const TPictureOf& pictureOf, const TSlideFrameSink& sink,
                     const std::function<void()>& trouble) {
  if (rows.isEmpty()) return;
  std::map<std::pair<QString, int>, QImage> loaded;
  // The key pairs name and frame, so two frames of one GIF are separate entries. The returned
  // reference must survive later insertions, because `from` is still in use when `next` is loaded;
  // std::map guarantees that.
  auto picture = [&](const qva::SlideRow& row) -> const QImage& {
    const auto key = std::make_pair(row.name, row.frame);
    auto it = loaded.find(key);
    if (it == loaded.end()) it = loaded.emplace(key, pictureOf(row)).first;
    return it->second;
  };
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const qva::SlideRow& row = rows[i];
    // With 3 rows, row 2 passes into (2 + 1) % 3 = row 0, which closes the loop.
    const qva::SlideRow& next = rows[(i + 1) % rows.size()];
    const QImage& from = picture(row);
    const QImage& to = picture(next);
    // An error raised by `sink` is caught in TTransitionExport::Export and arrives here as false,
    // so it costs one row. An error from `pictureOf` is raised outside that call and ends the
    // whole show.
    if (!RenderSlideShowTransition(effects, row.transition, from, to, slideSize, row.displayTime,
                                   sink) &&
        trouble)
      trouble();
  }
}

std::int64_t SaveSlideShow(const TSaveRequest& request, TSlideShowEffects& effects,
                           const TPictureOf& pictureOf, const std::function<void()>& trouble) {
  if (request.rows.size() < 2) throw std::runtime_error(kTooFewImages.toStdString());
  TAnimatedGifSave gif(gifsave::LoopSetting(request.loop));
  // Frames only gather in `gif` here. The output path is first handed over in Finish, so a picture
  // error leaves before it.
  RenderSlideShow(
      request.rows, request.slideSize, effects, pictureOf,
      [&gif](const QImage& frame, int delay) { gif.AddGifFrame(frame, 0, delay); }, trouble);
  TAnimatedGifSave::TTail tail;
  tail.outputPath = request.outputPath;
  tail.smallerFile = request.smallerFile;
  tail.reductionMode = 7;
  tail.later = request.later;
  return gif.Finish(tail);
}

}  // namespace slideshow
