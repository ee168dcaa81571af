// The image views' still-GIF codec, held against giflib and ImageMagick.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <random>

#include "codecs/image_views/ie_gif.h"
#include "tests/codecs/ie_test_util.h"

using ietest::makeRgb;

namespace {

// Tests the still-GIF reader and writer against independent tools. writeGif and readGif run the
// codec over memory buffers, and giflibDecode reduces the first image of a file to a Decoded, so
// what the codec writes is judged by giflib and not just by its own reader. Reading is checked on
// files from ImageMagick, from giflib's gif2rgb and from a small Python LZW writer, with giflib or
// ImageMagick giving the expected pixels. The remaining tests cover comments, transparency, frame
// selection and broken input.
struct Decoded {
  bool ok = false;
  int width = 0, height = 0, imageCount = 0;
  bool interlaced = false;
  std::vector<TIERGB> colours;
  std::vector<std::uint8_t> indices;
  GraphicsControlBlock gcb{};
  bool haveGcb = false;
  std::vector<int> commentBlockSizes;
  QByteArray comment;
};

// UserData is the QBuffer given to DGifOpen, so that buffer must live until the file is closed. At
// the end of the data read returns fewer bytes than asked, which giflib treats as an error.
int readBuffer(GifFileType* gif, GifByteType* data, int n) {
  auto* buf = static_cast<QBuffer*>(gif->UserData);
  return int(buf->read(reinterpret_cast<char*>(data), n));
}

// First image of a GIF as giflib sees it.
Decoded giflibDecode(const QByteArray& bytes) {
  Decoded d;
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  int error = 0;
  GifFileType* gif = DGifOpen(&buf, readBuffer, &error);
  if (!gif) return d;
  // The image count is checked as well, since SavedImages[0] is read next. On failure ok stays
  // false and the other fields keep their defaults.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& img = gif->SavedImages[0];
    d.ok = true;
    d.imageCount = gif->ImageCount;
    d.width = img.ImageDesc.Width;
    d.height = img.ImageDesc.Height;
    d.interlaced = img.ImageDesc.Interlace;
    // The image's own table goes before the global one. With neither, map is null and the loop
    // condition leaves colours empty.
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    for (int i = 0; map && i < map->ColorCount; ++i)
      d.colours.push_back(
          TIERGB::FromRGB(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    d.indices.assign(img.RasterBits, img.RasterBits + d.width * d.height);
    d.haveGcb = DGifSavedExtensionToGCB(gif, 0, &d.gcb) == GIF_OK;
    // giflib gives the first sub-block of an extension the extension's code and the following ones
    // the continue code. inComment therefore carries over continue blocks and ends at another kind
    // of extension. A comment of 300 bytes arrives as 255 under the comment code and 45 under the
    // continue code, and both sizes are recorded.
    auto collect = [&](const ExtensionBlock* blocks, int count) {
      bool inComment = false;
      for (int i = 0; i < count; ++i) {
        const ExtensionBlock& e = blocks[i];
        if (e.Function == COMMENT_EXT_FUNC_CODE)
          inComment = true;
        else if (e.Function != CONTINUE_EXT_FUNC_CODE)
          inComment = false;
        if (!inComment) continue;
        d.commentBlockSizes.push_back(e.ByteCount);
        d.comment.append(reinterpret_cast<const char*>(e.Bytes), e.ByteCount);
      }
    };
    // giflib keeps the extensions that precede an image with that image and those after the last
    // image with the file, so both places are searched, in file order for a file with one image.
    collect(img.ExtensionBlocks, img.ExtensionBlockCount);
    collect(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  }
  DGifCloseFile(gif, &error);
  return d;
}

// params is not const because the writer may change it: a test below reads the transparency flag
// back from it. A failed write is reported but the bytes are still returned, so callers go on to
// assert the decode.
QByteArray writeGif(const TIEBitmap& image, TIOParams& params) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  TIEProgress progress;
  EXPECT_TRUE(WriteGifStream(buf, image, params, progress));
  return buf.data();
}

// A read that returns true but leaves Aborting set counts as failed.
bool readGif(const QByteArray& bytes, TIEBitmap& image, TIOParams& params) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  TIEProgress progress;
  return ReadGifStream(buf, image, params, false, false, progress) && !progress.Aborting;
}

// A small exact GIF writer of our own in Python, so the code stream is one no encoder of the
// program made: it can leave out the first clear code, clear every N codes, or go on with a
// full table (a deferred clear) for N codes (-1: to the end) before it clears. Prints how many
// codes it sent with the table full.
constexpr const char* kLzwWriter = R"PY(
import sys, struct

def encode(pixels, min_size, initial_clear, clear_every, defer_for):
    clear = 1 << min_size
    bits = acc = 0
    out = bytearray()
    width = min_size + 1
    dnext, dfirst = clear + 2, True  # what the decoder knows
    table, nxt, since_clear, full_codes = {}, clear + 2, 0, 0
    def put(code):
        nonlocal acc, bits, width, dnext, dfirst
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 255); acc >>= 8; bits -= 8
        if code == clear:
            width, dnext, dfirst = min_size + 1, clear + 2, True
        elif dfirst:
            dfirst = False
        elif dnext < 4096:
            dnext += 1
            if dnext == 1 << width and width < 12:
                width += 1
    def reset():
        nonlocal table, nxt, since_clear
        put(clear); table, nxt, since_clear = {}, clear + 2, 0
    if initial_clear:
        reset()
    prefix = pixels[0]
    for p in pixels[1:]:
        if (prefix, p) in table:
            prefix = table[(prefix, p)]
            continue
        put(prefix)
        since_clear += 1
        if nxt == 4096:
            full_codes += 1
        else:
            table[(prefix, p)] = nxt; nxt += 1
        prefix = p
        if clear_every and since_clear >= clear_every:
            reset()
        elif nxt == 4096 and defer_for >= 0 and full_codes >= defer_for:
            reset()
    put(prefix)
    put(clear + 1)
    if bits:
        out.append(acc & 255)
    return bytes(out), full_codes

