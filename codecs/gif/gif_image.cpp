// The GIF image model: header, frames, trailer and the image, with the file reader and writer.
#include "codecs/gif/gif_image.h"

#include <QColor>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/gif/gif_lzw.h"
#include "codecs/gif/gif_settings.h"
#include "platform/prefault.h"

// Holds a GIF as a header, a list of frames and a trailer, and reads and writes it in that order.
// LoadFromGIF resets the pixel and extension budgets, then the frame list builds one frame per
// image block together with the extensions before it; a failure clears the whole image again. A
// frame finds its colours in its own table or else in the image's global one, so header and frames
// depend on each other. Painters are stopped before the frames they draw are cleared.
void GIFReportWarning(const TGIFImage* image, TGIFPersistent* sender, int severity,
                      const QString& message) {
  if (image) image->ReportWarning(sender, severity, message);
}

namespace {
// The product is taken in 64 bits, after both sides have passed their own limit. Zero is allowed,
// so an empty screen passes.
bool FrameSizeAllowed(qint64 width, qint64 height) {
  return width >= 0 && height >= 0 && width <= giflimits::MaxSide && height <= giflimits::MaxSide &&
         width * height <= giflimits::MaxFramePixels;
}

void WriteWord(TGIFOutStream& s, int v) { s.WriteWord(std::uint16_t(v)); }
}  // namespace

// --- header ------------------------------------------------------------------------------------

TGIFHeader::TGIFHeader(TGIFImage* image) : TGIFItem(image), colorMap_(image) {}

void TGIFHeader::Clear() {
  colorMap_.Clear();
  width_ = height_ = 0;
  packed_ = background_ = aspect_ = 0;
}

void TGIFHeader::Assign(const TGIFHeader& source) {
  colorMap_.Assign(source.colorMap_);
  width_ = source.width_;
  height_ = source.height_;
  packed_ = source.packed_;
  background_ = source.background_;
  aspect_ = source.aspect_;
}

void TGIFHeader::Assign(const TGIFColorMap& table) {
  // Clear also sets the screen size to 0; a frame's SetBounds grows it again.
  Clear();
  colorMap_.Assign(table);
}

// Rebuilds the flag byte from the tables. With an unsorted global table of 8 bits per pixel and no
// deeper frame table it is 0x80 | 0x70 | 0x07 = 0xF7. Without a global table the low bits carry
// the image's depth.
void TGIFHeader::UpdatePackedFields() const {
  const bool global = colorMap_.Count() > 0;
  const int imageBits = image_ ? image_->GetBitsPerPixel() : colorMap_.GetBitsPerPixel();
  int p = 0;
  if (global) p |= 0x80;
  p |= ((imageBits - 1) & 0x07) << 4;
  if (global && colorMap_.SortFlag()) p |= 0x08;
  p |= ((global ? colorMap_.GetBitsPerPixel() : imageBits) - 1) & 0x07;
  packed_ = std::uint8_t(p);
}

TColor TGIFHeader::GetBackgroundColor() { return colorMap_.GetColor(background_); }

void TGIFHeader::SaveToStream(TGIFOutStream& stream) const {
  // Version 0 means an image without frames, which is refused here.
  const int version = image_ ? image_->GetRequiredVersion() : 1;
  if (version == 0) throw GIFException(gifmsg::UnsupportedVersion);
  stream.Write(version == 2 ? "GIF89a" : "GIF87a", 6);
  // Must come before the first use of `packed_` below, which also decides whether the table is
  // written.
  UpdatePackedFields();
  WriteWord(stream, width_);
  WriteWord(stream, height_);
  stream.WriteByte(packed_);
  stream.WriteByte(background_);
  stream.WriteByte(aspect_);
  if (packed_ & 0x80) colorMap_.WriteTable(stream);
}

