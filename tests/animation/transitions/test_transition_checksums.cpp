// Every frame of every named transition, pixel for pixel, against checksums taken from the
// frame-at-a-time drawing before transitions were prepared once per export: the exporter's
// frames (at the bit depths the one-step window and the slide show use) and the player's.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

#include "animation/transitions/transition_export.h"
#include "animation/transitions/transition_player.h"
#include "animation/transitions/transition_test_util.h"

using namespace transitiontest;

namespace {
// One step of a 64-bit FNV-1a hash: xor in a byte, then multiply, four times per value. The
// product wraps modulo 2^64, which unsigned arithmetic defines. Because each step works on the
// result of the one before, the order of the values counts as well as the values themselves. Every
// number in the table at the end depends on this exact sequence, so a change here makes all of
// them invalid at once.
std::uint64_t Mix(std::uint64_t h, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    // Takes the lowest byte first by shifting, not by reading memory, so the result is the same on
    // machines of either byte order. For v = 0x00336699 the bytes go in as 99, 66, 33, 00.
    h ^= (v >> (8 * i)) & 0xFF;
    h *= 0x100000001B3ull;
  }
  return h;
}

// Carries the running hash h through one frame and hands it back, so the caller can chain frames
// by passing the result in again. The frame must have 32 bits per pixel, since its rows are read
// as QRgb values; with another depth the cast below would take the wrong bytes for pixels.
std::uint64_t FrameSum(std::uint64_t h, const QImage& frame) {
  // The size goes in before the pixels. Without it, a 2x3 frame and a 3x2 frame holding the same
  // six pixels in the same order would give the same sum.
  h = Mix(Mix(h, std::uint32_t(frame.width())), std::uint32_t(frame.height()));
  for (int y = 0; y < frame.height(); ++y) {
    // The row pointer is fetched anew for each y because the rows of a QImage may be further apart
    // than width times four bytes. The const form also avoids the deep copy that scanLine makes
    // when the image data is shared.
    const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    // Masks off the top byte, so alpha does not count: 0xFF336699 and 0x00336699 both go in as
    // 0x336699. Mix still runs its fourth step, with a zero byte, and the sums in the table
    // include that step.
    for (int x = 0; x < frame.width(); ++x) h = Mix(h, row[x] & 0xFFFFFFu);
  }
  return h;
}

// The 64-bit FNV offset basis, the usual start value of this hash. Starting from 0 would be
// weaker, as leading zero bytes would leave the hash at 0. Each export and each played style
// starts again from here, so a sum does not depend on what ran before it.
constexpr std::uint64_t kStart = 0xCBF29CE484222325ull;

// All frames one export hands out, every one of them drawn.
std::uint64_t ExportSum(const TTransitionParams& params, const QImage& from, const QImage& to,
                        int bits, int* frames) {
  // A new exporter for every call, so nothing set or left over from one transition can reach the
  // next one's frames.
  TTransitionExport exporter;
  exporter.Transition = params;
  // The depth is part of what is being checked but not of the label, so the caller has to choose
  // the same depth for a label each time; otherwise the sum would be compared with one taken at
  // another depth.
  exporter.PixelFormatBits = bits;
  // The callback below changes both h and n by reference. They are read only after Export has
  // returned, when all frames have gone through.
  std::uint64_t h = kStart;
  int n = 0;
  // The total and the bool reference are left unnamed because this check does not use them:
  // nothing is written to the flag, and the number of frames is counted here and not taken from
  // the exporter.
  exporter.OnFrame = [&](const QImage& frame, int index, int, bool&) {
    // Frames are numbered from 1 without gaps or repeats: n starts at 0, so the first call expects
    // 1, the second 2. The increment inside the macro is sound because it evaluates its arguments
    // once. A failure does not stop the export, so the sum and the count are still completed.
    EXPECT_EQ(index, ++n);
    // Feeds the last result back in, which makes one number stand for all frames in their order.
    // Two swapped frames, or one missing frame, change it. The price is that a mismatch tells
    // which transition differs but not which frame.
    h = FrameSum(h, frame);
  };
  // EXPECT and not ASSERT, because the fatal macros return without a value and so cannot be used
  // in a function that returns one. After a failed export the caller still gets the count and sum
  // of the frames delivered so far.
  EXPECT_TRUE(exporter.Export(from, to));
  *frames = n;
  return h;
}

// The sizes: wider than high and higher than wide (the families turn the pictures), both odd.
const QSize kWide(61, 23), kTall(23, 41);

// Compares the sums of one test with the table and gathers the labels the table lacks. Wrong sums
// are reported one by one as they are found, while absent ones pile up in the text below, so each
// test must look at that text after its loops or a case without a table row would pass unnoticed.
struct Sums {
  std::map<std::string, std::uint64_t> sums;
  std::string missing;  // lines to paste for cases without a checksum
  // Three outcomes: the label is unknown and a ready-made table row is added to the text, the sum
  // agrees and nothing happens, or it differs and a failure is reported with the label. None of
  // them ends the calling test, so a single run shows every transition affected by a change.
  void Check(const std::string& label, std::uint64_t sum,
             const std::map<std::string, std::uint64_t>& expected) {
    // Uses find and not the index operator: the map is const, and an unknown label has to be told
    // apart from a wrong sum. The match is exact, so "played 1" does not find "played 10", and a
    // change of one blank in a label makes its case count as missing.
    const auto it = expected.find(label);
    if (it == expected.end()) {
      // The fixed part of a row takes 33 characters. A label such as "61x23 one-step 90 Circle In
      // Down and Right reversed" has 51, which makes 84 and a closing zero. snprintf would cut off
      // a longer row instead of writing past the array, but the cut row could then not be pasted.
      char line[200];
      // Sixteen digits with leading zeros keep the rows evenly wide, as in 0x00ced685c379eed4. The
      // cast matches the argument to %llx, because std::uint64_t is unsigned long on some
      // platforms and unsigned long long on others.
      std::snprintf(line, sizeof line, "    {\"%s\", 0x%016llxull},\n", label.c_str(),
                    static_cast<unsigned long long>(sum));
      missing += line;
      // Has to leave here: the iterator is the end of the map, and the comparison below would read
      // through it.
      return;
    }
    // The number from the table comes first and the newly computed one second, which is the order
    // in which the failure message shows them. The label is added because the two numbers alone do
    // not tell which transition is meant.
    EXPECT_EQ(it->second, sum) << label;
  }
};

// Declared ahead so that the tests can stand before the long table. The definition sits in a
// second unnamed namespace further down; within one source file both blocks are the same
// namespace, so it is the same function.
const std::map<std::string, std::uint64_t>& Expected();
}  // namespace