path, w, h, colour_bits, initial_clear, clear_every, defer_for = sys.argv[1:8]
w, h, colour_bits = int(w), int(h), int(colour_bits)
n = 1 << colour_bits
state, pixels = 12345, []
for i in range(w * h):
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    # Runs as well as noise, so strings of every length are made.
    pixels.append((state >> 16) % n if (state >> 8) % 3 else (i // 7) % n)
min_size = max(2, colour_bits)
data, full_codes = encode(pixels, min_size, initial_clear == '1', int(clear_every), int(defer_for))
f = bytearray(b'GIF89a' + struct.pack('<HHBBB', w, h, 0x80 | 0x70 | (colour_bits - 1), 0, 0))
for i in range(n):
    f += bytes([(i * 37) & 255, (i * 91 + 17) & 255, (255 - i * 13) & 255])
f += b',' + struct.pack('<HHHHB', 0, 0, w, h, 0) + bytes([min_size])
for i in range(0, len(data), 255):
    f += bytes([len(data[i:i + 255])]) + data[i:i + 255]
f += b'\x00;'
open(path, 'wb').write(f)
print(full_codes)
)PY";

// 53 is odd, so red alone tells the numbers 0 to 255 apart. From 256 on the colours repeat:
// colourNo(256) equals colourNo(0).
TIERGB colourNo(int i) {
  return TIERGB::FromRGB((i * 53) & 0xFF, (i * 101) & 0xFF, (i * 7) & 0xFF);
}

}  // namespace

