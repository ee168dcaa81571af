// The raster substrate of the drawing objects' renderers: a bottom-up 32-bit work image, box
// reduction, blur, "make opaque", constant-alpha blending, rectangle and triangle gradient fills,
// and the checked integer arithmetic the renderers' layouts use.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace raster {

// Raised where the program's own integer arithmetic would overflow.
class EIntOverflow : public std::overflow_error {
 public:
  EIntOverflow() : std::overflow_error("Integer overflow") {}
};

template <typename T>
T CheckedAdd(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}
template <typename T>
T CheckedSub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}
template <typename T>
T CheckedMul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}
// Truncating division; only INT_MIN / -1 overflows. Division by zero raises std::domain_error.
int CheckedDiv(int a, int b);

// Nearest integer, halves to the even neighbour; NaN or out of range raises EIntOverflow.
int RoundHalfEven(double v);
// trunc(v + 0.5), the renderers' "add a half and truncate"; out of range raises EIntOverflow.
int TruncHalfUp(double v);
// trunc(v) with the same range check.
int TruncChecked(double v);

// Supersampled work images hold at most this many pixels.
constexpr std::int64_t kMaxWorkPixels = std::int64_t(1) << 26;
bool WithinWorkLimit(std::int64_t width, std::int64_t height);
// The largest factor f in 1..factor for which (width f) x (height f) fits the work-image limit;
// 0 when not even factor 1 fits (the caller then draws nothing).
int FitFactor(std::int64_t width, std::int64_t height, int factor);

// Pixels are 32-bit, blue, green, red, alpha from the low byte (0xAARRGGBB as an integer, the
// memory layout of QImage::Format_ARGB32_Premultiplied). A pixel whose colour bytes are all 0 is
// empty.
constexpr bool HasColour(std::uint32_t p) { return (p & 0x00FFFFFFu) != 0; }

// A window on 32-bit pixels in screen order: row y starts at `origin + y * stride` (stride in
// pixels, negative for a bottom-up buffer).
struct TPixelView {
  std::uint32_t* origin = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;

  std::uint32_t* Row(int y) const { return origin + std::ptrdiff_t(y) * stride; }
  bool Empty() const { return origin == nullptr || width <= 0 || height <= 0; }
};
struct TConstPixelView {
  const std::uint32_t* origin = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;

  TConstPixelView() = default;
  TConstPixelView(const std::uint32_t* o, int w, int h, std::ptrdiff_t s)
      : origin(o), width(w), height(h), stride(s) {}
  TConstPixelView(const TPixelView& v)  // NOLINT: a mutable view reads as a constant one
      : origin(v.origin), width(v.width), height(v.height), stride(v.stride) {}
  const std::uint32_t* Row(int y) const { return origin + std::ptrdiff_t(y) * stride; }
  bool Empty() const { return origin == nullptr || width <= 0 || height <= 0; }
};
// Views of a QImage, which must be Format_ARGB32_Premultiplied, Format_ARGB32 or Format_RGB32.
TPixelView ViewOf(QImage& image);
TConstPixelView ViewOf(const QImage& image);

// A 32-bit image whose first memory row is the bottom row on screen, as algorithms that walk
// pixel memory in order (the blur) expect. Zero-filled when created.
class TWorkImage {
 public:
  TWorkImage() = default;
  TWorkImage(const TWorkImage&) = default;
  TWorkImage& operator=(const TWorkImage&) = default;
  TWorkImage(TWorkImage&&) noexcept;
  TWorkImage& operator=(TWorkImage&&) noexcept;

  // Drops any previous pixels and makes a zero-filled width x height image. Refuses (returns
  // false and stays empty) for negative sizes, more than kMaxWorkPixels pixels, or a failed
  // allocation.
  bool Create(int width, int height);
  // The same, keeping the memory when it holds the pixels and is not more than twice as large
  // (a text of a letter more or less, rendered again); without `clear`, the pixels of the
  // memory kept are left as they were, for a caller that writes every one.
  bool Remake(int width, int height, bool clear = true);
  void Free();
  void Clear();  // zero-fills

  int Width() const { return width_; }
  int Height() const { return height_; }
  int RowSize() const { return width_ * 4; }
  std::int64_t PixelCount() const { return std::int64_t(width_) * height_; }
  bool Empty() const { return pixels_.empty(); }

  // Pixel memory in memory order (bottom row first).
  std::uint32_t* Bits() { return pixels_.data(); }
  const std::uint32_t* Bits() const { return pixels_.data(); }
  std::uint32_t* MemoryRow(int i) { return pixels_.data() + std::ptrdiff_t(i) * width_; }
  const std::uint32_t* MemoryRow(int i) const {
    return pixels_.data() + std::ptrdiff_t(i) * width_;
  }
  // Screen row y (0 = top).
  std::uint32_t* ScreenRow(int y) { return MemoryRow(height_ - 1 - y); }
  const std::uint32_t* ScreenRow(int y) const { return MemoryRow(height_ - 1 - y); }
  std::uint32_t Pixel(int x, int y) const { return ScreenRow(y)[x]; }
  void SetPixel(int x, int y, std::uint32_t p) { ScreenRow(y)[x] = p; }

  // Screen-order views (empty for an empty image).
  TPixelView View();
  TConstPixelView View() const;

  // A QImage over the pixel memory in memory order (row 0 = bottom on screen); valid while this
  // image lives and is not re-created.
  QImage MemoryImage();
  // Begins `painter` on the pixel memory with a transform that flips rows, so that callers draw
  // in screen coordinates (y down from the top). Antialiasing stays off. Returns false for an
  // empty image. `holder` keeps the QImage the painter draws on; it must outlive the painting.
  bool BeginPaint(QPainter& painter, QImage& holder);