void TGIFHeader::LoadFromStream(TGIFReadStream& stream) {
  const qint64 start = stream.Position();
  char sig[6];
  stream.ReadExactly(sig, 6);
  // Only the first three letters count, in either case; the version digits are not checked.
  auto isGIF = [&] { return QByteArray(sig, 3).toUpper() == "GIF"; };
  if (!isGIF()) {
    // Some containers put four bytes in front of the signature.
    stream.Seek(start + 4);
    if (stream.Read(sig, 6) < 6 || !isGIF()) throw GIFException(gifmsg::InvalidSignature);
  }
  std::uint8_t d[7];
  stream.ReadExactly(d, 7);
  const int w = GIFWord(d), h = GIFWord(d + 2);
  if (!FrameSizeAllowed(w, h)) throw GIFException(gifmsg::InvalidImageDimensions);
  width_ = std::uint16_t(w);
  height_ = std::uint16_t(h);
  packed_ = d[4];
  background_ = d[5];
  aspect_ = d[6];
  // The low three bits give the table size: 0 means 2 entries, 7 means 2 << 7 = 256.
  if (packed_ & 0x80)
    colorMap_.ReadTable(stream, 2 << (packed_ & 0x07));
  else
    colorMap_.Clear();
}

// --- frame -------------------------------------------------------------------------------------

TGIFSubImage::TGIFSubImage(TGIFImage* image)
    : TGIFItem(image), localMap_(this), extensions_(image, this) {}

TGIFSubImage::~TGIFSubImage() { Clear(); }

void TGIFSubImage::Clear() {
  FreeBitmap();
  extensions_.Clear();
  localMap_.Clear();
  FreeData();
  width_ = height_ = 0;
  hasTransparency_ = false;
  cutShort_ = false;
  // The extension list is empty now, so the pointer to one of its members must go too.
  controlExtension_ = nullptr;
}

void TGIFSubImage::AllocateData() {
  FreeData();
  const size_t n = size_t(width_) * size_t(height_);
  if (n) pixels_.assign(n, 0);
}

// Gives a frame with a size but no pixels a zeroed buffer; with a zero size there is nothing to
// allocate and it throws.
void TGIFSubImage::RequireData() {
  if (pixels_.empty()) AllocateData();
  if (pixels_.empty()) throw GIFException(gifmsg::ImageEmpty);
}

void TGIFSubImage::SetBounds(int left, int top, int width, int height) {
  // All checks come before the first change, so a refused call leaves the frame as it was. The
  // right and bottom edges must fit in 16 bits.
  if (left < 0 || top < 0 || !FrameSizeAllowed(width, height) || left + width > 0xFFFF ||
      top + height > 0xFFFF)
    throw GIFException(gifmsg::InvalidImageDimensions);
  // Moving a frame keeps its pixels; a new size replaces them with zeros.
  const bool resized = width != width_ || height != height_;
  FreeBitmap();
  left_ = std::uint16_t(left);
  top_ = std::uint16_t(top);
  width_ = std::uint16_t(width);
  height_ = std::uint16_t(height);
  if (resized) AllocateData();
  if (!image_) return;
  TGIFHeader& header = image_->Header();
  bool warned = false;
  // The screen grows to hold the frame: with a screen 100 wide, left 80 and width 30 it becomes
  // 110, with warnings. A screen still at 0 is set silently.
  if (left + width > header.Width()) {
    if (header.Width() >= 1) {
      ReportWarning(1, gifmsg::ImageWidthTooSmall);
      warned = true;
    }
    header.SetWidth(left + width);
  }
  if (top + height > header.Height()) {
    if (header.Height() > 0) {
      ReportWarning(1, gifmsg::ImageHeightTooSmall);
      warned = true;
    }
    header.SetHeight(top + height);
  }
  if (warned) ReportWarning(1, gifmsg::ExceedsLogicalScreen);
}

TGIFColorMap& TGIFSubImage::GetActiveColorMap() {
  if (localMap_.Count() > 0) return localMap_;
  if (image_ && image_->GetGlobalColorMap().Count() > 0) return image_->GetGlobalColorMap();
  // With no table anywhere the empty local one is returned, so callers must check Count.
  return localMap_;
}

const TGIFColorMap& TGIFSubImage::GetActiveColorMap() const {
  return const_cast<TGIFSubImage*>(this)->GetActiveColorMap();
}

int TGIFSubImage::GetPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw GIFException(gifmsg::InvalidPixelCoordinates);
  RequireData();
  return pixels_[size_t(y) * width_ + size_t(x)];
}

std::uint8_t* TGIFSubImage::GetRowPointer(int y) {
  if (y < 0 || y >= height_) throw GIFException(gifmsg::InvalidPixelCoordinates);
  RequireData();
  // The caller may write through the pointer, so coded data kept from earlier might no longer
  // match the pixels.
  coded_.reset();
  return pixels_.data() + size_t(y) * width_;
}