TEST(IEGif, WrittenFileDecodesInGiflibWithExactColours) {
  for (const bool interlaced : {false, true}) {
    // x * 5 + y runs from 0 to 225, so the remainder takes all values from 0 to 199. These 200
    // colours fit in one table, which is why the pixels can be compared exactly.
    const TIEBitmap img = makeRgb(40, 31, [](int x, int y) { return colourNo((x * 5 + y) % 200); });
    TIOParams params;
    params.GIF_Interlaced = interlaced;
    params.GIF_Comments = {"made here", "second line"};
    const Decoded d = giflibDecode(writeGif(img, params));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.interlaced, interlaced);
    ASSERT_EQ(d.width, 40);
    ASSERT_EQ(d.height, 31);
    ASSERT_EQ(d.colours.size(), 256u);
    // The same comparison serves both passes, because giflib has already put interlaced rows back
    // in display order.
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(d.colours[d.indices[y * 40 + x]], img.PixelRGB(x, y)) << x << "," << y;
    ASSERT_TRUE(d.haveGcb);
    EXPECT_EQ(d.gcb.DisposalMode, 2);
    EXPECT_EQ(d.gcb.DelayTime, 0);
    // The control extension is expected even without transparency; it then carries just the
    // disposal and the delay.
    EXPECT_EQ(d.gcb.TransparentColor, NO_TRANSPARENT_COLOR);
    // The two lines are 9 and 11 bytes long. Each gets its own sub-block, with no separator, so
    // joining the blocks runs them together.
    EXPECT_EQ(d.comment, QByteArray("made heresecond line"));
    EXPECT_EQ(d.commentBlockSizes, (std::vector<int>{9, 11}));
  }
}

TEST(IEGif, AlphaMakesTheLastEntryTransparent) {
  // 300 colours: the table is computed, with 255 entries and the transparent one.
  TIEBitmap img = makeRgb(60, 50, [](int x, int y) { return colourNo(x * 5 + y); });
  // x * 5 + y goes up to 344, past the point where colourNo repeats, so the picture holds 256
  // colours. Beside a transparent entry there is room for 255, and some colours have to be merged.
  img.AddAlpha();
  img.AlphaScanline(3)[4] = 0;
  img.AlphaScanline(10)[20] = 128;  // half transparent counts as transparent
  // Even 254 counts as transparent: 255 alone is opaque.
  img.AlphaScanline(49)[59] = 254;
  TIOParams params;
  params.GIF_TranspColor = TIERGB::FromRGB(1, 2, 3);
  const Decoded d = giflibDecode(writeGif(img, params));
  ASSERT_TRUE(d.ok);
  // The test never sets this flag; it is looked at after writeGif, which had params by reference.
  EXPECT_TRUE(params.GIF_FlagTranspColor);
  EXPECT_EQ(d.gcb.TransparentColor, 255);
  int transparent = 0;
  for (int i = 0; i < 60 * 50; ++i) transparent += d.indices[i] == 255;
  // Exactly the three pixels changed above: an opaque one sent to entry 255 would raise the count.
  EXPECT_EQ(transparent, 3);
  EXPECT_EQ(d.indices[3 * 60 + 4], 255);
  EXPECT_EQ(d.indices[10 * 60 + 20], 255);
  EXPECT_EQ(d.indices[49 * 60 + 59], 255);
}

TEST(IEGif, CommentsNeverPutAZeroLengthInsideTheExtension) {
  TIEBitmap img = makeRgb(3, 3, [](int, int) { return TIERGB::FromRGB(9, 9, 9); });
  TIOParams none;
  const QByteArray plain = writeGif(img, none);
  // 0x21 0xFE opens a comment extension. Without comments not even an empty one may be written.
  EXPECT_FALSE(plain.contains(QByteArray("\x21\xFE", 2)));
  EXPECT_TRUE(giflibDecode(plain).ok);

  TIOParams params;
  params.GIF_Comments = {QString(300, 'c'), "", "end"};
  const Decoded d = giflibDecode(writeGif(img, params));
  ASSERT_TRUE(d.ok);
  // A sub-block holds at most 255 bytes, so 300 becomes 255 + 45. The empty line is left out,
  // because a zero length would end the extension and "end" would be lost from it.
  EXPECT_EQ(d.commentBlockSizes, (std::vector<int>{255, 45, 3}));
  TIEBitmap back;
  TIOParams read;
  ASSERT_TRUE(readGif(writeGif(img, params), back, read));
  // The reader makes one entry of each sub-block, so a line cut while writing comes back as two
  // and the empty one does not come back.
  EXPECT_EQ(read.GIF_Comments, (QStringList{QString(255, 'c'), QString(45, 'c'), "end"}));
}

