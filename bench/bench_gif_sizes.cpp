// Animated GIF sizes beside gifsicle -O2, over banners of five sizes and four designs (a
// gradient, a photo, a flat colour, several captions), through the one-step types (own
// animations, picture transitions, transition effects), the frame-by-frame and the slide-show
// saves, with and without "Smaller File". gifsicle gets the same pictures: our file exploded
// into whole frames, each with a table of its own colours. Prints one row per file and the
// largest ratio; then times a save of each kind per size beside ImageMagick's convert
// assembling the same pictures (palette PNGs), alternating the sides, and the GIF assembly
// alone from those PNGs beside convert and beside itself without the repacking.
// Arguments: "sizes" (no timing), "times" (no size table), "size=WxH", "design=NAME" and
// "save=NAME" (timing only) to pick, "keep=FOLDER" to keep every file.
#include <gif_lib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "animation/frame_by_frame/frame_animation.h"
#include "animation/one_step/one_step_animation.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "animation/slide_show/slide_show.h"
#include "bench/alternating.h"
#include "bench/bench_main_window.h"
#include "bench/bench_photo.h"
#include "bench/outside_tools.h"
#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_optimize.h"
#include "editor/project/project_blocks.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"
#include "platform/widgets/spin_field.h"

namespace {

// --- what a file shows ---------------------------------------------------------------------

struct TShown {
  QSize screen;
  int loop = -1;                 // -1: no loop block
  std::vector<QImage> pictures;  // ARGB32; never-drawn pixels fully transparent
  // In hundredths of a second, one entry for each picture at the same index.
  std::vector<int> delays;
};

// Decoded with giflib and composited frame by frame as a viewer shows it.
TShown Explode(const QString& path) {
  // A file that cannot be opened or decoded gives an empty list of pictures, which the size table
  // in main tests for.
  TShown out;
  int err = 0;
  GifFileType* g = DGifOpenFileName(path.toLocal8Bit().constData(), &err);
  if (!g) return out;
  if (DGifSlurp(g) != GIF_OK) {
    DGifCloseFile(g, &err);
    return out;
  }
  out.screen = QSize(g->SWidth, g->SHeight);
  QImage canvas(out.screen, QImage::Format_ARGB32);
  canvas.fill(0);
  for (int i = 0; i < g->ImageCount; ++i) {
    const SavedImage& s = g->SavedImages[i];
    // The loop count is spread over two neighbouring blocks, the 11-byte identifier and the data
    // after it, so the blocks are looked at in pairs. The count is stored low byte first: data
    // bytes 1, 5, 1 give 5 + 256 = 261.
    for (int e = 0; e + 1 < s.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = s.ExtensionBlocks[e];
      const ExtensionBlock& n = s.ExtensionBlocks[e + 1];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && n.ByteCount >= 3)
        out.loop = n.Bytes[1] | (n.Bytes[2] << 8);
    }
    GraphicsControlBlock gcb{};
    // A frame without a graphic control block has no transparent index; -1 equals no raster byte,
    // so its pixels are all drawn.
    gcb.TransparentColor = -1;
    DGifSavedExtensionToGCB(g, i, &gcb);
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : g->SColorMap;
    // The copy shares its pixels with canvas until the first setPixel detaches them, so it holds
    // the screen as it was before this frame, for the "previous" disposal below.
    const QImage before = canvas;
    const GifImageDesc& d = s.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int p = s.RasterBits[y * d.Width + x];
        const int cx = d.Left + x, cy = d.Top + y;
        // A transparent pixel leaves what earlier frames drew, and a pixel outside the logical
        // screen is dropped: with Left = 460, x = 10 lands on column 470 and is skipped on a
        // 468-wide screen.
        if (p == gcb.TransparentColor || cx >= out.screen.width() || cy >= out.screen.height())
          continue;
        // An index beyond the colour table is drawn black instead of reading past its end. The
        // pixel set is opaque, so alpha 0 remains the mark of places never drawn or cleared again.
        const GifColorType c = p < map->ColorCount ? map->Colors[p] : GifColorType{0, 0, 0};
        canvas.setPixel(cx, cy, qRgb(c.Red, c.Green, c.Blue));
      }
    // Taken before the disposal, which prepares the canvas for the next frame and is not part of
    // what this frame shows.
    out.pictures.push_back(canvas);
    out.delays.push_back(gcb.DelayTime);
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      QPainter p(&canvas);
      // Source mode replaces the pixels. With the default blending a transparent fill would change
      // nothing and the old frame would stay visible.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(d.Left, d.Top, d.Width, d.Height, Qt::transparent);
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
  DGifCloseFile(g, &err);
  return out;
}