// Exports each entry once per size and checks two things about it: how many frames were handed
// out, and the one sum over all of them. The count is compared with a calculation and needs no
// table row, so it is also checked for a newly added transition.
TEST(TransitionChecksums, EveryExportedFrameIsAsBefore) {
  Sums sums;
  for (const QSize size : {kWide, kTall}) {
    // The third argument, 11 here and 12 below, is all that differs between the two calls. The
    // sums cover the pixels of these pictures, so Noise has to give the same picture for the same
    // arguments in every run. A change to it would make the table fail even with the transitions
    // untouched.
    const QImage from = Noise(size.width(), size.height(), 11);
    const QImage to = Noise(size.width(), size.height(), 12);
    // The entries are asked for again for each size, because they are built from the width and
    // height. Their labels serve as table keys and therefore have to be unique within one size.
    for (const Entry& e : AllEntries(size.width(), size.height())) {
      // The one-step window exports at 15 bits, the slide show at 32.
      const int bits = e.label.startsWith("slide show") ? 32 : 15;
      int frames = 0;
      // The sum comes back as the result and the number of frames through the pointer, so both
      // belong to the same export.
      const std::uint64_t sum = ExportSum(e.params, from, to, bits, &frames);
      // Catches a transition that stops early or runs on, and says so in plain numbers. The sum
      // would change as well, but would not show that the count was the reason. The check does not
      // stop the loop, so the sum is still compared afterwards.
      EXPECT_EQ(frames, NaturalFrameCount(e.params, size.width(), size.height()))
          << e.label.toStdString();
      // Builds keys such as "61x23 slide show Zoom In". The size has to be in the key because the
      // same entry gives different frames, and so a different sum, at 23x41. The label is filled
      // in last, so a percent sign within it could not be taken for a place marker by a later arg
      // call.
      sums.Check(
          QString("%1x%2 %3").arg(size.width()).arg(size.height()).arg(e.label).toStdString(), sum,
          Expected());
    }
  }
  // Fails once, after all sizes and entries, and prints the rows in the form the table uses. New
  // transitions can thus be added from the output of one run, though such a row only records what
  // the code draws at that moment, so the frames need to be looked at before it is pasted.
  EXPECT_TRUE(sums.missing.empty()) << "no checksum for:\n" << sums.missing;
}

// Runs the player and not the exporter, and takes the frames from its callback. Only the 61x23
// picture is used here, which is why the labels hold no size.
TEST(TransitionChecksums, EveryPlayedFrameIsAsBefore) {
  // The picture transition styles as the player plays them, forwards and backwards, at an
  // uneven step, over a colour and over a stretched picture.
  Sums sums;
  // The direction also decides the background: forwards over the colour, backwards over the
  // stretched picture. The pairings of forwards with a picture and backwards with a plain colour
  // are not covered. A new player for each direction keeps the background of one round out of the
  // other.
  for (const bool reverse : {false, true}) {
    TStylePlayer player;
    player.Picture = Noise(kWide.width(), kWide.height(), 13);
    player.Color = TColor(0x00336699);
    // The step goes into no label. With another value the player's frames would still be compared
    // with the same table rows, so all "played" sums would have to be taken anew.
    player.Step = 7;
    player.Reverse = reverse;
    if (reverse) {
      player.BgMode = TBgMode::Stretched;
      // At 30x20 this differs from the 61x23 picture in width, height and proportion, so filling
      // the larger area takes a different factor each way: about 2.03 across and 1.15 down. An
      // exchange of the two directions would therefore show in the sums.
      player.BgPicture = Noise(30, 20, 14);
    }
    std::uint64_t h = kStart;
    // Set once per player and kept for all its styles. It holds h by reference, so it adds to
    // whatever the variable contains when a frame arrives; that is why the loop resets h and does
    // not declare a new one. The first picture it is given is ignored and only the second is
    // summed.
    player.OnAfterNewFrame = [&h](const QImage&, const QImage& frame) { h = FrameSum(h, frame); };
    // Both ends are included, which makes 68 styles and, with the two directions, 136 table rows.
    // The one-step entries in the table go on to 91, but the numbers from 68 up are not played
    // here.
    for (int i = 0; i <= 67; ++i) {
      // The result is dereferenced directly, so each number from 0 to 67 must yield a style.
      // Someone who raises the upper bound has to make sure this holds for the added numbers too.
      player.Style = *OneStepStyle(i);
      // Starts the sum afresh for each style. Without this line the sum of style 5 would also
      // contain the frames of styles 0 to 4, and one changed style would make all later ones fail.
      h = kStart;
      // The sum is read in the very next statement, so all frames must have gone through the
      // callback by the time this returns.
      player.Execute();
      // Gives "played 5" for the forward run and "played 5 reversed" for the backward run; the
      // second marker is replaced by an empty text when the run is forward.
      sums.Check(QString("played %1%2").arg(i).arg(reverse ? " reversed" : "").toStdString(), h,
                 Expected());
    }
  }
  EXPECT_TRUE(sums.missing.empty()) << "no checksum for:\n" << sums.missing;
}

// Uses no table: each transition is exported twice, once in full and once with most frames
// declined, and the second run is held against the first. This shows that a frame can be drawn
// without its predecessors, and that skipping changes neither the numbering nor the total.
TEST(TransitionChecksums, FramesTheOwnerSkipsAreLeftOutAndTheOthersKept) {
  const QImage from = Noise(kWide.width(), kWide.height(), 11);
  const QImage to = Noise(kWide.width(), kWide.height(), 12);
  for (const Entry& e : AllEntries(kWide.width(), kWide.height())) {
    // Restricts the test to some of the transitions. The comparison is case-sensitive, and this
    // matters: "slide show Push Down" does not contain "Slide" with a capital and is left out,
    // while "slide show Slide Down" stays in. "one-step 53 Slider" and "one-step 22 Mono Slider"
    // match as well.
    if (!e.label.contains("Circle") && !e.label.contains("Diagonal") &&
        !e.label.contains("Dissolve") && !e.label.contains("Slide"))
      continue;
    // Adds the label to each failure reported in the rest of this round. The checks below name at
    // most a frame number, which would not tell which transition was being exported.
    SCOPED_TRACE(e.label.toStdString());
    // Two separate exporters, so that nothing prepared or kept during the full run can help the
    // run with gaps. The depth is left at its default in both; it must only be the same, since the
    // pictures are compared with each other.
    TTransitionExport all, some;
    all.Transition = some.Transition = e.params;
    std::vector<QImage> every;
    // Stores frame 1 at position 0, frame 2 at position 1 and so on. Copying a QImage shares its
    // pixels until one side changes them through the class, so keeping every frame costs little at
    // first and a later change through another QImage detaches from the stored one.
    all.OnFrame = [&](const QImage& frame, int, int, bool&) { every.push_back(frame); };
    // Has to succeed before going on, as the second run uses this list both as the model for its
    // pixels and as the expected total. ASSERT ends the whole test here, not just this round.
    ASSERT_TRUE(all.Export(from, to));
    // Asks for 1, 3, 6, 9 and so on. Between them lie gaps of one frame (2) and of two frames (4
    // and 5), so an exporter that carried its picture over from the frame before would draw the
    // next wanted one wrongly.
    some.Wanted = [](int index) { return index == 1 || index % 3 == 0; };
    std::vector<int> handed;
    // Runs during the second export, when the full list is complete. Every frame is checked as it
    // arrives and its number noted for the comparison after the export.
    some.OnFrame = [&](const QImage& frame, int index, int total, bool&) {
      // The total stays that of the whole transition. With ten frames, of which four are wanted,
      // each call must still say 10.
      EXPECT_EQ(total, int(every.size()));
      // The index is the number within the whole transition, not a count of the frames handed out:
      // the second call brings index 3 and is compared with position 2. This compares QImages
      // directly, so a failure names the exact frame, which the chained sums cannot do.
      EXPECT_EQ(frame, every[size_t(index - 1)]) << "frame " << index;
      handed.push_back(index);
    };
    ASSERT_TRUE(some.Export(from, to));
    // Frame 1 is put in by hand because it is no multiple of 3; the loop adds the rest up to the
    // last frame. Ten frames give 1, 3, 6, 9. The list is worked out apart from the callback, so a
    // frame that was wanted but never handed out is noticed too.
    std::vector<int> wanted{1};
    for (int i = 3; i <= int(every.size()); i += 3) wanted.push_back(i);
    // Compares numbers and order together, so a skipped frame that came through, a wanted one left
    // out, a repeat or a wrong order all fail here.
    EXPECT_EQ(handed, wanted);
  }
}