TEST(IEGif, TransparentIndexStaysInsideTheTable) {
  // No colourNo below 16 gives this colour, so the writer has to find room for an entry of its
  // own.
  const TIERGB missing = TIERGB::FromRGB(250, 1, 250);
  for (const int colours : {5, 16}) {
    const TIEBitmap img =
        makeRgb(8, 8, [&](int x, int y) { return colourNo((x + 8 * y) % colours); });
    TIOParams params;
    params.BitsPerSample = 4;
    params.GIF_FlagTranspColor = true;
    params.GIF_TranspColor = missing;
    const Decoded d = giflibDecode(writeGif(img, params));
    ASSERT_TRUE(d.ok);
    ASSERT_GE(d.gcb.TransparentColor, 0);
    ASSERT_LT(d.gcb.TransparentColor, int(d.colours.size())) << colours;
    EXPECT_EQ(d.colours[d.gcb.TransparentColor], missing);
    // No pixel has the missing colour, so none may use its index; otherwise part of the picture
    // would vanish.
    for (int i = 0; i < 64; ++i) EXPECT_NE(d.indices[i], d.gcb.TransparentColor);
    // Tables hold a power of two: 5 colours and the transparent one fit in the 16 entries of 4
    // bits, while 16 and one make 17 and need 32.
    EXPECT_EQ(d.colours.size(), colours < 16 ? 16u : 32u);
  }
}

TEST(IEGif, EncoderOutputDecodesInGiflibAcrossTableResets) {
  // A fixed seed, so the pictures are the same on each run.
  std::mt19937 rng(7);
  for (const int bits : {1, 2, 5, 8}) {
    // From a single pixel to 64000. At 8 bits the large noisy picture makes far more strings than
    // the 4096 codes can name, so the encoder has to start its table anew.
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {320, 200}}) {
      TIEBitmap img;
      img.Allocate(w, h, TIEPixelFormat::Pal8);
      img.Palette().resize(std::size_t(1) << bits);
      for (int i = 0; i < int(img.Palette().size()); ++i) img.Palette()[i] = colourNo(i);
      // Every third column, from x = 0, has its value halved, which favours low indices there. The
      // result stays below 2^bits and so inside the palette.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          img.Scanline(y)[x] = std::uint8_t(rng() % (1u << bits) / (x % 3 ? 1 : 2));
      // GIF code sizes start at 2, so the two-colour picture is written with 2 bits.
      TIOParams params;
      params.BitsPerSample = std::max(2, bits);
      const QByteArray file = writeGif(img, params);
      const Decoded d = giflibDecode(file);
      ASSERT_TRUE(d.ok) << bits << " " << w;
      // Taking w * h bytes from the first row relies on Pal8 rows lying one after the other
      // without padding.
      ASSERT_EQ(d.indices, std::vector<std::uint8_t>(img.Scanline(0), img.Scanline(0) + w * h));

      TIEBitmap back;
      TIOParams read;
      // Asks for the palette indices as stored. Without it the reader gives Rgb24, as the round
      // trip test below shows, and there would be no indices to compare.
      read.IsNativePixelFormat = true;
      ASSERT_TRUE(readGif(file, back, read));
      ASSERT_EQ(back.Format(), TIEPixelFormat::Pal8);
      EXPECT_EQ(std::vector<std::uint8_t>(back.Scanline(0), back.Scanline(0) + w * h), d.indices);
    }
  }
}

TEST(IEGif, RoundTripOf256ColoursIsExact) {
  // Rows of 64 pixels run through all 256 colours every four rows, so the table is full with no
  // entry to spare.
  const TIEBitmap img = makeRgb(64, 48, [](int x, int y) { return colourNo((x + y * 64) % 256); });
  TIOParams params;
  params.GIF_DelayTime = 35;
  params.GIF_XPos = 3;
  TIEBitmap back;
  TIOParams read;
  ASSERT_TRUE(readGif(writeGif(img, params), back, read));
  ASSERT_EQ(back.Format(), TIEPixelFormat::Rgb24);
  EXPECT_FALSE(back.HasAlpha());
  EXPECT_EQ(ietest::rgbaOf(back), ietest::rgbaOf(img));
  EXPECT_EQ(read.BitsPerSample, 8);
  EXPECT_EQ(read.GIF_ImageCount, 1);
  EXPECT_EQ(read.GIF_DelayTime, 35);
  EXPECT_EQ(read.GIF_XPos, 3);
  // The same value that giflib reports as the disposal mode of a file written with default
  // parameters.
  EXPECT_EQ(read.GIF_Action, 2);
  EXPECT_EQ(read.GIF_Version, QByteArray("GIF89a"));
}