void TGIFSubImage::KeepCodedData(QByteArray data, int bits, int colorCount, int compressionMethod) {
  coded_ = TCodedData{std::move(data), bits,    colorCount,    compressionMethod,
                      width_,          height_, pixels_.size()};
}

// Kept data is handed out only for the settings and the size it was coded with; on a mismatch the
// caller gets null and has to code again. The pointer holds until the kept data is replaced or
// dropped.
const QByteArray* TGIFSubImage::CodedData(int bits, int colorCount, int compressionMethod) const {
  // The optimiser codes frames without interlacing.
  if (!coded_ || GetInterlaced() || coded_->bits != bits || coded_->colorCount != colorCount ||
      coded_->method != compressionMethod || coded_->width != width_ || coded_->height != height_ ||
      coded_->pixels != pixels_.size())
    return nullptr;
  return &coded_->data;
}

int TGIFSubImage::GetRequiredVersion() const {
  // Extensions and the sort flag belong to GIF89a, version 2 here.
  return localMap_.SortFlag() || extensions_.GetCount() > 0 ? 2 : 1;
}

int TGIFSubImage::TransparentIndex() const {
  return hasTransparency_ && controlExtension_ ? controlExtension_->GetTransparentColorIndex() : -1;
}

void TGIFSubImage::UpdateDescriptorFlags() const {
  // A sorted table of 4 bits per pixel gives 0x80 | 0x20 | 3 = 0xA3.
  if (localMap_.Count() > 0) {
    // A frame with its own table is written non-interlaced.
    packed_ = std::uint8_t(0x80 | (localMap_.SortFlag() ? 0x20 : 0) |
                           ((localMap_.GetBitsPerPixel() - 1) & 0x07));
  } else {
    // Clears only the table bits; the interlace flag stays.
    packed_ &= std::uint8_t(~(0x80 | 0x20 | 0x07));
  }
}

void TGIFSubImage::SaveToStream(TGIFOutStream& stream) const {
  // Extensions come before the image they apply to, and a frame without a picture consists of them
  // alone.
  extensions_.SaveToStream(stream);
  if (GetEmpty()) return;
  UpdateDescriptorFlags();
  stream.WriteByte(0x2C);
  WriteWord(stream, left_);
  WriteWord(stream, top_);
  WriteWord(stream, width_);
  WriteWord(stream, height_);
  stream.WriteByte(packed_);
  localMap_.WriteTable(stream);
  CompressFrameData(*this, stream);
}

void TGIFSubImage::LoadFromStream(TGIFReadStream& stream) {
  Clear();
  extensions_.LoadFromStream(stream);
  const int b = stream.ReadByte();
  if (b < 0) return;
  stream.StepBack();
  // Anything but an image separator leaves the frame as its extensions alone.
  if (b != 0x2C) return;
  // Byte 0 is the separator seen above, then left, top, width and height as words, and the flags
  // in byte 9.
  std::uint8_t d[10];
  stream.ReadExactly(d, 10);
  int w = GIFWord(d + 5), h = GIFWord(d + 7);
  // One zero side is enough to take both from the logical screen.
  if (w == 0 || h == 0) {
    w = image_ ? image_->GetWidth() : 0;
    h = image_ ? image_->GetHeight() : 0;
    ReportWarning(1, gifmsg::ExceedsLogicalScreen);
  }
  if (!FrameSizeAllowed(w, h)) throw GIFException(gifmsg::InvalidImageDimensions);
  // Counted before the pixels are decoded, so a file of many large frames is refused before they
  // take memory.
  if (image_) image_->CheckCountedPixels(qint64(w) * h);
  left_ = GIFWord(d + 1);
  top_ = GIFWord(d + 3);
  width_ = std::uint16_t(w);
  height_ = std::uint16_t(h);
  packed_ = d[9];
  if (packed_ & 0x80) localMap_.ReadTable(stream, 2 << (packed_ & 0x07));
  cutShort_ = !DecompressFrameData(*this, stream);
  // Optimisers of other tools put the transparent index one past a short table; the table is
  // widened so that the frame renders and writes back.
  const int t = TransparentIndex();
  TGIFColorMap& map = GetActiveColorMap();
  // With 16 entries and transparent index 16 one black entry is added, at 16. The widened table
  // may be the global one, shared by other frames.
  if (t >= map.Count() && map.Count() > 0)
    while (map.Count() <= t) map.Add(clr::Black);
  if (GIFUnitSettings().RenderFramesOnLoad) GetBitmap();
}