// Stops at the first pixel of alpha 0. One such pixel in one picture decides the disposal of the
// whole file in WritePlain.
bool AnyTransparent(const TShown& s) {
  for (const QImage& p : s.pictures)
    for (int y = 0; y < p.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(p.constScanLine(y));
      for (int x = 0; x < p.width(); ++x)
        if (qAlpha(row[x]) == 0) return true;
    }
  return false;
}

// The picture as a palette image of its own colours (see-through pixels one entry of alpha 0).
QImage PalettePicture(const QImage& picture) {
  std::map<QRgb, int> index;
  QImage out(picture.size(), QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int y = 0; y < picture.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    uchar* o = out.scanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      // See-through pixels share the key 0 whatever their colour bits, so they take one table
      // entry. Entries are numbered by first appearance: red, clear, red becomes 0, 1, 0.
      const QRgb c = qAlpha(row[x]) == 0 ? 0u : row[x];
      auto it = index.find(c);
      if (it == index.end()) {
        it = index.emplace(c, int(table.size())).first;
        table << c;
      }
      // Index 256 would be cut to 0 here. That does no harm to the result, because a table of more
      // than 256 colours makes the function return a null image after the loop.
      o[x] = uchar(it->second);
    }
  }
  if (table.size() > 256) return {};
  out.setColorTable(table);
  return out;
}

// The pictures as whole frames, each with a table of its own colours, written unoptimised.
bool WritePlain(const TShown& shown, const QString& path) {
  TGIFImage gif;
  const bool clears = AnyTransparent(shown);
  for (size_t i = 0; i < shown.pictures.size(); ++i) {
    const QImage pal = PalettePicture(shown.pictures[i]);
    // More than 256 colours in one picture cannot be written with a single table, so the file is
    // given up rather than reduced again, which would change the pixels being compared.
    if (pal.isNull()) return false;
    auto frame = std::make_unique<TGIFSubImage>(&gif);
    frame->SetBounds(0, 0, pal.width(), pal.height());
    int transparent = -1;
    for (int k = 0; k < pal.colorCount(); ++k) {
      const QRgb c = pal.color(k);
      // PalettePicture makes at most one entry of alpha 0, so there is one candidate; -1 stays
      // when the picture has no see-through pixel.
      if (qAlpha(c) == 0) transparent = k;
      frame->LocalColorMap().Add(TColor::fromRGB(qRed(c), qGreen(c), qBlue(c)));
    }
    std::vector<std::uint8_t>& px = frame->PixelData();
    // Copied row by row because QImage pads its rows to 4 bytes while the frame's pixels are
    // packed: a width of 250 takes 252 bytes in the image, but row 2 starts at 500 in px.
    for (int y = 0; y < pal.height(); ++y)
      std::copy_n(pal.constScanLine(y), pal.width(), px.data() + size_t(y) * pal.width());
    // Taken before the move, which leaves the frame pointer empty, since the extensions below
    // still need the frame itself.
    TGIFSubImage& f = *frame;
    gif.Add(std::move(frame));
    // The loop block goes on the first frame alone, ahead of its graphic control block, and is
    // left out when the source had none (-1).
    if (i == 0 && shown.loop >= 0) {
      auto loop = std::make_unique<TGIFAppExtNSLoop>(&f);
      loop->LoopCount = std::uint16_t(shown.loop);
      f.ExtensionList().Add(std::move(loop));
    }
    auto gce = std::make_unique<TGIFGraphicControlExtension>(&f);
    gce->SetDelay(shown.delays[i]);
    // Each picture is complete, so with see-through pixels the screen must be cleared after a
    // frame (2), or the previous picture would show through the holes. Opaque pictures cover one
    // another and can stay (1).
    gce->SetDisposal(clears ? 2 : 1);
    if (transparent >= 0) {
      gce->SetTransparent(true);
      gce->SetTransparentColorIndex(transparent);
    }
    f.ExtensionList().Add(std::move(gce));
  }
  if (gif.GetEmpty()) return false;
  gif.SaveToFile(path);
  return true;
}