namespace {
// Defines the function declared before the tests. The table is built on the first call and then
// kept until the program ends, so the returned reference stays valid and both checksum tests share
// one map.
const std::map<std::string, std::uint64_t>& Expected() {
  // The map sorts its keys, so the order of the rows has no effect, but a label must appear once,
  // as only one of two equal keys is kept. Equal sums under different labels are no mistake:
  // "played 19" and "played 51" share one, as do the Push and Scroll entries of the slide show.
  // Rows are only looked up by the cases that run, so a row whose transition was renamed or
  // removed stays behind without causing a failure.
  static const std::map<std::string, std::uint64_t> sums = {
      {"23x41 one-step 0 Blinds", 0x421d64ca6ef2c570ull},
      {"23x41 one-step 1 Bow Tie", 0xdd18f4238f179c5dull},
      {"23x41 one-step 10 Ellipse Out", 0xb9ff66002df2d6d3ull},
      {"23x41 one-step 11 Expand from the Bottom", 0x19fa1968a4728cc5ull},
      {"23x41 one-step 12 Expand from the Bottom Left", 0x3e48e221eb4de6beull},
      {"23x41 one-step 13 Expand from the Bottom Right", 0xf726673b0aba3934ull},
      {"23x41 one-step 14 Expand from the Top", 0x92b145f0d3b8e80dull},
      {"23x41 one-step 15 Expand from the Top Left", 0x89312d20eca1875aull},
      {"23x41 one-step 16 Expand from the Top Right", 0xcc403fb71f641bc4ull},
      {"23x41 one-step 17 Eye Open", 0x624a105bb35ee1a5ull},
      {"23x41 one-step 18 Fade", 0xdc33ff1d1f3a680bull},
      {"23x41 one-step 19 Glide", 0x65fcd9e1678272acull},
      {"23x41 one-step 2 Checkerboard", 0x193994bf38f48975ull},
      {"23x41 one-step 20 Horizontal Blinds", 0x99826ef4a1833442ull},
      {"23x41 one-step 21 Mono Reveal", 0x5aba051f07a29a38ull},
      {"23x41 one-step 22 Mono Slider", 0x6e8bccfdcd129691ull},
      {"23x41 one-step 23 Mosaic", 0x00ced685c379eed4ull},
      {"23x41 one-step 24 Pivot from Bottom Left", 0x1f2b0b41a0c60e36ull},
      {"23x41 one-step 25 Pivot from Bottom Right", 0x26b6c6cebae0b80aull},
      {"23x41 one-step 26 Pivot from Top Left", 0xf6c25660c686962dull},
      {"23x41 one-step 27 Pivot from Top Right", 0x5230b197001a1442ull},
      {"23x41 one-step 28 Pull", 0xea9b87e48a64ea57ull},
      {"23x41 one-step 29 Quarters Slide to Middle", 0x2e072193947c1d78ull},
      {"23x41 one-step 3 Circles", 0x5e40a219b2286d37ull},
      {"23x41 one-step 30 Random Bars", 0xc0ac598658336614ull},
      {"23x41 one-step 31 Random Squares", 0x04e6421447727ee0ull},
      {"23x41 one-step 32 Reveal V from Bottom", 0xe7d4cdaf04f6b147ull},
      {"23x41 one-step 33 Reveal V from Left", 0x8bc40db744722a2full},
      {"23x41 one-step 34 Reveal V from Right", 0x65ae439043f9c810ull},
      {"23x41 one-step 35 Reveal V from Top", 0x0cce90a6c2604df2ull},
      {"23x41 one-step 36 RGB", 0x4778c2234fe314a2ull},
      {"23x41 one-step 37 Roll", 0xe848d571f5bbb670ull},
      {"23x41 one-step 38 Rotate Rectangle", 0x0258fc5560f27091ull},
      {"23x41 one-step 39 Scroll", 0xdcc5f4182d4c4e94ull},
      {"23x41 one-step 4 Crush", 0x77c8c9667e47b615ull},
      {"23x41 one-step 40 Shred from the Bottom", 0x219a616e03431e47ull},
      {"23x41 one-step 41 Shred from the Left", 0xaafe042c721fa796ull},
      {"23x41 one-step 42 Shred from the Right", 0x76c52cf76ebbf22full},
      {"23x41 one-step 43 Shred from the Top", 0x36341eb036a9dd31ull},
      {"23x41 one-step 44 Shred in Vertically", 0x24cdae50d18598bdull},
      {"23x41 one-step 45 Shred into the Middle", 0x0b83b9fe308a0f82ull},
      {"23x41 one-step 46 Shred out from the Middle", 0x612fbd0de4c807b9ull},
      {"23x41 one-step 47 Shred out Vertically", 0xd9d4cfa4235cd249ull},
      {"23x41 one-step 48 Shred to Center", 0x875b3d57b0f699eaull},
      {"23x41 one-step 49 Slide Down", 0x5b9d24499e8f8ddaull},
      {"23x41 one-step 5 Crush Reveal", 0x220b9a352c06ec4aull},
      {"23x41 one-step 50 Slide Left", 0x3914e7f7bfe378b4ull},
      {"23x41 one-step 51 Slide Right", 0x65fcd9e1678272acull},
      {"23x41 one-step 52 Slide Up", 0xd3e811bf1f764a0eull},
      {"23x41 one-step 53 Slider", 0xb5bb98fd4780104cull},
      {"23x41 one-step 54 Stretch", 0x39b909067726b0dbull},
      {"23x41 one-step 55 Stretch In", 0x4b57745334a7062eull},
      {"23x41 one-step 56 Stretch Out", 0x77c8c9667e47b615ull},
      {"23x41 one-step 57 Striped", 0xb5bb98fd4780104cull},
      {"23x41 one-step 58 Striped Opening", 0x62d6a35bbd1edf62ull},
      {"23x41 one-step 59 Swarm", 0x4583c89b562a79b1ull},
      {"23x41 one-step 6 Diamond Out", 0x339f2f716676faa4ull},
      {"23x41 one-step 60 Sweep Clockwise", 0xce39fd0a88aee416ull},
      {"23x41 one-step 61 Sweep Counter-Clockwise", 0x9db14bddaebcbfe2ull},
      {"23x41 one-step 62 Triangles", 0xfa995165febf4fd2ull},
      {"23x41 one-step 63 Unroll from the Bottom", 0x01212ee35d3c2e56ull},
      {"23x41 one-step 64 Unroll from the Top", 0xa501a4f2cbbe3babull},
      {"23x41 one-step 65 Zoom", 0xc68405df1e23501cull},
      {"23x41 one-step 66 Zoom In", 0xa15d2bac77c01c53ull},
      {"23x41 one-step 67 Zoom Out", 0x60d27299539ece0full},
      {"23x41 one-step 68 Puzzle 1 reversed", 0xb4d21de8f86b8ff0ull},
      {"23x41 one-step 68 Puzzle 1", 0x25c9fae8963263e4ull},
      {"23x41 one-step 69 Puzzle 2 reversed", 0xb26a429b97317207ull},
      {"23x41 one-step 69 Puzzle 2", 0x0ccfc461fe3f84efull},
      {"23x41 one-step 7 Diamonds", 0xce10e1335e9be9b8ull},
      {"23x41 one-step 70 Block 1 reversed", 0x7c761f71ac36c213ull},
      {"23x41 one-step 70 Block 1", 0x8b8ac6c205590583ull},
      {"23x41 one-step 71 Block 2 reversed", 0x91b431d0217d9c5eull},
      {"23x41 one-step 71 Block 2", 0x52c0238b405cdf62ull},
      {"23x41 one-step 72 Blur reversed", 0x526b77771fc55b5full},
      {"23x41 one-step 72 Blur", 0x526b77771fc55b5full},
      {"23x41 one-step 73 Diagonal from Top Left reversed", 0x40c4b317b6ea4764ull},
      {"23x41 one-step 73 Diagonal from Top Left", 0x361116141201ced4ull},
      {"23x41 one-step 74 Diagonal from Top Right reversed", 0x5c46f1ebe40615e4ull},
      {"23x41 one-step 74 Diagonal from Top Right", 0x73888cea62005504ull},
      {"23x41 one-step 75 Diagonal from Bottom Left reversed", 0xe603d4f7d910986bull},
      {"23x41 one-step 75 Diagonal from Bottom Left", 0x03c1e5a06831d27bull},
      {"23x41 one-step 76 Diagonal from Bottom Right reversed", 0x7bf1035041d43fa3ull},
      {"23x41 one-step 76 Diagonal from Bottom Right", 0xadad5bb0b7833743ull},
      {"23x41 one-step 77 Diagonal Squeeze 1 reversed", 0xe2251a3addea9d56ull},
      {"23x41 one-step 77 Diagonal Squeeze 1", 0xfba40093a1b95596ull},
      {"23x41 one-step 78 Diagonal Squeeze 2 reversed", 0xda7a11cb391dcf79ull},
      {"23x41 one-step 78 Diagonal Squeeze 2", 0x5ccb7955f3c073a9ull},
      {"23x41 one-step 79 Slide Up and Right reversed", 0xa7ba74b4e815f9d3ull},
      {"23x41 one-step 79 Slide Up and Right", 0x8af56dc44e63108aull},
      {"23x41 one-step 8 Dissolve", 0x0ce182f06f94c532ull},
      {"23x41 one-step 80 Slide Up and Left reversed", 0x5d863f0fcc19419aull},
      {"23x41 one-step 80 Slide Up and Left", 0x8649ed67a413a367ull},
      {"23x41 one-step 81 Slide Down and Right reversed", 0xcae168c514306c9bull},
      {"23x41 one-step 81 Slide Down and Right", 0x14bfa5679ee5699aull},
      {"23x41 one-step 82 Slide Down and Left reversed", 0xac2a0f007fe0fda2ull},
      {"23x41 one-step 82 Slide Down and Left", 0x3fe35a58ce50fe97ull},
      {"23x41 one-step 83 Circle In Left reversed", 0x09f66bacb122d006ull},
      {"23x41 one-step 83 Circle In Left", 0x6ce6254b6e2faec0ull},
      {"23x41 one-step 84 Circle In Right reversed", 0x42d09a3cfd97c2e8ull},
      {"23x41 one-step 84 Circle In Right", 0x518a73b8a2232365ull},
      {"23x41 one-step 85 Circle In Up reversed", 0x7ea7c6dba0ec334full},
      {"23x41 one-step 85 Circle In Up", 0x69c62970f5bbcef7ull},
      {"23x41 one-step 86 Circle In Down reversed", 0x38c01369d880f444ull},
      {"23x41 one-step 86 Circle In Down", 0xef1acb18a09b58aeull},
      {"23x41 one-step 87 Circle In Up and Left reversed", 0x0f25360ccbb0ca33ull},
      {"23x41 one-step 87 Circle In Up and Left", 0xa51ffab381d3bc80ull},
      {"23x41 one-step 88 Circle In Up and Right reversed", 0x9f9f772b0766fda7ull},
      {"23x41 one-step 88 Circle In Up and Right", 0x9ae85984c9b14bf7ull},
      {"23x41 one-step 89 Circle In Down and Left reversed", 0x634ccc5cc882e0ecull},
      {"23x41 one-step 89 Circle In Down and Left", 0x58394f0dbaf8ccc1ull},
      {"23x41 one-step 9 Ellipse In", 0x28941dc2c2edf61bull},
      {"23x41 one-step 90 Circle In Down and Right reversed", 0xae9cb7af19d17d4eull},
      {"23x41 one-step 90 Circle In Down and Right", 0x58134441181d79dcull},
      {"23x41 one-step 91 Square Interlace reversed", 0xdf26fd63e5f0bcb7ull},
      {"23x41 one-step 91 Square Interlace", 0x3cd1a6d05ae1018full},
      {"23x41 slide show Alpha Blend", 0x4959cf5b11dd5ea4ull},
      {"23x41 slide show Blinds - Diagonal 1", 0xc16dd0f7a409d370ull},
      {"23x41 slide show Blinds - Diagonal 2", 0xfa6bec6134f3b2a4ull},
      {"23x41 slide show Blinds - Horizontal", 0xdf54e0655739f9e5ull},
      {"23x41 slide show Blinds - Vertical", 0x77299c5bda530cf2ull},
      {"23x41 slide show Blocks 1", 0xc25e55779cf98fe5ull},
      {"23x41 slide show Blocks 2", 0x6e72166364ad1e7eull},
      {"23x41 slide show Blocks 3", 0x1453b326f144ba82ull},
      {"23x41 slide show Blocks 4", 0x9c001ac5a841ea90ull},
      {"23x41 slide show Circle In Center", 0x9ba1d160fdb88c89ull},
      {"23x41 slide show Circle In Down and Left", 0x70c2b44bb9bffeceull},
      {"23x41 slide show Circle In Down and Right", 0x5de20251975b4e7cull},
      {"23x41 slide show Circle In Down", 0xc1acf9c6b664bd66ull},
      {"23x41 slide show Circle In Left", 0x750746c9db37a501ull},
      {"23x41 slide show Circle In Right", 0xc2289b3675f0d4d4ull},
      {"23x41 slide show Circle In Up and Left", 0x175b534435f8750eull},
      {"23x41 slide show Circle In Up and Right", 0x8df8f5108671ff0bull},
      {"23x41 slide show Circle In Up", 0x8801693702f5f46eull},
      {"23x41 slide show Diagonal From Lower Left", 0xc37905c7dbdd4f28ull},
      {"23x41 slide show Diagonal From Lower Right", 0x2c91e26b1cf5aabfull},
      {"23x41 slide show Diagonal From Upper Left", 0xca2dde37f107c96full},
      {"23x41 slide show Diagonal From Upper Right", 0x7b20a78fd574dcb7ull},
      {"23x41 slide show Diagonal Squeeze 1", 0x4f5dd457f6813d08ull},
      {"23x41 slide show Diagonal Squeeze 2", 0x191b48a9a897d50cull},
      {"23x41 slide show Interlaced - Horizontal 1", 0x741c839de63bd960ull},
      {"23x41 slide show Interlaced - Horizontal 2", 0x308985f036295bc5ull},
      {"23x41 slide show Interlaced - Square", 0xbb0b2326be74d03full},
      {"23x41 slide show Interlaced - Vertical 1", 0xedc221e450b90dfeull},
      {"23x41 slide show Interlaced - Vertical 2", 0xf92790a3db39631aull},
      {"23x41 slide show No Animation", 0xc4f4c3a58f19d11bull},
      {"23x41 slide show Push Down", 0x25f9dce9518d3555ull},
      {"23x41 slide show Push Left", 0x708faaaa3ee7bc3eull},
      {"23x41 slide show Push Right", 0xf7a9f78f32a96f52ull},
      {"23x41 slide show Push Up", 0x4f5f78fa8b6df55dull},
      {"23x41 slide show Puzzle 1", 0x9f962322f5078ad0ull},
      {"23x41 slide show Puzzle 2", 0x460d7167a614ea3full},
      {"23x41 slide show Puzzle 3", 0x7bd7efd4290259f3ull},
      {"23x41 slide show Puzzle 4", 0x595f5705f7682aa4ull},
      {"23x41 slide show Scroll Down", 0x25f9dce9518d3555ull},
      {"23x41 slide show Scroll Left", 0x708faaaa3ee7bc3eull},
      {"23x41 slide show Scroll Right", 0xf7a9f78f32a96f52ull},
      {"23x41 slide show Scroll Up", 0x4f5f78fa8b6df55dull},
      {"23x41 slide show Slide Down", 0x3d04e8a4469dbb7dull},
      {"23x41 slide show Slide Left", 0x3f167d6048d72e3aull},
      {"23x41 slide show Slide Right", 0xb49711b6a2089d16ull},
      {"23x41 slide show Slide Up", 0x293b50929c9594f1ull},
      {"23x41 slide show Swarm Down", 0x459a55cf3261cddbull},
      {"23x41 slide show Swarm Left", 0x9537ff49305e3e38ull},
      {"23x41 slide show Swarm Right", 0x7f78c6257c1c8afcull},
      {"23x41 slide show Swarm Up", 0x5133098673105b9eull},
      {"23x41 slide show Zoom In", 0xf8ae2b7481dbccadull},
      {"23x41 slide show Zoom Out", 0x836f3a79e3aa18d8ull},
      {"61x23 one-step 0 Blinds", 0x38e908dd1fbeb571ull},
      {"61x23 one-step 1 Bow Tie", 0xe374cef289655871ull},
      {"61x23 one-step 10 Ellipse Out", 0xda11db77fdf9dce2ull},
      {"61x23 one-step 11 Expand from the Bottom", 0x2d62320928a4ab39ull},
      {"61x23 one-step 12 Expand from the Bottom Left", 0x541b32932e55138eull},
      {"61x23 one-step 13 Expand from the Bottom Right", 0xd66314736f97651eull},
      {"61x23 one-step 14 Expand from the Top", 0x09214585667827a5ull},
      {"61x23 one-step 15 Expand from the Top Left", 0x99addb3faaf467bdull},
      {"61x23 one-step 16 Expand from the Top Right", 0x2da6a4512ee0b55dull},
      {"61x23 one-step 17 Eye Open", 0x1f483abfa9025f8eull},
      {"61x23 one-step 18 Fade", 0xacc0e6404d103927ull},
      {"61x23 one-step 19 Glide", 0x8c821e351a7a1124ull},
      {"61x23 one-step 2 Checkerboard", 0xb36942e29c65a16bull},
      {"61x23 one-step 20 Horizontal Blinds", 0x636f2f8b684b2287ull},
      {"61x23 one-step 21 Mono Reveal", 0xb29152c60aba77e8ull},
      {"61x23 one-step 22 Mono Slider", 0x7103106c6bbc1fc1ull},
      {"61x23 one-step 23 Mosaic", 0xee4c3e7252473d7eull},
      {"61x23 one-step 24 Pivot from Bottom Left", 0xf44b871189532691ull},
      {"61x23 one-step 25 Pivot from Bottom Right", 0x4c542bf4ea6058f5ull},
      {"61x23 one-step 26 Pivot from Top Left", 0x5b52bcf6473ac5efull},
      {"61x23 one-step 27 Pivot from Top Right", 0x79ec34d8ae4d814aull},
      {"61x23 one-step 28 Pull", 0xd7b5dff6024f87e9ull},
      {"61x23 one-step 29 Quarters Slide to Middle", 0x5bd2e7d512cc7a5bull},
      {"61x23 one-step 3 Circles", 0xa0551360a6e6e5a0ull},
      {"61x23 one-step 30 Random Bars", 0xef7dde3679478a4eull},
      {"61x23 one-step 31 Random Squares", 0x3075ff784388e159ull},
      {"61x23 one-step 32 Reveal V from Bottom", 0x53ec227db430397eull},
      {"61x23 one-step 33 Reveal V from Left", 0x23031c75e77c5adbull},
      {"61x23 one-step 34 Reveal V from Right", 0xdf34c39d03209228ull},
      {"61x23 one-step 35 Reveal V from Top", 0xc908e557a807edd4ull},
      {"61x23 one-step 36 RGB", 0xc0d04d29ef3bbd4aull},
      {"61x23 one-step 37 Roll", 0x9df83c2e9ab3cd7bull},
      {"61x23 one-step 38 Rotate Rectangle", 0x4cdbbcdf9785a6f5ull},
      {"61x23 one-step 39 Scroll", 0xde61e8b0fd2431f4ull},
      {"61x23 one-step 4 Crush", 0xb6e5f1ecf4414e43ull},
      {"61x23 one-step 40 Shred from the Bottom", 0x6bf85397e07bebf5ull},
      {"61x23 one-step 41 Shred from the Left", 0xed234cc24f0d7770ull},
      {"61x23 one-step 42 Shred from the Right", 0x303da5b906153407ull},
      {"61x23 one-step 43 Shred from the Top", 0x878903abe328a768ull},
      {"61x23 one-step 44 Shred in Vertically", 0xa93feec81b640327ull},
      {"61x23 one-step 45 Shred into the Middle", 0x83e431cc33d3e7deull},
      {"61x23 one-step 46 Shred out from the Middle", 0x836d6aca5fbd2590ull},
      {"61x23 one-step 47 Shred out Vertically", 0x901501135e921d40ull},
      {"61x23 one-step 48 Shred to Center", 0x28939d2c5f14b30dull},
      {"61x23 one-step 49 Slide Down", 0x504748c57a2f7ab6ull},
      {"61x23 one-step 5 Crush Reveal", 0x7e91b62449237acaull},
      {"61x23 one-step 50 Slide Left", 0xf35ee60e1208832cull},
      {"61x23 one-step 51 Slide Right", 0x8c821e351a7a1124ull},
      {"61x23 one-step 52 Slide Up", 0x8311fff23bee42eeull},
      {"61x23 one-step 53 Slider", 0xb11528e9003938d0ull},
      {"61x23 one-step 54 Stretch", 0xdbb4d929a1654c31ull},
      {"61x23 one-step 55 Stretch In", 0xbaa5aa9e4ac7cbd6ull},
      {"61x23 one-step 56 Stretch Out", 0xb6e5f1ecf4414e43ull},
      {"61x23 one-step 57 Striped", 0xb11528e9003938d0ull},
      {"61x23 one-step 58 Striped Opening", 0xc9aa75f437f6a476ull},
      {"61x23 one-step 59 Swarm", 0xeb01a5b6e8a52ca8ull},
      {"61x23 one-step 6 Diamond Out", 0x8f1469ba3fd4f62cull},
      {"61x23 one-step 60 Sweep Clockwise", 0xa422d244a0837a0aull},
      {"61x23 one-step 61 Sweep Counter-Clockwise", 0x210d2123ad593aa2ull},
      {"61x23 one-step 62 Triangles", 0x9bb7eb45c7b2ebdcull},
      {"61x23 one-step 63 Unroll from the Bottom", 0x5a18b8737b2c1f17ull},
      {"61x23 one-step 64 Unroll from the Top", 0xe24d05ac7d4e8110ull},
      {"61x23 one-step 65 Zoom", 0x0ebbf8c3aa27c361ull},
      {"61x23 one-step 66 Zoom In", 0xf49d94a03c9326edull},
      {"61x23 one-step 67 Zoom Out", 0x9cd9ba2b77c6e0a4ull},
      {"61x23 one-step 68 Puzzle 1 reversed", 0x8c2da98cd92def4dull},
      {"61x23 one-step 68 Puzzle 1", 0x2eb2e0f5fbe12dedull},
      {"61x23 one-step 69 Puzzle 2 reversed", 0xc3c7bddf7a71039cull},
      {"61x23 one-step 69 Puzzle 2", 0x9e2db7be234ea25cull},
      {"61x23 one-step 7 Diamonds", 0x69f596c491b08189ull},
      {"61x23 one-step 70 Block 1 reversed", 0x7922fdc2a9144ac4ull},
      {"61x23 one-step 70 Block 1", 0xb0a7d28d4649ca14ull},
      {"61x23 one-step 71 Block 2 reversed", 0xebf08f0b5d88c47full},
      {"61x23 one-step 71 Block 2", 0x2bc18ded692f02c7ull},
      {"61x23 one-step 72 Blur reversed", 0xf9137e3840eee928ull},
      {"61x23 one-step 72 Blur", 0xf9137e3840eee928ull},
      {"61x23 one-step 73 Diagonal from Top Left reversed", 0xc03b6d79e98cf0c7ull},
      {"61x23 one-step 73 Diagonal from Top Left", 0x14987d1772ba7d8dull},
      {"61x23 one-step 74 Diagonal from Top Right reversed", 0xbb1b8551488651caull},
      {"61x23 one-step 74 Diagonal from Top Right", 0xc2d0e66fda8060d0ull},
      {"61x23 one-step 75 Diagonal from Bottom Left reversed", 0x840f06d24096e1e0ull},
      {"61x23 one-step 75 Diagonal from Bottom Left", 0x05437554a85f527aull},
      {"61x23 one-step 76 Diagonal from Bottom Right reversed", 0x7ad00982d2ff1a1dull},
      {"61x23 one-step 76 Diagonal from Bottom Right", 0x2f766bdc3ea12277ull},
      {"61x23 one-step 77 Diagonal Squeeze 1 reversed", 0xcfcf081c5f79d105ull},
      {"61x23 one-step 77 Diagonal Squeeze 1", 0x96aa2dfa4558697full},
      {"61x23 one-step 78 Diagonal Squeeze 2 reversed", 0xb8ce1ad5524558b2ull},
      {"61x23 one-step 78 Diagonal Squeeze 2", 0x06796b8cdfde0e18ull},
      {"61x23 one-step 79 Slide Up and Right reversed", 0xd5235493c40f02acull},
      {"61x23 one-step 79 Slide Up and Right", 0xda55855d164154a8ull},
      {"61x23 one-step 8 Dissolve", 0x9db9fea561d8f0abull},
      {"61x23 one-step 80 Slide Up and Left reversed", 0x51a6d660105d2034ull},
      {"61x23 one-step 80 Slide Up and Left", 0x6f7f4bcd15060150ull},
      {"61x23 one-step 81 Slide Down and Right reversed", 0xd2b3a7ae478c4500ull},
      {"61x23 one-step 81 Slide Down and Right", 0xd79dd2093bd0e14cull},
      {"61x23 one-step 82 Slide Down and Left reversed", 0x10233dadd1b33dd0ull},
      {"61x23 one-step 82 Slide Down and Left", 0xc53c805eb665e4a8ull},
      {"61x23 one-step 83 Circle In Left reversed", 0xa05c2602a82fd8f0ull},
      {"61x23 one-step 83 Circle In Left", 0xa2fc87a9454783ddull},
      {"61x23 one-step 84 Circle In Right reversed", 0xf5a07337e01dce6dull},
      {"61x23 one-step 84 Circle In Right", 0xb4f23ac6ed9e2fe2ull},
      {"61x23 one-step 85 Circle In Up reversed", 0x98e80087aa9a20fbull},
      {"61x23 one-step 85 Circle In Up", 0x6e848b2bad6ac0d0ull},
      {"61x23 one-step 86 Circle In Down reversed", 0x46f8fcd3941f4807ull},
      {"61x23 one-step 86 Circle In Down", 0xbb6971590807ea72ull},
      {"61x23 one-step 87 Circle In Up and Left reversed", 0xb9ff4aeca3de62b2ull},
      {"61x23 one-step 87 Circle In Up and Left", 0x734604570f563594ull},
      {"61x23 one-step 88 Circle In Up and Right reversed", 0xd8a0eaa7e143f08dull},
      {"61x23 one-step 88 Circle In Up and Right", 0xe04a5c752fad1104ull},
      {"61x23 one-step 89 Circle In Down and Left reversed", 0x72da910a60d3e2c2ull},
      {"61x23 one-step 89 Circle In Down and Left", 0xa3ba2f6e314781d5ull},
      {"61x23 one-step 9 Ellipse In", 0x8532d3cc8ede2e90ull},
      {"61x23 one-step 90 Circle In Down and Right reversed", 0xca33edea88adb8e4ull},
      {"61x23 one-step 90 Circle In Down and Right", 0xddcc86c906116426ull},
      {"61x23 one-step 91 Square Interlace reversed", 0xe616b9083f2a2fdfull},
      {"61x23 one-step 91 Square Interlace", 0xe5695ef7fad3bc7dull},
      {"61x23 slide show Alpha Blend", 0xb7d543127a1eab6aull},
      {"61x23 slide show Blinds - Diagonal 1", 0x2061d8ff7fdde9f8ull},
      {"61x23 slide show Blinds - Diagonal 2", 0x045b20c05693398cull},
      {"61x23 slide show Blinds - Horizontal", 0xddd4c2d172eb8342ull},
      {"61x23 slide show Blinds - Vertical", 0x23b22bde7781aa19ull},
      {"61x23 slide show Blocks 1", 0x59ba096ab8b358f3ull},
      {"61x23 slide show Blocks 2", 0x526a3fee585be985ull},
      {"61x23 slide show Blocks 3", 0xde24605990c87765ull},
      {"61x23 slide show Blocks 4", 0xff93746ecd63ee3aull},
      {"61x23 slide show Circle In Center", 0x89cd833c6a368917ull},
      {"61x23 slide show Circle In Down and Left", 0xa7dff7c6113f86a4ull},
      {"61x23 slide show Circle In Down and Right", 0xe552820b4cf37a4full},
      {"61x23 slide show Circle In Down", 0xe39658914e07f700ull},
      {"61x23 slide show Circle In Left", 0x2cfad7316a27b9c2ull},
      {"61x23 slide show Circle In Right", 0xb18ed3a8d355745eull},
      {"61x23 slide show Circle In Up and Left", 0x117c19904ec111d3ull},
      {"61x23 slide show Circle In Up and Right", 0xbf79e00f385e847eull},
      {"61x23 slide show Circle In Up", 0x98fa87c3641fa663ull},
      {"61x23 slide show Diagonal From Lower Left", 0xb3ff71276942c6dcull},
      {"61x23 slide show Diagonal From Lower Right", 0x1965a6fdfd0c9774ull},
      {"61x23 slide show Diagonal From Upper Left", 0xa6c6a3896ff2f77cull},
      {"61x23 slide show Diagonal From Upper Right", 0x666951e1d85fbc97ull},
      {"61x23 slide show Diagonal Squeeze 1", 0x9501a46c06162031ull},
      {"61x23 slide show Diagonal Squeeze 2", 0x289f421212e283feull},
      {"61x23 slide show Interlaced - Horizontal 1", 0x7302a1b7d9444be9ull},
      {"61x23 slide show Interlaced - Horizontal 2", 0xc5ead2fc89022be5ull},
      {"61x23 slide show Interlaced - Square", 0xcb5c330fcebc68e4ull},
      {"61x23 slide show Interlaced - Vertical 1", 0xb367d649c1a9c8baull},
      {"61x23 slide show Interlaced - Vertical 2", 0xc645803110341f63ull},
      {"61x23 slide show No Animation", 0x4c73132b49d89d24ull},
      {"61x23 slide show Push Down", 0xb05f01d653341619ull},
      {"61x23 slide show Push Left", 0x71d42c92edf15efeull},
      {"61x23 slide show Push Right", 0x79d8b885f5a735e6ull},
      {"61x23 slide show Push Up", 0xa3e788e4a3cd80c1ull},
      {"61x23 slide show Puzzle 1", 0x67b03fef8862f114ull},
      {"61x23 slide show Puzzle 2", 0x2c29c6d793d4b431ull},
      {"61x23 slide show Puzzle 3", 0xb8a28cae4f160ac5ull},
      {"61x23 slide show Puzzle 4", 0x1a1035cf62ab7c79ull},
      {"61x23 slide show Scroll Down", 0xb05f01d653341619ull},
      {"61x23 slide show Scroll Left", 0x71d42c92edf15efeull},
      {"61x23 slide show Scroll Right", 0x79d8b885f5a735e6ull},
      {"61x23 slide show Scroll Up", 0xa3e788e4a3cd80c1ull},
      {"61x23 slide show Slide Down", 0x560435bc722efc59ull},
      {"61x23 slide show Slide Left", 0xd932f1e0351a133eull},
      {"61x23 slide show Slide Right", 0xe46f524a5a95ffe2ull},
      {"61x23 slide show Slide Up", 0xaa8ef102bcb38a85ull},
      {"61x23 slide show Swarm Down", 0xac8a0c01a001eae7ull},
      {"61x23 slide show Swarm Left", 0xac1215e63c97d813ull},
      {"61x23 slide show Swarm Right", 0x0c095e846bcf3d52ull},
      {"61x23 slide show Swarm Up", 0x382378451c1dc483ull},
      {"61x23 slide show Zoom In", 0xd885f98e1ab685cfull},
      {"61x23 slide show Zoom Out", 0x43df9e86af96a8b3ull},
      {"played 0 reversed", 0xa69756db756957c7ull},
      {"played 0", 0xd5d9af9c39fb0b8bull},
      {"played 1 reversed", 0x04dc6700a4c66ad1ull},
      {"played 1", 0x63dedc90a42da9d6ull},
      {"played 10 reversed", 0x8144a9983ae128b5ull},
      {"played 10", 0x8e4ed181649aa044ull},
      {"played 11 reversed", 0xc21d991cd4929f07ull},
      {"played 11", 0x926d18384d7a78fcull},
      {"played 12 reversed", 0x23bc6b69f4fc8ea1ull},
      {"played 12", 0xb3dd80ef7f0f7526ull},
      {"played 13 reversed", 0x670468e5d6d817d3ull},
      {"played 13", 0x949566f095d8417aull},
      {"played 14 reversed", 0xefff64751b903db5ull},
      {"played 14", 0x962d8a13d560626cull},
      {"played 15 reversed", 0x7d01d69f3432013cull},
      {"played 15", 0x42a58b7895983c12ull},
      {"played 16 reversed", 0xa9b12bf3d729f2ecull},
      {"played 16", 0x4e6f9a9903c93a06ull},
      {"played 17 reversed", 0x9adda3da9ea6f746ull},
      {"played 17", 0xa3307346884d83b0ull},
      {"played 18 reversed", 0x7aa433930701856full},
      {"played 18", 0xc0ef1d16f4697401ull},
      {"played 19 reversed", 0x0140a6b636572955ull},
      {"played 19", 0x2c14add567cae173ull},
      {"played 2 reversed", 0x7d1bc8689dd31414ull},
      {"played 2", 0x813f99dc8d712c08ull},
      {"played 20 reversed", 0xa14e82303dcfc47full},
      {"played 20", 0x2bb8929098f281ddull},
      {"played 21 reversed", 0x461e9f1d4e7b5d0dull},
      {"played 21", 0xa7de3cc90ade251full},
      {"played 22 reversed", 0x0aaf740b969e16f9ull},
      {"played 22", 0xa5a9a347d4871009ull},
      {"played 23 reversed", 0x5779211eefb28ef5ull},
      {"played 23", 0xacebe773e01090cfull},
      {"played 24 reversed", 0xa9db4cd902d4bfe5ull},
      {"played 24", 0x2f2439f9d2d4b0ffull},
      {"played 25 reversed", 0xbf726bd87e46e0e8ull},
      {"played 25", 0xa76d5e252ef13e21ull},
      {"played 26 reversed", 0x345fe361c4369a9aull},
      {"played 26", 0x2b44c3fd75beedf3ull},
      {"played 27 reversed", 0x0afc7f944762d257ull},
      {"played 27", 0x1154f365ec22a01bull},
      {"played 28 reversed", 0x14b5440cf215f06aull},
      {"played 28", 0xb3a9c0f7133d36dbull},
      {"played 29 reversed", 0xbeedb3dfa7065463ull},
      {"played 29", 0x9e4bb1f1237d687aull},
      {"played 3 reversed", 0x79ce6e097991d43cull},
      {"played 3", 0x2665c70027c99397ull},
      {"played 30 reversed", 0xa5d7358fdfb6b2b8ull},
      {"played 30", 0x602b67f209ad13bdull},
      {"played 31 reversed", 0xc0123dd1b6788009ull},
      {"played 31", 0x9ec2a9d4f11d7fabull},
      {"played 32 reversed", 0x07fff6a3ae3a4c60ull},
      {"played 32", 0xb7a5ab7ef10e4eacull},
      {"played 33 reversed", 0xf660e2d3dd16b0d6ull},
      {"played 33", 0x6b2ff491e8449258ull},
      {"played 34 reversed", 0x181b967c1711abe0ull},
      {"played 34", 0x4c529820c56c26ebull},
      {"played 35 reversed", 0xd35a86410a07ab00ull},
      {"played 35", 0x39b8e491292ec2feull},
      {"played 36 reversed", 0x95c9fee253b0bcc2ull},
      {"played 36", 0x31086c3de688105bull},
      {"played 37 reversed", 0x1233847175d66af1ull},
      {"played 37", 0x7e1d919c5b3a6500ull},
      {"played 38 reversed", 0xea42218808868edbull},
      {"played 38", 0x451f28072cc1f8b5ull},
      {"played 39 reversed", 0x649b972f6c7664f1ull},
      {"played 39", 0x94b6a656b15a221bull},
      {"played 4 reversed", 0xd252e11cc8bb95d3ull},
      {"played 4", 0x116352697946e874ull},
      {"played 40 reversed", 0x2a82779cd4c9e7cfull},
      {"played 40", 0x3ef123e46a708369ull},
      {"played 41 reversed", 0x95b2b123d5071afdull},
      {"played 41", 0x40798a47833760bdull},
      {"played 42 reversed", 0xaeeb3076e5b91fcbull},
      {"played 42", 0xe46454bb16d4b0f6ull},
      {"played 43 reversed", 0x3de02829e2b54ae5ull},
      {"played 43", 0xf5ce462c6a61ce07ull},
      {"played 44 reversed", 0x69ec8523743dcdbeull},
      {"played 44", 0x27851f889a294132ull},
      {"played 45 reversed", 0x24a9c03a70eef03dull},
      {"played 45", 0x5d792f1cb6482b4eull},
      {"played 46 reversed", 0x6cb7ae9d2f2333b6ull},
      {"played 46", 0xb7fe387415983ea4ull},
      {"played 47 reversed", 0xf39664bdceb4fecbull},
      {"played 47", 0x7ca65f0dfa14e007ull},
      {"played 48 reversed", 0x8d8ce51dccfd6313ull},
      {"played 48", 0x39a02e00f1b1d906ull},
      {"played 49 reversed", 0xf49ab91e5863dd36ull},
      {"played 49", 0x5b04881d83c6ff65ull},
      {"played 5 reversed", 0x0f2b32f53813aa17ull},
      {"played 5", 0xd3a3c8a0688ca86cull},
      {"played 50 reversed", 0x78f535fab96a185eull},
      {"played 50", 0x94b6a656b15a221bull},
      {"played 51 reversed", 0x0140a6b636572955ull},
      {"played 51", 0x2c14add567cae173ull},
      {"played 52 reversed", 0x9174e49e57a5cc5eull},
      {"played 52", 0xdaa930327b01b057ull},
      {"played 53 reversed", 0xfca5ca25b653b40cull},
      {"played 53", 0x823a64544c86a97eull},
      {"played 54 reversed", 0x678fa70a129b7ae1ull},
      {"played 54", 0x1d5fa728b894402full},
      {"played 55 reversed", 0xabfe0d0dcd028590ull},
      {"played 55", 0x06be18013e4d7a01ull},
      {"played 56 reversed", 0xd252e11cc8bb95d3ull},
      {"played 56", 0x116352697946e874ull},
      {"played 57 reversed", 0xfca5ca25b653b40cull},
      {"played 57", 0x823a64544c86a97eull},
      {"played 58 reversed", 0xdd315a29865fcd24ull},
      {"played 58", 0x7b5a8a31f9ced47cull},
      {"played 59 reversed", 0xac1a23e409afd4f8ull},
      {"played 59", 0xff62a1d5471b20dcull},
      {"played 6 reversed", 0x90435ced9aadef53ull},
      {"played 6", 0x0a8805d3adb15e97ull},
      {"played 60 reversed", 0xc430e34f85ae9149ull},
      {"played 60", 0x085e795f14f60ec5ull},
      {"played 61 reversed", 0xda18964b1af82d97ull},
      {"played 61", 0xccd483f85777e026ull},
      {"played 62 reversed", 0xfaee2d84b86db305ull},
      {"played 62", 0x1db074e16aa321eaull},
      {"played 63 reversed", 0x6059d6272a53e0d3ull},
      {"played 63", 0xb249076a1d5efddfull},
      {"played 64 reversed", 0x7305d9126ef4c5d9ull},
      {"played 64", 0xd6a975190c3f45aaull},
      {"played 65 reversed", 0x045cbd9fe4bf8fdeull},
      {"played 65", 0x32ff33c56d9ac303ull},
      {"played 66 reversed", 0x063bdb19e7ff6df8ull},
      {"played 66", 0xcfd477034da5e176ull},
      {"played 67 reversed", 0xb608745fb570dc19ull},
      {"played 67", 0xe734aa78bdc8eeb6ull},
      {"played 7 reversed", 0xa10ca3e8e700006dull},
      {"played 7", 0x73c17eb83a3d627eull},
      {"played 8 reversed", 0xb132cdc3c7893856ull},
      {"played 8", 0xb2bb96df8205de7full},
      {"played 9 reversed", 0x0dfdb21cdf720590ull},
      {"played 9", 0xdf69d5b119f9119eull},
  };
  // Hands out the one shared map by const reference, so calling this for every case copies nothing
  // and no test can alter the numbers for another.
  return sums;
}
}  // namespace