void TGIFSubImage::AssignImage(const QImage& source) {
  Clear();
  if (source.isNull() || source.width() == 0 || source.height() == 0) return;
  // Clear left the size at 0 by 0, so this allocates the pixel buffer written below.
  SetBounds(0, 0, source.width(), source.height());
  const int w = width_, h = height_;
  std::vector<bool> masked;
  bool anyMasked = false;
  if (source.format() == QImage::Format_Indexed8) {
    const QVector<QRgb> table = source.colorTable();
    localMap_.ImportPalette(table);
    std::array<bool, 256> clear{};
    bool anyClear = false;
    for (int i = 0; i < std::min<int>(256, int(table.size())); ++i)
      anyClear |= clear[size_t(i)] = qAlpha(table[i]) < 128;
    for (int y = 0; y < h; ++y) {
      const uchar* row = source.constScanLine(y);
      std::uint8_t* dst = pixels_.data() + size_t(y) * w;
      std::copy_n(row, w, dst);
      if (!anyClear) continue;
      for (int x = 0; x < w; ++x) {
        if (!clear[row[x]]) continue;
        if (masked.empty()) masked.assign(size_t(w) * h, false);
        masked[size_t(y) * w + x] = anyMasked = true;
      }
    }
  } else {
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    // Recent colours first: runs of one colour need no table search.
    std::array<std::pair<QRgb, int>, 8> ring{};
    int ringSize = 0, ringHead = 0;
    for (int y = 0; y < h; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      std::uint8_t* dst = pixels_.data() + size_t(y) * w;
      for (int x = 0; x < w; ++x) {
        // Alpha is set aside here, so pixels that differ only in alpha share one entry; the test
        // further down reads the original.
        const QRgb c = row[x] | 0xFF000000u;
        int index = -1;
        for (int k = 0; k < ringSize; ++k) {
          // Goes back from the newest slot and wraps: with ringHead 2 and k 3 it is (2 - 3 + 8) %
          // 8 = 7.
          const auto& e = ring[size_t((ringHead - k + 8) % 8)];
          if (e.first == c) {
            index = e.second;
            break;
          }
        }
        if (index < 0) {
          index = localMap_.AddUnique(TColor::fromRGB(qRed(c), qGreen(c), qBlue(c)));
          ringHead = (ringHead + 1) % 8;
          ring[size_t(ringHead)] = {c, index};
          ringSize = std::min(ringSize + 1, 8);
        }
        dst[x] = std::uint8_t(index);
        if (qAlpha(row[x]) < 128) {
          if (masked.empty()) masked.assign(size_t(w) * h, false);
          masked[size_t(y) * w + x] = anyMasked = true;
        }
      }
    }
  }
  // A full table has no index left, so see-through pixels keep their opaque colours.
  if (!anyMasked || localMap_.Count() >= 256) return;
  // Added after the colours are collected; earlier, AddUnique could give this entry to real black
  // pixels.
  const int t = localMap_.Add(clr::Black);
  for (size_t i = 0; i < pixels_.size(); ++i)
    if (masked[i]) pixels_[i] = std::uint8_t(t);
  auto gce = std::make_unique<TGIFGraphicControlExtension>(this);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(t);
  extensions_.Add(std::move(gce));
}

QImage TGIFSubImage::ToImage() const {
  if (GetEmpty()) return QImage();
  QImage img(width_, height_, QImage::Format_ARGB32);
  const TGIFColorMap& map = GetActiveColorMap();
  std::array<QRgb, 256> lut;
  for (int i = 0; i < 256; ++i) {
    const TGIFColor c = i < map.Count() ? map.Entry(i) : TGIFColor{};
    lut[size_t(i)] = qRgb(c.red, c.green, c.blue);
  }
  const int t = TransparentIndex();
  // Set after the table is filled, as the loop would otherwise make the entry opaque again.
  if (t >= 0) lut[size_t(t)] = 0;
  for (int y = 0; y < height_; ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
    const std::uint8_t* src = pixels_.data() + size_t(y) * width_;
    for (int x = 0; x < width_; ++x) dst[x] = lut[src[x]];
  }
  return img;
}