TEST(IEGif, OutsideFilesReadLikeImageMagick) {
  SKIP_WITHOUT_TESTDATA();
  ASSERT_TRUE(testsupport::requireTools({"convert", "gif2rgb"}));
  const QString dir = testsupport::scratchDir();
  const QString suite = testsupport::testdataDir() + "/gif-suite/";
  QStringList files = {suite + "static_nontransparent.gif", suite + "static_transparent.gif"};
  // ImageMagick: interlaced, and transparent.
  const QString interlaced = dir + "/im_interlaced.gif", transparent = dir + "/im_transparent.gif";
  // The seed keeps the plasma the same from run to run. The interlaced file makes the reader put
  // rows back in order.
  ASSERT_EQ(testsupport::run("convert", {"-seed", "3", "-size", "37x23", "plasma:fractal",
                                         "-colors", "60", "-interlace", "GIF", interlaced}),
            0);
  ASSERT_EQ(testsupport::run(
                "convert", {"-size", "41x19", "gradient:red-blue", "-colors", "9", "-fill", "lime",
                            "-draw", "rectangle 5,5 12,12", "-transparent", "lime", transparent}),
            0);
  files << interlaced << transparent;
  // giflib's own encoder.
  const QString rgb = dir + "/plain.rgb", giflibFile = dir + "/giflib.gif";
  QByteArray raw;
  // Red steps by 8 per column up to 232 and green by 12 per row up to 228, so the 600 pixels all
  // differ and gif2rgb has to reduce them. That does no harm, as the GIF it makes is compared with
  // ImageMagick's reading of that GIF, not with these bytes.
  for (int i = 0; i < 30 * 20; ++i)
    raw.append(char(i % 30 * 8)).append(char(i / 30 * 12)).append(char(90));
  ietest::writeAll(rgb, raw);
  // gif2rgb writes the GIF it makes from one interleaved RGB file (-1) to its output.
  QByteArray encoded;
  ASSERT_EQ(testsupport::run("gif2rgb", {"-1", "-s", "30", "20", rgb}, &encoded), 0);
  ietest::writeAll(giflibFile, encoded);
  files << giflibFile;
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    TIEImage img;
    ASSERT_TRUE(img.LoadFromFile(f));
    const QByteArray expected = ietest::magickRgba(f), ours = ietest::rgbaOf(img.Bitmap);
    // Equal sizes are required before the loop reads both arrays at the same offsets.
    ASSERT_EQ(ours.size(), expected.size());
    int differing = 0;
    // Steps over four bytes a pixel. Where ImageMagick says alpha 0, just our alpha has to agree,
    // since the colour under a transparent pixel is not seen; elsewhere all four bytes must match.
    for (int i = 0; i < ours.size(); i += 4) {
      if (expected[i + 3] == 0)
        differing += ours[i + 3] != 0;
      else
        differing += ours.mid(i, 4) != expected.mid(i, 4);
    }
    EXPECT_EQ(differing, 0);
  }
  // Equal pixels do not show what the parameters say, so the transparent file is loaded again to
  // check the flag and the alpha channel.
  TIEImage t;
  ASSERT_TRUE(t.LoadFromFile(transparent));
  EXPECT_TRUE(t.Params.GIF_FlagTranspColor);
  EXPECT_TRUE(t.Bitmap.HasAlpha());
}