// --- the banners ---------------------------------------------------------------------------

struct TDesign {
  const char* name;
  int background;  // 0 colour, 1 photo, 2 gradient
  // At most 3, because Design takes the wording of caption i from a list of three texts.
  int captions;
};
// The timing part of main uses the first entry, so the gradient has to stay in front.
const TDesign kDesigns[] = {
    {"gradient", 2, 1}, {"photo", 1, 1}, {"flat", 0, 1}, {"captions", 2, 3}};
const QSize kSizes[] = {{468, 60}, {728, 90}, {300, 250}, {160, 600}, {120, 600}};

TSmoothLabel3D* AddCaption(TForm1& form, const QString& text, QPoint at, int size, TColor color) {
  auto* label = new TSmoothLabel3D(form.Preview);
  QvdText block;
  block.text = text;
  block.left = at.x();
  block.top = at.y();
  block.font = "DejaVu Sans";
  block.fontSize = size;
  block.bold = true;
  block.fontColor = color;
  block.effect3D = QvdEffect3D::Raised;
  block.borderHeight = 1;
  projectblocks::ApplyTextBlock(*label, block, {});
  label->setObjectName(form.NextTextName());
  label->show();
  return label;
}

// Puts the design on the main canvas at the size; the captions fit the banner's shape.
void Design(benchwindow::TMainWindow& main, const TDesign& d, QSize size) {
  TForm1& form = *main.form;
  // Removes the captions of the design before, which would otherwise pile up on the canvas.
  // findChildren returns a list of its own, so deleting while walking it is fine.
  for (TSmoothLabel3D* t : form.Preview->findChildren<TSmoothLabel3D*>()) delete t;
  form.Preview->resize(size);
  DataModule1->ColorDialog1.Color = TColor(0x00603010);
  if (d.background == 2) {
    DataModule1->GradientBackgroundColor.Color = TColor(0x00F0C080);
    form.ProjectTabValues.BackgroundType = 2;
    form.SetBackgroundToGradient();
  } else if (d.background == 1) {
    const QString photo =
        main.folder + QString("photo%1x%2.bmp").arg(size.width()).arg(size.height());
    // Written once per size; later designs of the same size in this run load the file that is
    // already there.
    if (!QFileInfo::exists(photo))
      GrainyPhoto(size.width(), size.height(), QImage::Format_RGB32).save(photo);
    DataModule1->OpenBackgroundPictureDialog1.FileName = photo;
    form.SetBackgroundToImage();
  } else {
    form.ProjectTabValues.BackgroundType = 0;
    form.SetBackgroundToColor();
    form.Preview->SetColor(DataModule1->ColorDialog1.Color);
  }
  const bool tall = size.height() > size.width();
  // The narrower limit decides, held between 12 and 40: 468x60 gives min(33, 30) = 30, 728x90
  // gives 45 and is cut to 40, 160x600 gives 11 and is raised to 12.
  const int font = std::clamp(std::min(size.width() / 14, size.height() / 2), 12, 40);
  const QStringList texts = {"Summer Sale - 50% off", "Today only", "Shop now"};
  for (int i = 0; i < d.captions; ++i) {
    // Tall banners stack the captions by thirds of the height: on 160x600 caption 1 sits at y =
    // 220. Wide ones step by thirds of the width and alternate two rows: on 468x60 the three
    // captions start at (10, 4), (166, 34) and (322, 4). A single caption stays at (10, 8).
    const QPoint at = tall ? QPoint(6, 20 + i * size.height() / 3)
                           : QPoint(10 + i * size.width() / 3 * (d.captions > 1),
                                    d.captions > 1 ? 4 + (i % 2) * size.height() / 2 : 8);
    // Where room is short the text is cut to its first two words, "Summer Sale" for the first one.
    // Several captions also get two thirds of the font size, 20 instead of 30 on 468x60.
    AddCaption(form, tall || d.captions > 1 ? texts[i].section(' ', 0, 1) : texts[i], at,
               d.captions > 1 ? font * 2 / 3 : font, TColor(i == 1 ? 0x00FFFFFF : 0x0040D0F0));
  }
  form.ChangesMade = true;
}