// --- trailer and frame list --------------------------------------------------------------------

void TGIFTrailer::SaveToStream(TGIFOutStream& stream) const { stream.WriteByte(0x3B); }

void TGIFTrailer::LoadFromStream(TGIFReadStream& stream) {
  const int b = stream.ReadByte();
  // A missing trailer at the end of data passes without a warning.
  if (b >= 0 && b != 0x3B) ReportWarning(1, gifmsg::InvalidTrailer);
}

void TGIFImageList::SaveToStream(TGIFOutStream& stream) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    GetItem(i)->SaveToStream(stream);
    if (image_)
      image_->Progress(const_cast<TGIFImageList*>(this), TProgressStage::Running,
                       (i + 1) * 100 / count, false, gifmsg::Saving);
  }
}

bool TGIFImageList::LoadFromStream(TGIFReadStream& stream) {
  // Skips zero bytes between blocks. A run that reaches the limit counts as the end of the data.
  auto nextByte = [&] {
    int b;
    qint64 zeros = 0;
    do b = stream.ReadByte();
    while (b == 0 && ++zeros < giflimits::MaxZeroRun);
    return b == 0 ? -1 : b;
  };
  bool picture = false;
  // The file ended inside a frame: one whole picture before it makes the rest worth keeping.
  auto cutShort = [&] {
    if (!picture) throw GIFException(gifmsg::CutInFirstPicture);
    return true;
  };
  int b = nextByte();
  while (b >= 0 && b != 0x3B) {
    stream.StepBack();
    // 0x21 starts an extension and 0x2C an image. Anything else ends the list with the frames read
    // so far, and the trailer reader then meets the same byte and warns as well.
    if (b != 0x21 && b != 0x2C) {
      ReportWarning(1, gifmsg::UnknownBlockType);
      return false;
    }
    auto frame = std::make_unique<TGIFSubImage>(image_);
    try {
      frame->LoadFromStream(stream);
    } catch (const GIFException& e) {
      // Only a premature end with no byte left counts as a cut file; other errors, and a premature
      // end with data still to come, are passed on. The unfinished frame is dropped.
      if (std::strcmp(e.what(), gifmsg::PrematureEnd) != 0 || stream.ReadByte() >= 0) throw;
      return cutShort();
    }
    if (frame->CutShort()) return cutShort();
    picture |= !frame->GetEmpty();
    Add(std::move(frame));
    if (image_)
      image_->Progress(this, TProgressStage::Running,
                       int(stream.Position() * 100 / std::max<qint64>(1, stream.Size())),
                       GIFUnitSettings().RenderFramesOnLoad, gifmsg::Loading);
    b = nextByte();
  }
  if (b == 0x3B) stream.StepBack();
  return false;
}

// --- image -------------------------------------------------------------------------------------

TGIFImage::TGIFImage()
    : header_(this), frames_(this), painters_(std::make_unique<TGIFPainterList>()) {
  // Copied at construction: later changes to the shared defaults do not reach this image.
  const TGIFUnitSettings& d = GIFUnitSettings();
  PaintOptions = d.DefaultPaintOptions;
  ColorReductionMode = d.DefaultColorReductionMode;
  PaletteBits = d.DefaultPaletteBits;
  DitherMethod = d.DefaultDitherMethod;
  CompressionMethod = d.DefaultCompressionMethod;
  PainterPriority = d.DefaultPainterPriority;
  PlaybackSpeed = d.DefaultPlaybackSpeed;
  Clear();
}

TGIFImage::~TGIFImage() {
  // A destructor never raises: painters end, their queued calls run or are dropped.
  try {
    StopAllPainters();
  } catch (...) {
  }
  frames_.Clear();
}

void TGIFImage::Clear() {
  // Painters use the frames, so they have to stop before these are freed.
  StopAllPainters();
  frames_.Clear();
  header_.Clear();
  header_.UpdatePackedFields();
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> frame) {
  // A frame keeps the image it was made for, so one made for another image is refused. The list
  // takes ownership.
  if (!frame || frame->Image() != this) throw GIFException(gifmsg::ObjectTypeNotSupported);
  return frames_.Add(std::move(frame));
}