TEST(IEGif, LaterFramesAndTheFrameCount) {
  SKIP_WITHOUT_TESTDATA();
  const QString file = testsupport::testdataDir() + "/gif-suite/animated_loop.gif";
  const QByteArray bytes = ietest::readAll(file);
  ASSERT_FALSE(bytes.isEmpty());
  // Must stay alive until DGifCloseFile, since giflib reads through it.
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  int error = 0;
  GifFileType* gif = DGifOpen(&buf, readBuffer, &error);
  ASSERT_TRUE(gif);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_GE(gif->ImageCount, 2);
  const SavedImage& second = gif->SavedImages[1];
  const ColorMapObject* map =
      second.ImageDesc.ColorMap ? second.ImageDesc.ColorMap : gif->SColorMap;

  TIEBitmap img;
  TIOParams params;
  // Indices count from 0, so this asks for the second image, SavedImages[1].
  params.GIF_ImageIndex = 1;
  params.IsNativePixelFormat = true;
  ASSERT_TRUE(readGif(bytes, img, params));
  EXPECT_EQ(params.GIF_ImageCount, gif->ImageCount);
  EXPECT_EQ(params.GIF_XPos, second.ImageDesc.Left);
  ASSERT_EQ(img.Width(), second.ImageDesc.Width);
  ASSERT_EQ(img.Height(), second.ImageDesc.Height);
  // Compares with the second frame's own raster and table, so the reader must return the frame
  // alone and not composed over the first.
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x) {
      const GifColorType c = map->Colors[second.RasterBits[y * img.Width() + x]];
      ASSERT_EQ(img.PixelRGB(x, y), TIERGB::FromRGB(c.Red, c.Green, c.Blue));
    }
  // Closed only now, because second and map point into memory that gif owns.
  DGifCloseFile(gif, &error);

  TIEBitmap none;
  TIOParams beyond;
  // An index past the last image must fail instead of giving some other frame.
  beyond.GIF_ImageIndex = 99;
  EXPECT_FALSE(readGif(bytes, none, beyond));
}

// A frame smaller than the logical screen comes at its own size; the screen's size and the
// frame's offset are only told in the parameters, nothing is composed onto the screen.
TEST(IEGif, AFrameSmallerThanTheScreenComesAtItsOwnSize) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString file = testsupport::scratchDir() + "/offset.gif";
  // The page geometry puts a 60 by 30 picture at 30,20 on a screen of 120 by 70. All the numbers
  // differ, so a mix-up of screen, size and offset shows.
  ASSERT_EQ(testsupport::run("convert", {"-size", "60x30", "gradient:red-blue", "-colors", "16",
                                         "-page", "120x70+30+20", file}),
            0);
  const QByteArray bytes = ietest::readAll(file);
  const Decoded ref = giflibDecode(bytes);
  ASSERT_TRUE(ref.ok);
  ASSERT_EQ(QSize(ref.width, ref.height), QSize(60, 30));
  TIEBitmap img;
  TIOParams params;
  params.IsNativePixelFormat = true;
  ASSERT_TRUE(readGif(bytes, img, params));
  EXPECT_EQ(QSize(img.Width(), img.Height()), QSize(60, 30));
  EXPECT_EQ(QSize(params.Width, params.Height), QSize(60, 30));
  EXPECT_EQ(QPoint(params.GIF_XPos, params.GIF_YPos), QPoint(30, 20));
  EXPECT_EQ(QSize(params.GIF_WinWidth, params.GIF_WinHeight), QSize(120, 70));
  ASSERT_EQ(img.Format(), TIEPixelFormat::Pal8);
  EXPECT_TRUE(std::equal(ref.indices.begin(), ref.indices.end(), img.Scanline(0)));
}