// --- the saves -----------------------------------------------------------------------------

struct TSave {
  QString name;
  bool smaller;
  // Called after prepare has succeeded. The timing part prepares once and then calls this
  // repeatedly, so a run must not use up what prepare made.
  std::function<bool(const QString& path)> run;
  std::function<bool()> prepare = [] { return true; };  // untimed: the save's input files
};

// The saves keep a reference to this struct, so it has to outlive the list that Saves returns.
struct TWindows {
  std::unique_ptr<TfrmOneStepAnimation> oneStep;
  std::unique_ptr<TfrmAnimation> frames;
  std::unique_ptr<TfrmTransitionAnimation> slides;
};

bool OneStep(TfrmOneStepAnimation& w, int type, int step, bool smaller, const QString& path) {
  w.suiListBox1->setCurrentRow(type);
  w.ApplyTypeDefaults();
  // Set after ApplyTypeDefaults, so that the value given here is the one in the field when the
  // animation is saved. A step of 0 leaves the field as that call left it.
  if (step > 0) w.SuiSpinEdit2->setValue(step);
  (smaller ? w.suiRadioButton2 : w.suiRadioButton1)->setChecked(true);
  w.MakeStartPicture();
  return w.SaveToFile(path);
}

// Builds the list without saving anything: 6 own animations, then 8 saves for each of the two
// "Smaller File" settings, 22 in all. The functions refer to main and w and work on the design
// that is on the canvas when they are called, so Design has to come first.
std::vector<TSave> Saves(benchwindow::TMainWindow& main, TWindows& w) {
  std::vector<TSave> saves;
  struct TType {
    const char* name;
    int type, step;
  };
  // Own animations ignore "Smaller File".
  for (const TType t :
       {TType{"fade in", 93, 1}, TType{"fade in & out", 95, 1}, TType{"blink", 92, 0},
        TType{"scroll left", 102, 0}, TType{"marquee up", 108, 0}, TType{"random colours", 116, 0}})
    saves.push_back({QString("own ") + t.name, false, [&w, t](const QString& p) {
                       return OneStep(*w.oneStep, t.type, t.step, false, p);
                     }});
  // Types below 68 are named "style", the others "effect": 50 becomes "style slide" and 68 "effect
  // puzzle". The timing part of main picks its saves by these names, so a changed name drops out
  // of it without a message.
  for (const bool smaller : {false, true}) {
    for (const TType t : {TType{"blinds", 0, 0}, TType{"fade", 18, 0}, TType{"slide", 50, 0},
                          TType{"puzzle", 68, 0}, TType{"diagonal", 73, 0}, TType{"circle", 87, 0}})
      saves.push_back({QString(t.type < 68 ? "style " : "effect ") + t.name, smaller,
                       [&w, t, smaller](const QString& p) {
                         return OneStep(*w.oneStep, t.type, t.step, smaller, p);
                       }});
    // Frame by frame: the frames of a saved fade, imported into the list.
    saves.push_back(
        {"frame by frame", smaller,
         [&w, smaller](const QString& p) {
           (smaller ? w.frames->suiRadioButton2 : w.frames->suiRadioButton1)->setChecked(true);
           return w.frames->SaveToFile(p);
         },
         [&main, &w] {
           const QString source = main.folder + "fbf_source.gif";
           if (!OneStep(*w.oneStep, 93, 2, false, source)) return false;
           // A new window for each preparation, so the frames imported for an earlier design are
           // not in the list. SaveToFile then works on this window until the next preparation
           // replaces it.
           w.frames = std::make_unique<TfrmAnimation>();
           return w.frames->AddImage(source);
         }});
    // A slide show of three stills of the design, the caption moved between them.
    auto rows = std::make_shared<QList<qva::SlideRow>>();
    // The rows are shared between the two functions below: prepare fills them and run reads them,
    // long after this scope has ended.
    saves.push_back(
        {"slide show", smaller,
         [&main, rows, smaller](const QString& p) {
           slideshow::TSaveRequest request;
           request.rows = *rows;
           request.slideSize = main.form->Preview->size();
           request.loop = "0";
           request.smallerFile = smaller;
           request.outputPath = p;
           TSlideShowEffects effects;
           slideshow::SaveSlideShow(
               request, effects,
               [](const qva::SlideRow& row) {
                 return slideshow::SlidePicture(row.name, row.frame);
               },
               [] { std::fprintf(stderr, "slide show trouble\n"); });
           return true;
         },
         [&main, rows] {
           TForm1& form = *main.form;
           rows->clear();
           const QStringList transitions = {"Alpha Blend", "Push Left", "Circle In Center"};
           const QList<TSmoothLabel3D*> labels = form.Preview->findChildren<TSmoothLabel3D*>();
           for (int i = 0; i < 3; ++i) {
             // Moves the captions before each still, so the three stills show them 7, 14 and 21
             // pixels to the right of their place and 3, 6 and 9 below it.
             for (TSmoothLabel3D* t : labels) t->move(t->pos() + QPoint(7, 3));
             const QString still = main.folder + QString("slide%1.gif").arg(i);
             TGIFBuilder b(1);
             b.AddFrame(form.Preview->RenderBanner().convertToFormat(QImage::Format_RGB32), 0, 0);
             b.SaveToFile(still);
             qva::SlideRow row;
             row.number = i + 1;
             row.displayTime = "150";
             row.transition = transitions[i];
             row.name = still;
             *rows << row;
           }
           // Takes back the three moves of (7, 3), so the next save finds the design where it was.
           for (TSmoothLabel3D* t : labels) t->move(t->pos() - QPoint(21, 9));
           return true;
         }});
  }
  return saves;
}