int TGIFImage::Add(const QImage& picture) {
  auto frame = std::make_unique<TGIFSubImage>(this);
  // Takes the colours as they are, without the reduction settings that AddBitmapFrame applies.
  frame->AssignImage(picture);
  return Add(std::move(frame));
}

int TGIFImage::Add(const TGraphic& graphic) {
  const QImage image = graphic.ToImage();
  if (image.isNull()) throw GIFException(gifmsg::ObjectTypeNotSupported);
  return Add(image);
}

void TGIFImage::SetWidth(int width) {
  // A size that would cut a frame off is refused before the header changes.
  for (const auto& f : frames_)
    if (width < f->Left() + f->Width()) throw GIFException(gifmsg::ImageWidthTooSmall);
  header_.SetWidth(width);
}

void TGIFImage::SetHeight(int height) {
  for (const auto& f : frames_)
    if (height < f->Top() + f->Height()) throw GIFException(gifmsg::ImageHeightTooSmall);
  header_.SetHeight(height);
}

int TGIFImage::GetRequiredVersion() const {
  int version = 0;
  for (const auto& f : frames_) {
    version = std::max(version, f->GetRequiredVersion());
    if (version == 2) break;
  }
  return version;
}

int TGIFImage::GetBitsPerPixel() const {
  int bits = header_.ColorMap().GetBitsPerPixel();
  for (const auto& f : frames_) bits = std::max(bits, f->LocalColorMap().GetBitsPerPixel());
  return bits;
}

bool TGIFImage::GetIsTransparent() const {
  for (const auto& f : frames_)
    if (f->ControlExtension() && f->ControlExtension()->GetTransparent()) return true;
  return false;
}

void TGIFImage::Compact() {
  FreeBitmap();
  for (const auto& f : frames_) f->FreeBitmap();
  // With one frame and no global table, the local table can become the global one: the indexes
  // stay the same and GetActiveColorMap falls back to it.
  if (header_.ColorMap().Count() == 0 && frames_.GetCount() == 1) {
    TGIFSubImage* f = frames_.GetFrame(0);
    header_.ColorMap().Assign(f->LocalColorMap());
    f->LocalColorMap().Clear();
  }
}

void TGIFImage::ReportWarning(TGIFPersistent* sender, int severity, const QString& message) const {
  if (OnWarningMessage) OnWarningMessage(sender, severity, message);
}

void TGIFImage::Progress(TGIFPersistent* sender, TProgressStage stage, int percent, bool redraw,
                         const char* message) const {
  if (!OnProgress) return;
  // A painter thread renders frames: its reports reach the handler on the GUI thread.
  const QCoreApplication* app = QCoreApplication::instance();
  TGUICallQueue* queue = painters_ ? painters_->Queue.get() : nullptr;
  if (app && queue && QThread::currentThread() != app->thread()) {
    const QString text = QString::fromLatin1(message);
    queue->Post(this, [this, sender, stage, percent, redraw, text] {
      // Checked again because the handler may be gone when the queued call runs.
      if (OnProgress) OnProgress(sender, stage, percent, redraw, text);
    });
    return;
  }
  OnProgress(sender, stage, percent, redraw, QString::fromLatin1(message));
}

bool TGIFImage::TakeExtensionBytes(qint64 bytes) {
  if (bytes > extensionBudget_) {
    // Zeroing the budget makes later requests fail too: with 100 left, a request for 150 fails and
    // so does one for 20 after it.
    extensionBudget_ = 0;
    return false;
  }
  extensionBudget_ -= bytes;
  return true;
}

void TGIFImage::CheckCountedPixels(qint64 pixels) {
  loadedPixels_ += pixels;
  if (loadedPixels_ > giflimits::MaxTotalPixels) throw GIFException(gifmsg::InvalidImageDimensions);
}