TEST(IEGif, BrokenFilesFailAndKeepTheView) {
  const TIEBitmap img = makeRgb(20, 10, [](int x, int y) { return colourNo(x + y); });
  TIOParams params;
  const QByteArray good = writeGif(img, params);
  // Stray bytes after the end code: grow the last data sub-block by two bytes.
  ASSERT_TRUE(good.endsWith(QByteArray("\x00;", 2)));
  const int dataEnd = int(good.size()) - 2;  // the data's 0 terminator
  // Skips 13 bytes of header and screen descriptor, 256 * 3 = 768 of global table, 8 of control
  // extension, 10 of image descriptor and 1 for the code size, which lands on offset 800. The loop
  // then hops from length byte to length byte up to the block before the terminator. The cast is
  // needed because a plain char may be negative for lengths above 127.
  int last = 13 + 768 + 8 + 10 + 1;          // first sub-block length byte
  while (last + 1 + std::uint8_t(good[last]) < dataEnd) last += 1 + std::uint8_t(good[last]);
  QByteArray stray = good;
  stray.insert(dataEnd, QByteArray("\x55\x55", 2));
  // The length must cover the two inserted bytes, or the first of them would be read as the length
  // of a new sub-block. The sum has to stay within one byte, which the small picture of 200 pixels
  // allows.
  stray[last] = char(std::uint8_t(stray[last]) + 2);

  // The cuts use the same offsets as above: 13 + 768 ends after the global table, and 8 + 10 more
  // ends after the image descriptor. The code size case goes on from there with code size 12, a
  // one-byte sub-block and its terminator, so the structure is whole and the code size is what
  // must be refused.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"stray bytes after the end code", stray},
      {"not a GIF", QByteArray("GIT89a") + good.mid(6)},
      {"header only", good.left(13 + 768)},
      {"no image data", good.left(13 + 768 + 8 + 10)},
      {"code size 12", good.left(13 + 768 + 8 + 10) + QByteArray("\x0C\x01\x00\x00", 4)},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    TIEImage view;
    // The view holds a picture before the load, so a failed read that cleared or partly overwrote
    // it would show in the comparison below.
    view.Bitmap = img;
    QBuffer buf;
    buf.setData(c.bytes);
    buf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(view.LoadFromStream(buf, "gif")) << c.name;
    EXPECT_EQ(ietest::rgbaOf(view.Bitmap), ietest::rgbaOf(img)) << c.name;
  }
}

TEST(IEGif, CodeStreamsOfOtherEncodersDecodeLikeGiflib) {
  ASSERT_TRUE(testsupport::requireTool("python3"));
  const QString dir = testsupport::scratchDir();
  const QString writer = dir + "/lzw_writer.py";
  ietest::writeAll(writer, kLzwWriter);
  // A deferFor of -1 never clears a full table and 0 clears it as soon as it fills. The writer
  // does not reset its count of full-table codes, so with 500 the first full table is kept for 500
  // codes and later ones clear at once. In the last case 2400 pixels make at most 2400 codes, and
  // starting at entry 6 the table cannot reach 4096.
  const struct {
    const char* name;
    int width, height, colourBits;
    bool initialClear;
    int clearEvery, deferFor;
    bool fullTable;  // codes are sent while the table is full
  } cases[] = {
      {"deferred clear to the end", 200, 160, 8, true, 0, -1, true},
      {"deferred clear, then a clear", 200, 160, 8, true, 0, 500, true},
      {"clear when the table fills, none at the start", 200, 160, 8, false, 0, 0, false},
      {"clear every 300 codes", 200, 160, 8, true, 300, 0, false},
      {"2 colours, deferred clear", 400, 300, 1, true, 0, -1, true},
      {"2 colours, no clear at all", 60, 40, 1, false, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + "/stream.gif";
    QByteArray printed;
    ASSERT_EQ(testsupport::run("python3",
                               {writer, file, QString::number(c.width), QString::number(c.height),
                                QString::number(c.colourBits), c.initialClear ? "1" : "0",
                                QString::number(c.clearEvery), QString::number(c.deferFor)},
                               &printed),
              0);
    // Checks the stream itself: the writer prints how many codes it sent with the table full, so a
    // case that failed to reach that state cannot pass unnoticed.
    EXPECT_EQ(printed.trimmed().toInt() > 0, c.fullTable);
    const QByteArray bytes = ietest::readAll(file);
    const Decoded ref = giflibDecode(bytes);
    ASSERT_TRUE(ref.ok);
    TIEBitmap img;
    TIOParams params;
    params.IsNativePixelFormat = true;
    ASSERT_TRUE(readGif(bytes, img, params));
    ASSERT_EQ(img.Format(), TIEPixelFormat::Pal8);
    // Guards the loop below, which uses one index for both pixel arrays.
    ASSERT_EQ(img.Width() * img.Height(), int(ref.indices.size()));
    // Mismatches are counted, so a bad stream gives one message with the extent of the damage and
    // not one for each of up to 120000 pixels.
    int wrong = 0;
    for (int i = 0; i < int(ref.indices.size()); ++i) wrong += img.Scanline(0)[i] != ref.indices[i];
    EXPECT_EQ(wrong, 0) << "of " << ref.indices.size() << " pixels";
  }
}