  // Screen-order copy as Format_ARGB32_Premultiplied, and back.
  QImage ToImage() const;
  static TWorkImage FromImage(const QImage& image);

 private:
  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

// Every pixel whose colour bytes are not all 0 gets alpha 255; the others get alpha 0.
void MakeOpaque(std::uint32_t* pixels, std::int64_t count);
void MakeOpaque(TWorkImage& image);

// Box reduction by F in memory order: target width = source width div F, target rows = source
// pixel count div (source width x F); each target pixel is the per-channel sum over its F x F
// block divided by F x F (truncating), or 0 when the block's alpha sum is 0. The target must
// hold (target width x target rows) pixels. Nothing for F < 1 or a source width below F.
void Reduce(std::uint32_t* target, const std::uint32_t* source, int sourceWidth,
            std::int64_t sourcePixelCount, int factor);
// Same, re-creating `target` at the reduced size. Returns false when nothing could be made.
bool Reduce(TWorkImage& target, const TWorkImage& source, int factor);
// MakeOpaque followed by Reduce over the target columns [column0, column1) and rows
// [row0, row1) only (rows within the source); other target pixels are left as they are. The
// target is (source width div F) pixels wide. The source pixels read are left zero, ready for
// the next drawing.
void ReduceOpaqueAndClear(std::uint32_t* target, std::uint32_t* source, int sourceWidth, int factor,
                          int column0, int column1, std::int64_t row0, std::int64_t row1);

// In-place box blur of side n in memory order: for k from 0 upwards, pixel k becomes the
// per-channel average (truncating) of the n x n block whose rows start at k, k + rowStep,
// k + 2 rowStep, ...; each row n consecutive pixels. Only blocks that lie wholly inside the
// buffer are averaged (k stops at count - rowStep n, or earlier where rowStep < n would reach
// past the end), so the last pixels keep their values. Nothing for n < 1 or rowStep < 0.
void Blur(std::uint32_t* pixels, std::int64_t count, std::int64_t rowStep, int n);
void Blur(TWorkImage& image, std::int64_t rowStep, int n);

// Rounded x / 255 for 0 <= x <= 255 * 255 * 2.
constexpr std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }
// One premultiplied source-over step with constant alpha: the source is scaled by
// constAlpha / 255, then dst = src' + dst x (255 - src' alpha) / 255, per channel, rounded.
std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t src, int constAlpha);
// Blends `src` (premultiplied) onto `dst` with its top-left corner at (x, y), clipped to both.
// Constant alpha 0 draws nothing; values are clamped to 0..255.
void AlphaBlend(const TPixelView& dst, int x, int y, const TConstPixelView& src, int constAlpha);

// A target pixel from its block's sums after "make opaque": colour channels and the count of
// pixels with colour, over a block of `area` pixels (truncating).
constexpr std::uint32_t Averaged(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t n,
                                 std::uint32_t area) {
  return n == 0 ? 0u
                : (b / area) | ((g / area) << 8) | ((r / area) << 16) | ((n * 255 / area) << 24);
}

// The reduction of a one-colour drawing held as bytes (0 = empty, anything else = `colour`),
// as MakeOpaque and Reduce would give on the 32-bit drawing: over the target columns
// [column0, column1) and rows [row0, row1) (rows within the source) of a target (source width
// div F) pixels wide. The bytes read are left zero.
void ReduceCoverageAndClear(std::uint32_t* target, std::uint8_t* source, std::ptrdiff_t stride,
                            int sourceWidth, int factor, std::uint32_t colour, int column0,
                            int column1, std::int64_t row0, std::int64_t row1);

// The same for a drawing held as labels: 0 empty, 1 `colour`, 2 the face colour of the sample's
// source row (`faceByRow`) or, without it, of its source column (`faceByColumn`; neither: no
// colour). Colours are pixels as made opaque: one whose colour bytes are 0 counts as empty.
void ReduceLabelsAndClear(std::uint32_t* target, std::uint8_t* source, std::ptrdiff_t stride,
                          int sourceWidth, int factor, std::uint32_t colour,
                          const std::uint32_t* faceByRow, const std::uint32_t* faceByColumn,
                          int column0, int column1, std::int64_t row0, std::int64_t row1);

// A gradient vertex: 16-bit channels (8-bit colours sit in the high byte).
struct TTriVertex {
  int x = 0;
  int y = 0;
  std::uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};
// A vertex from a 0x00BBGGRR colour, each channel in the high byte, alpha 0.
TTriVertex Vertex(int x, int y, std::uint32_t bgrColour);

// Rectangle gradient from corner a to the opposite corner b: the pixels from min x to max x
// (exclusive) and min y to max y (exclusive). Horizontal shades from a's colour at the left
// edge towards b's; vertical from the top edge. Pixel i of n along the shading gets
// c_a + (c_b - c_a) x i / n (16-bit, truncating towards zero), written as the high bytes.
void GradientFillRect(const TPixelView& dst, const TTriVertex& a, const TTriVertex& b,
                      bool vertical);
// Triangle gradient: every pixel whose centre lies inside or on the triangle gets the
// barycentric mix of the three corner colours at that centre (truncating). Degenerate
// triangles fill nothing.
void GradientFillTriangle(const TPixelView& dst, const TTriVertex& a, const TTriVertex& b,
                          const TTriVertex& c);

}  // namespace raster