void TGIFImage::SaveToGIF(TGIFOutStream& stream) const {
  auto* self = const_cast<TGIFImage*>(this);
  // Frames that kept their coded data tell most of the file's size, and the others are taken to
  // code as densely (up to as much again): one allocation instead of the buffer growing through
  // it, the part surely written mapped in one call.
  const qint64 before = stream.Data().size();
  qint64 known = 800, keptPixels = 0, otherPixels = 0, kept = 0;
  for (const auto& f : frames_) {
    known += 3 * f->LocalColorMap().Count() + 64;
    if (const qint64 k = f->KeptCodedSize()) {
      kept += k;
      keptPixels += f->DataSize();
    } else {
      otherPixels += f->DataSize();
    }
  }
  // 1000 kept bytes for 10000 pixels put 5000 other pixels at 500 bytes; 50000 pixels would give
  // 5000, capped at 1000.
  const qint64 others =
      keptPixels > 0 ? std::min(kept, qint64(double(kept) / double(keptPixels) * otherPixels)) : 0;
  stream.Data().reserve(before + known + kept + others);
  PrefaultForWrite(stream.Data().data() + before, std::size_t(known + kept));
  Progress(self, TProgressStage::Starting, 0, false, gifmsg::Saving);
  try {
    header_.SaveToStream(stream);
    frames_.SaveToStream(stream);
    TGIFTrailer(self).SaveToStream(stream);
  } catch (...) {
    Progress(self, TProgressStage::Ending, 0, true, gifmsg::Saving);
    throw;
  }
  Progress(self, TProgressStage::Ending, 100, true, gifmsg::Saving);
}

void TGIFImage::LoadFromGIF(TGIFReadStream& stream) {
  Progress(this, TProgressStage::Starting, 0, false, gifmsg::Loading);
  Clear();
  const qint64 start = stream.Position();
  loadedPixels_ = 0;
  extensionBudget_ = giflimits::MaxExtensionBytes;
  cutShort_ = false;
  try {
    header_.LoadFromStream(stream);
    cutShort_ = frames_.LoadFromStream(stream);
    // A cut file has no trailer left to read.
    if (!cutShort_) TGIFTrailer(this).LoadFromStream(stream);
    bool picture = false;
    for (const auto& f : frames_) picture |= !f->GetEmpty();
    // Frames made of extensions alone do not count as a picture.
    if (!picture) throw GIFException(gifmsg::NoPicture);
  } catch (...) {
    // A refused file leaves nothing half read behind.
    stream.Seek(start);
    Clear();
    Progress(this, TProgressStage::Ending, 0, true, gifmsg::Loading);
    throw;
  }
  Progress(this, TProgressStage::Ending, 100, true, gifmsg::Loading);
}

void TGIFImage::LoadFromStream(QIODevice& device) {
  // A sequential device cannot seek, so -1 turns off both repositioning steps.
  const qint64 start = device.isSequential() ? -1 : device.pos();
  TGIFReadStream stream(device);
  try {
    LoadFromGIF(stream);
  } catch (...) {
    if (start >= 0) device.seek(start);
    throw;
  }
  // Leaves the device just behind the GIF, so a caller can read on from there.
  if (start >= 0) device.seek(start + stream.Position());
}

void TGIFImage::SaveToStream(QIODevice& device) const {
  // The GIF is built in memory first, so an exception while coding it writes nothing to the
  // device.
  TGIFOutStream out;
  SaveToGIF(out);
  if (device.write(out.Data()) != out.Data().size())
    throw GIFException(QStringLiteral("Cannot write the GIF data: %1").arg(device.errorString()));
}

QImage TGIFImage::ToImage() const {
  if (GetEmpty()) return QImage();
  const int index =
      FixedFrameIndex >= 0 && FixedFrameIndex < frames_.GetCount() ? FixedFrameIndex : 0;
  const TGIFSubImage* frame = frames_.GetFrame(index);
  const QImage f = frame->ToImage();
  // Without a logical screen there is nothing to place the frame on, so it is returned alone.
  if (GetWidth() == 0 || GetHeight() == 0) return f;
  QImage screen(GetWidth(), GetHeight(), QImage::Format_ARGB32);
  screen.fill(0);
  // Clipping to the screen keeps both row pointers in range when the frame reaches beyond it.
  const QRect r = frame->GetBoundsRect().intersected(screen.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(f.constScanLine(y - frame->Top()));
    QRgb* dst = reinterpret_cast<QRgb*>(screen.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) dst[x] = src[x - frame->Left()];
  }
  return screen;
}

void TGIFImage::AssignImage(const QImage& image) {
  Clear();
  if (!image.isNull()) Add(image);
}