// Makes a name usable in a file name: "fade in & out" becomes "fade_in___out", one underscore for
// each replaced character.
QString Slug(const QString& s) {
  QString out;
  for (QChar c : s) out += c.isLetterOrNumber() ? c : QChar('_');
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to run before QApplication, which picks its platform when it is constructed.
  benchwindow::UseOffscreenUnlessSet();
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  // Returns the text behind "key=", so "size=468x60" gives "468x60". A missing option gives an
  // empty string, which the loops below take as no restriction.
  auto option = [&](const QString& key) {
    for (const QString& a : args)
      if (a.startsWith(key + "=")) return a.mid(key.size() + 1);
    return QString();
  };
  // Each word switches off the other part; without either of them both parts run.
  const bool sizes = !args.contains("times"), times = !args.contains("sizes");
  const QString onlySize = option("size"), onlyDesign = option("design"), keep = option("keep"),
                onlySave = option("save");
  // Both tools are asked for up front, even when one part alone was chosen, so the run ends before
  // any window is built if one is missing.
  if (!benchtools::ReportGifsicle() || !benchtools::ReportImageMagick()) return 1;

  benchwindow::TMainWindow main;
  TWindows w;
  w.oneStep = std::make_unique<TfrmOneStepAnimation>();
  // The global points to a window that w owns, so it is cleared at the end once that window is
  // gone.
  frmOneStepAnimation = w.oneStep.get();
  const QString& d = main.folder;
  double worst = 0;
  QString worstName;
  int over = 0, files = 0;
  std::map<QString, std::pair<double, int>> perKind;  // sum of ratios, count

  struct TTimed {
    QSize size;
    QString name;
  };
  std::vector<TTimed> timed;
  if (sizes) {
    std::printf("%-8s %-9s %-16s %-7s %6s %9s %9s %7s\n", "size", "design", "save", "smaller",
                "frames", "ours", "gifsicle", "ratio");
    for (const QSize size : kSizes) {
      const QString sizeName = QString("%1x%2").arg(size.width()).arg(size.height());
      if (!onlySize.isEmpty() && onlySize != sizeName) continue;
      for (const TDesign& design : kDesigns) {
        if (!onlyDesign.isEmpty() && onlyDesign != design.name) continue;
        Design(main, design, size);
        for (const TSave& save : Saves(main, w)) {
          const QString base = d + Slug(sizeName + "_" + design.name + "_" + save.name +
                                        (save.smaller ? "_smaller" : ""));
          const QString ours = base + "_ours.gif", plain = base + "_plain.gif",
                        gs = base + "_gifsicle.gif";
          // A failed preparation skips the save itself. The row is then left out of the counts and
          // the mean ratios.
          if (!save.prepare() || !save.run(ours)) {
            std::printf("%s %s %s: save failed\n", qPrintable(sizeName), design.name,
                        qPrintable(save.name));
            continue;
          }
          const TShown shown = Explode(ours);
          // Our file is decoded, written out as whole frames and handed to gifsicle; the first
          // step that fails ends the row, including a picture of more than 256 colours.
          if (shown.pictures.empty() || !WritePlain(shown, plain) ||
              !benchwindow::RunTool("gifsicle", {"-O2", plain, "-o", gs}, 120000)) {
            std::printf("%s %s %s: explode or gifsicle failed\n", qPrintable(sizeName), design.name,
                        qPrintable(save.name));
            continue;
          }
          // Above 1 our file is the larger one. Two percent are tolerated: 10,300 bytes against
          // 10,000 give 1.03, which is marked with "<" and counted in over.
          const double ratio = double(benchwindow::SizeOf(ours)) / double(benchwindow::SizeOf(gs));
          std::printf("%-8s %-9s %-16s %-7s %6zu %9lld %9lld %7.3f%s\n", qPrintable(sizeName),
                      design.name, qPrintable(save.name), save.smaller ? "yes" : "no",
                      shown.pictures.size(), benchwindow::SizeOf(ours), benchwindow::SizeOf(gs),
                      ratio, ratio > 1.02 ? "  <" : "");
          std::fflush(stdout);
          ++files;
          over += ratio > 1.02;
          auto& k = perKind[save.name + (save.smaller ? " (smaller)" : "")];
          k.first += ratio;
          ++k.second;
          if (ratio > worst) {
            worst = ratio;
            worstName =
                sizeName + " " + design.name + " " + save.name + (save.smaller ? " smaller" : "");
          }
          if (!keep.isEmpty())
            for (const QString& f : {ours, gs, plain}) {
              const QString to = QDir(keep).filePath(QFileInfo(f).fileName());
              // QFile::copy does not overwrite, so a file kept from an earlier run has to go
              // first.
              QFile::remove(to);
              QFile::copy(f, to);
            }
          QFile::remove(plain);
          QFile::remove(gs);
        }
      }
    }
    std::printf("\nmean ratio ours/gifsicle -O2 per save:\n");
    for (const auto& [name, k] : perKind)
      std::printf("  %-28s %.3f over %d\n", qPrintable(name), k.first / k.second, k.second);
    std::printf("%d files, %d above 1.02; largest ratio %.3f (%s)\n", files, over, worst,
                qPrintable(worstName));
  }

  if (times) {
    // Per size on the gradient design: an own animation, a transition, the frame-by-frame and
    // the slide-show save, beside convert assembling the pictures our file shows.
    std::printf("\nSaves beside %s on the same pictures (above 1: ours is faster)\n",
                qPrintable(benchtools::ImageMagickConvert()));
    for (const QSize size : kSizes) {
      const QString sizeName = QString("%1x%2").arg(size.width()).arg(size.height());
      if (!onlySize.isEmpty() && onlySize != sizeName) continue;
      Design(main, kDesigns[0], size);
      for (const TSave& save : Saves(main, w)) {
        // Four saves are timed, without "Smaller File"; "save=NAME" narrows them further and has
        // to match one of these names exactly.
        if (save.smaller ||
            !(save.name == "own fade in & out" || save.name == "effect circle" ||
              save.name == "frame by frame" || save.name == "slide show") ||
            (!onlySave.isEmpty() && onlySave != save.name))
          continue;
        const QString ours = d + "timed_ours.gif", theirs = d + "timed_convert.gif";
        // The first run is not timed. It makes the file whose decoded pictures become the input of
        // convert, so both sides assemble the same frames.
        if (!save.prepare() || !save.run(ours)) continue;
        const TShown shown = Explode(ours);
        QStringList convertArgs{"-loop", "0"};
        for (size_t i = 0; i < shown.pictures.size(); ++i) {
          const QString png = d + QString::asprintf("timed%03zu.png", i);
          PalettePicture(shown.pictures[i]).save(png);
          // In convert a -delay applies to the pictures read after it, so each one stands in front
          // of its own PNG.
          convertArgs << "-delay" << QString::number(shown.delays[i]) << png;
        }
        convertArgs << theirs;
        bench::TSide oursSide{"ours", [&] {
                                if (!save.run(ours)) std::fprintf(stderr, "save failed\n");
                              }};
        bench::TSide convertSide{
            "convert", [&] {
              if (!benchwindow::RunTool(benchtools::ImageMagickConvert(), convertArgs, 300000))
                std::fprintf(stderr, "convert failed\n");
            }};
        convertSide.childProcess = true;
        const std::string figure =
            (sizeName + " " + save.name + QString(" (%1 frames)").arg(shown.pictures.size()))
                .toStdString();
        bench::CompareAlternating(figure.c_str(), oursSide, convertSide, 5, 1);
        // The assembly alone, from the same PNGs: read, build, optimise and write; and what
        // the repacking costs of it.
        const auto assemble = [&](bool repack) {
          TGIFBuilder builder(0);
          for (size_t i = 0; i < shown.pictures.size(); ++i)
            builder.AddFrame(QImage(d + QString::asprintf("timed%03zu.png", i)), shown.delays[i],
                             1);
          if (repack) {
            builder.SaveToFile(ours);
            return;
          }
          TGIFImage& gif = builder.Image();
          gif.Compact();
          OptimizeFrames(gif, gifopt::All, 7, 0, 8);
          gif.SaveToFile(ours);
        };
        const bench::TSide assembly{"assembly", [&] { assemble(true); }};
        const bench::TSide unpacked{"assembly without repacking", [&] { assemble(false); }};
        bench::CompareAlternating((figure + ", assembly").c_str(), assembly, convertSide, 5, 1);
        bench::CompareAlternating((figure + ", repacking's cost").c_str(), assembly, unpacked, 5,
                                  1);
        std::fflush(stdout);
      }
    }
  }

  // The animation windows go first, then the main form, then the data module, while the
  // QApplication still exists. The global pointers are cleared after their objects, so none is
  // left pointing at a destroyed one.
  w.frames.reset();
  w.slides.reset();
  w.oneStep.reset();
  frmOneStepAnimation = nullptr;
  main.form.reset();
  Form1 = nullptr;
  delete DataModule1;
  DataModule1 = nullptr;
  return 0;
}
