// The one-step types and the slide show's transition names, each mapped to what it draws.
// The comments keep the players' own style numbers and names the meanings were made from.
#include "animation/transitions/transition_table.h"

#include <utility>
#include <vector>

#include "animation/transitions/transition_frame.h"

namespace {
using K = TTransitionKind;
using D = TDirection;
using A = TAxis;
using S = TCellShape;

TTransitionParams P(K kind, D direction = D::None, A axis = A::Both) {
  TTransitionParams p;
  p.kind = kind;
  p.direction = direction;
  p.axis = axis;
  return p;
}
TTransitionParams Shaped(S shape) {
  TTransitionParams p = P(K::ShapedShred);
  p.shape = shape;
  return p;
}

struct TStyleRow {
  const char* name;
  TTransitionParams params;
};

const std::vector<TStyleRow>& StyleRows() {
  static const std::vector<TStyleRow> rows = {
      {"Blinds", P(K::Blinds, D::Right)},                       // 137: "Blind vertically"
      {"Bow Tie", P(K::BowTie, D::None, A::Horizontal)},        // 158: "Bow Tie Horizontal"
      {"Checkerboard", Shaped(S::Checker)},                     // 143: "Rectangular shred"
      {"Circles", Shaped(S::Circle)},                           // 153: "Circular shred"
      {"Crush", P(K::Expand, D::Out, A::Vertical)},             // 10: "Expand out from middle"
      {"Crush Reveal", P(K::RevealRect, D::Out, A::Vertical)},  // 11: "Reveal out from middle"
      {"Diamond Out", P(K::RevealDiamond, D::Out)},     // 165: "Reveal diamond out from centre"
      {"Diamonds", Shaped(S::Diamond)},                 // 164: "Diamond shred"
      {"Dissolve", P(K::Dissolve)},                     // 169: "Dissolve"
      {"Ellipse In", P(K::RevealEllipse, D::In)},       // 85: "Elliptic reveal in to centre"
      {"Ellipse Out", P(K::RevealEllipse, D::Out)},     // 84: "Elliptic reveal out from centre"
      {"Expand from the Bottom", P(K::Expand, D::Up)},  // 33: "Expand from bottom"
      {"Expand from the Bottom Left", P(K::Expand, D::UpRight)},  // 38: "Expand from bottom left"
      {"Expand from the Bottom Right", P(K::Expand, D::UpLeft)},  // 35: "Expand from bottom right"
      {"Expand from the Top", P(K::Expand, D::Down)},             // 34: "Expand in from top"
      {"Expand from the Top Left", P(K::Expand, D::DownRight)},   // 37: "Expand from top left"
      {"Expand from the Top Right", P(K::Expand, D::DownLeft)},   // 36: "Expand from top right"
      {"Eye Open", P(K::RevealRect, D::Out)},                     // 53: "Reveal out from centre"
      {"Fade", P(K::Fade)},                                       // 119: "Fade"
      {"Glide", P(K::Slide, D::Left)},                            // 3: "Slide in from right"
      {"Horizontal Blinds", P(K::Blinds, D::Down)},               // 138: "Blind horizontally"
      {"Mono Reveal", P(K::Wipe, D::Left)},                       // 6: "Reveal from right"
      {"Mono Slider", P(K::BarsSequential, D::Right)},            // 63: "Bars right then left"
      {"Mosaic", P(K::Pixelate)},                                 // 168: "Pixelate"
      {"Pivot from Bottom Left", P(K::Pivot, D::UpRight)},        // 121: "Pivot from bottom left"
      {"Pivot from Bottom Right", P(K::Pivot, D::UpLeft)},        // 123: "Pivot from bottom right"
      {"Pivot from Top Left", P(K::Pivot, D::DownRight)},         // 120: "Pivot from top left"
      {"Pivot from Top Right", P(K::Pivot, D::DownLeft)},         // 122: "Pivot from top right"
      {"Pull", P(K::Expand, D::Right)},                           // 8: "Expand in from left"
      {"Quarters Slide to Middle", P(K::Quarters)},     // 57: "Quarters Slide in to middle"
      {"Random Bars", P(K::RandomBars)},                // 171: "Random Bars Vertical"
      {"Random Squares", P(K::RandomSquares)},          // 128: "Random squares appear"
      {"Reveal V from Bottom", P(K::RevealV, D::Up)},   // 157: "Reveal V from bottom"
      {"Reveal V from Left", P(K::RevealV, D::Right)},  // 154: "Reveal V from left"
      {"Reveal V from Right", P(K::RevealV, D::Left)},  // 155: "Reveal V from right"
      {"Reveal V from Top", P(K::RevealV, D::Down)},    // 156: "Reveal V from top"
      {"RGB", P(K::ChannelMix)},                        // 172: "Channel Mix"
      {"Roll", P(K::Roll, D::Left)},                    // 15: "Unroll from right"
      {"Rotate Rectangle", P(K::RotateRect)},           // 150: "Rotational rectangle in center"
      {"Scroll", P(K::Push, D::Right)},                 // 129: "Push right"
      {"Shred from the Bottom", P(K::Shred, D::Up)},    // 76: "Unven shred from bottom"
      {"Shred from the Left", P(K::Shred, D::Right)},   // 66: "Uneven shred from left"
      {"Shred from the Right", P(K::Shred, D::Left)},   // 65: "Uneven shred from right"
      {"Shred from the Top", P(K::Shred, D::Down)},     // 77: "Uneven shred from top"
      {"Shred in Vertically", P(K::Shred, D::In, A::Vertical)},  // 79: "Uneven shred in to horizon"
      {"Shred into the Middle",
       P(K::Shred, D::In, A::Horizontal)},  // 68: "Uneven shred in to middle (horiz)"
      {"Shred out from the Middle",
       P(K::Shred, D::Out, A::Horizontal)},  // 67: "Uneven shred out from middle (horiz)"
      {"Shred out Vertically",
       P(K::Shred, D::Out, A::Vertical)},                  // 78: "Uneven shred from horizon"
      {"Shred to Center", P(K::Shred, D::In)},             // 109: "Uneven shred to centre"
      {"Slide Down", P(K::Slide, D::Down)},                // 21: "Slide in from top"
      {"Slide Left", P(K::Slide, D::Right)},               // 4: "Slide in from left"
      {"Slide Right", P(K::Slide, D::Left)},               // 3: "Slide in from right"
      {"Slide Up", P(K::Slide, D::Up)},                    // 20: "Slide in from bottom"
      {"Slider", P(K::Bars, D::Right)},                    // 64: "Bars from both sides"
      {"Stretch", P(K::Expand, D::Left)},                  // 1: "Expand from right"
      {"Stretch In", P(K::Expand, D::In, A::Vertical)},    // 9: "Expand in to middle"
      {"Stretch Out", P(K::Expand, D::Out, A::Vertical)},  // 10: "Expand out from middle"
      {"Striped", P(K::Bars, D::Right)},                   // 64: "Bars from both sides"
      {"Striped Opening", P(K::Bars, D::Down)},            // 75: "Bars from top and bottom"
      {"Swarm", P(K::Speckle, D::Left)},                   // 124: "Speckle appear from right"
      {"Sweep Clockwise", P(K::Sweep, D::Right)},          // 144: "Sweep clockwise"
      {"Sweep Counter-Clockwise", P(K::Sweep, D::Left)},   // 145: "Sweep anticlockwise"
      {"Triangles", Shaped(S::Triangle)},                  // 118: "Triangular shred"
      {"Unroll from the Bottom", P(K::Roll, D::Up)},       // 32: "Unroll from bottom"
      {"Unroll from the Top", P(K::Roll, D::Down)},        // 31: "Unroll from top"
      {"Zoom", P(K::Expand, D::Out, A::Horizontal)},       // 27: "Expand out from middle (horiz)"
      {"Zoom In", P(K::Contract)},                         // 51: "Appear and Contract to middle"
      {"Zoom Out", P(K::Expand, D::Out)},                  // 52: "Expand out from centre"
  };
  return rows;
}

const char* const kEffectNames[] = {
    "Puzzle 1",
    "Puzzle 2",
    "Block 1",
    "Block 2",
    "Blur",
    "Diagonal from Top Left",
    "Diagonal from Top Right",
    "Diagonal from Bottom Left",
    "Diagonal from Bottom Right",
    "Diagonal Squeeze 1",
    "Diagonal Squeeze 2",
    "Slide Up and Right",
    "Slide Up and Left",
    "Slide Down and Right",
    "Slide Down and Left",
    "Circle In Left",
    "Circle In Right",
    "Circle In Up",
    "Circle In Down",
    "Circle In Up and Left",
    "Circle In Up and Right",
    "Circle In Down and Left",
    "Circle In Down and Right",
    "Square Interlace",
};

const char* const kOwnNames[] = {
    "Text Animation - Blink",
    "Text Animation - Fade In",
    "Text Animation - Fade Out",
    "Text Animation - Fade In & Out",
    "Image Animation - Blink",
    "Image Animation - Fade In",
    "Image Animation - Fade Out",
    "Image Animation - Fade In & Out",
    "Text Animation - Scroll Up",
    "Text Animation - Scroll Down",
    "Text Animation - Scroll Left",
    "Text Animation - Scroll Right",
    "Image Animation - Scroll Up",
    "Image Animation - Scroll Down",
    "Image Animation - Scroll Left",
    "Image Animation - Scroll Right",
    "Text Animation - Marquee Up",
    "Text Animation - Marquee Down",
    "Text Animation - Marquee Left",
    "Text Animation - Marquee Right",
    "Image Animation - Marquee Up",
    "Image Animation - Marquee Down",
    "Image Animation - Marquee Left",
    "Image Animation - Marquee Right",
    "Text Animation - Random Colors",
    "Text Animation - Random Wiggle",
    "Text Animation - Random Placement",
    "Image Animation - Random Wiggle",
    "Image Animation - Random Placement",
};

// Blocks and puzzles by the number in their name: 1 random, 2 by rows, 3 by columns,
// 4 along the diagonals.
TBlockOrder OrderByNumber(int n) {
  switch (n) {
    case 2:
      return TBlockOrder::Rows;
    case 3:
      return TBlockOrder::Columns;
    case 4:
      return TBlockOrder::Diagonal;
    default:
      return TBlockOrder::Random;
  }
}

TTransitionParams BlockEffect(bool puzzle, int number, int w, int h) {
  TTransitionParams p = P(K::Blocks);
  p.puzzle = puzzle;
  p.order = OrderByNumber(number);
  p.blockWidth = TransitionBlockWidth(w);
  p.blockHeight = TransitionBlockHeight(h);
  return p;
}
}  // namespace

int OneStepKind(int index) {
  if (index >= 0 && index <= 67) return 1;
  if (index >= 68 && index <= 91) return 3;
  if (index >= 92 && index <= 120) return 2;
  return 1;  // no selection: the window keeps its values
}

const QStringList& OneStepTypeNames() {
  static const QStringList names = [] {
    QStringList list;
    for (const TStyleRow& row : StyleRows()) list << QString::fromLatin1(row.name);
    for (const char* name : kEffectNames) list << QString::fromLatin1(name);
    for (const char* name : kOwnNames) list << QString::fromLatin1(name);
    return list;
  }();
  return names;
}

std::optional<TOneStepDefaults> OneStepDefaults(int i) {
  if (i < 0 || i > 120) return std::nullopt;
  if (i <= 67) return TOneStepDefaults{10, 10, 150};
  if (i <= 72) return TOneStepDefaults{10, 1, 150};
  if (i <= 82) return TOneStepDefaults{10, 50, 150};
  if (i <= 90) return TOneStepDefaults{10, 20, 150};
  if (i == 91) return TOneStepDefaults{10, 3, 150};
  if (i == 92 || i == 96) return TOneStepDefaults{50, 3, 50};
  if (i == 95 || i == 99) return TOneStepDefaults{10, 4, 100};
  if (i <= 107) return TOneStepDefaults{10, 3, 100};
  return TOneStepDefaults{10, 3, 10};
}

std::optional<TTransitionParams> OneStepStyle(int index) {
  if (index < 0 || index >= int(StyleRows().size())) return std::nullopt;
  return StyleRows()[size_t(index)].params;
}

namespace {
// Types 73-90: one kind in one direction each.
constexpr std::pair<K, D> kDirectedEffects[] = {
    {K::Diagonal, D::DownRight},  // Style 1, SubStyle 1
    {K::Diagonal, D::DownLeft},   // Style 1, SubStyle 4
    {K::Diagonal, D::UpRight},    // Style 1, SubStyle 3
    {K::Diagonal, D::UpLeft},     // Style 1, SubStyle 2
    {K::Squeeze, D::DownRight},   // Style 2, SubStyle 1
    {K::Squeeze, D::DownLeft},    // Style 2, SubStyle 2
    {K::Slide, D::UpRight},
    {K::Slide, D::UpLeft},
    {K::Slide, D::DownRight},
    {K::Slide, D::DownLeft},
    // Circles grow from the named side or corner (Style 3 sides, Style 2 corners).
    {K::Circle, D::Right},
    {K::Circle, D::Left},
    {K::Circle, D::Down},
    {K::Circle, D::Up},
    {K::Circle, D::DownRight},
    {K::Circle, D::DownLeft},
    {K::Circle, D::UpRight},
    {K::Circle, D::UpLeft},
};
}  // namespace

std::optional<TTransitionParams> OneStepEffect(int index, int w, int h, bool reversed) {
  TTransitionParams p;
  if (index >= 73 && index <= 90) {
    const auto& [kind, direction] = kDirectedEffects[size_t(index - 73)];
    p = P(kind, direction);
  }
  switch (index) {
    case 68:
      p = BlockEffect(true, 1, w, h);
      break;  // Puzzle on, Style 1
    case 69:
      p = BlockEffect(true, 2, w, h);
      break;  // Puzzle on, Style 2
    case 70:
      p = BlockEffect(false, 1, w, h);
      break;  // Puzzle off, Style 1
    case 71:
      p = BlockEffect(false, 2, w, h);
      break;  // Puzzle off, Style 2
    case 72:  // Radius 5
      p = P(K::Blur);
      p.radius = 5;
      break;
    case 91:  // Style 2, SubStyle 1
      p = P(K::Interlace);
      p.interlace = TInterlace::Squares;
      break;
    default:
      if (index < 73 || index > 90) return std::nullopt;
  }
  if (p.kind == K::Circle) p.smoothing = 1;
  p.reversed = reversed;
  return p;
}

int OneStepEffectMilliseconds(int index, int speed, int step) {
  const bool perStep = (index >= 68 && index <= 72) || index == 91;
  return perStep ? speed * 100 / (step == 0 ? 1 : step) : speed * 100;
}

bool IsRandomTransition(const TTransitionParams& p) {
  return p.kind == K::Dissolve || p.kind == K::RandomSquares || p.kind == K::RandomBars ||
         p.kind == K::Speckle || p.kind == K::SwarmWipe;
}

const QStringList& SlideShowTransitionNames() {
  static const QStringList names = {
      "No Animation",
      "Alpha Blend",
      "Blinds - Horizontal",
      "Blinds - Vertical",
      "Blinds - Diagonal 1",
      "Blinds - Diagonal 2",
      "Blocks 1",
      "Blocks 2",
      "Blocks 3",
      "Blocks 4",
      "Circle In Center",
      "Circle In Left",
      "Circle In Right",
      "Circle In Up",
      "Circle In Down",
      "Circle In Up and Left",
      "Circle In Up and Right",
      "Circle In Down and Left",
      "Circle In Down and Right",
      "Diagonal From Upper Left",
      "Diagonal From Upper Right",
      "Diagonal From Lower Left",
      "Diagonal From Lower Right",
      "Diagonal Squeeze 1",
      "Diagonal Squeeze 2",
      "Interlaced - Horizontal 1",
      "Interlaced - Horizontal 2",
      "Interlaced - Vertical 1",
      "Interlaced - Vertical 2",
      "Interlaced - Square",
      "Puzzle 1",
      "Puzzle 2",
      "Puzzle 3",
      "Puzzle 4",
      "Push Left",
      "Push Right",
      "Push Up",
      "Push Down",
      "Scroll Left",
      "Scroll Right",
      "Scroll Up",
      "Scroll Down",
      "Slide Left",
      "Slide Right",
      "Slide Up",
      "Slide Down",
      "Swarm Left",
      "Swarm Right",
      "Swarm Up",
      "Swarm Down",
      "Zoom In",
      "Zoom Out",
  };
  return names;
}

TSlideShowEffects::TSlideShowEffects() {
  noAnimation_ = P(K::Cut);  // flicker-free transition
  puzzle_ = BlockEffect(false, 1, 468, 60);
  alphaBlend_ = P(K::Fade);
  circle_ = P(K::Circle);
  diagonal_ = P(K::Diagonal, D::DownRight);
  push_ = P(K::Push, D::Left);
  swarm_ = P(K::SwarmWipe, D::In);  // wipe transition, band width 30
  swarm_.band = 30;
  // The Scroll names move both pictures whole: the new one scrolls in as the old one scrolls
  // out. A rolling sheet would lay its mirrored underside over the new picture, a third of a
  // banner's height when scrolling up or down.
  roll_ = P(K::Push, D::Up);
  slide_ = P(K::Slide, D::Out);
  interlaced_ = P(K::Interlace);
  interlaced_.smoothing = 1;
  blinds_ = P(K::Blinds, D::DownLeft);  // fuse transition, style 12
}

namespace {
// "Family Left" and the like: the motion the name gives, or none.
std::optional<D> SideOf(const QString& name, const QString& family) {
  if (name == family + " Left") return D::Left;
  if (name == family + " Right") return D::Right;
  if (name == family + " Up") return D::Up;
  if (name == family + " Down") return D::Down;
  return std::nullopt;
}
bool SmallAlong(D d, int w, int h) {
  return ((d == D::Left || d == D::Right) && w < 100) || ((d == D::Up || d == D::Down) && h < 100);
}
}  // namespace

TSlideShowEffects::TChoice TSlideShowEffects::Configure(const QString& name, int w, int h) {
  const bool small = w < 100 || h < 100;
  for (int n = 1; n <= 4; ++n) {
    // Puzzle/Blocks styles 1 and 2 swap places in the pack; by name they mean the same as
    // the one-step types: the order in which the blocks come.
    const bool puzzle = name == QString("Puzzle %1").arg(n);
    if (puzzle || name == QString("Blocks %1").arg(n)) {
      puzzle_ = BlockEffect(puzzle, n, w, h);
      return {puzzle_, 1};
    }
  }
  if (name == "Alpha Blend") return {alphaBlend_, 50};
  if (name.contains("Circle In")) {
    static const std::pair<const char*, D> circles[] = {
        {"Circle In Center", D::None},
        {"Circle In Left", D::Right},
        {"Circle In Right", D::Left},
        {"Circle In Up", D::Down},
        {"Circle In Down", D::Up},
        {"Circle In Up and Left", D::DownRight},
        {"Circle In Up and Right", D::DownLeft},
        {"Circle In Down and Left", D::UpRight},
        {"Circle In Down and Right", D::UpLeft},
    };
    for (const auto& [n, d] : circles)
      if (name == n) circle_.direction = d;
    return {circle_, 20};
  }
  if (name.startsWith("Diagonal")) {
    static const std::tuple<const char*, K, D> diagonals[] = {
        {"Diagonal From Upper Left", K::Diagonal, D::DownRight},
        {"Diagonal From Upper Right", K::Diagonal, D::DownLeft},
        {"Diagonal From Lower Left", K::Diagonal, D::UpRight},
        {"Diagonal From Lower Right", K::Diagonal, D::UpLeft},
        {"Diagonal Squeeze 1", K::Squeeze, D::DownRight},
        {"Diagonal Squeeze 2", K::Squeeze, D::DownLeft},
    };
    for (const auto& [n, k, d] : diagonals)
      if (name == n) {
        diagonal_.kind = k;
        diagonal_.direction = d;
      }
    diagonal_.smoothing = 1;
    return {diagonal_, w > 149 || h > 149 ? 50 : 20};
  }
  if (name.contains("Push")) {
    if (auto d = SideOf(name, "Push")) push_.direction = *d;
    return {push_, SmallAlong(push_.direction, w, h) ? 20 : 50};
  }
  if (name.contains("Slide")) {
    if (auto d = SideOf(name, "Slide")) slide_.direction = *d;
    return {slide_, SmallAlong(slide_.direction, w, h) ? 20 : 50};
  }
  if (name.contains("Interlaced")) {
    static const std::pair<const char*, TInterlace> patterns[] = {
        {"Interlaced - Horizontal 1", TInterlace::Rows},
        {"Interlaced - Vertical 1", TInterlace::Columns},
        {"Interlaced - Horizontal 2", TInterlace::RowsOpposite},
        {"Interlaced - Vertical 2", TInterlace::ColumnsOpposite},
        {"Interlaced - Square", TInterlace::Squares},
    };
    for (const auto& [n, pattern] : patterns)
      if (name == n) interlaced_.interlace = pattern;
    return {interlaced_, small ? 3 : 10};
  }
  if (name.contains("Scroll")) {
    if (auto d = SideOf(name, "Scroll")) roll_.direction = *d;
    return {roll_, SmallAlong(roll_.direction, w, h) ? 10 : 25};
  }
  if (name.contains("Blinds")) {
    static const std::pair<const char*, D> blinds[] = {
        {"Blinds - Horizontal", D::Down},       // style 2
        {"Blinds - Vertical", D::Right},        // style 4
        {"Blinds - Diagonal 1", D::DownRight},  // style 10
        {"Blinds - Diagonal 2", D::DownLeft},   // style 12
    };
    for (const auto& [n, d] : blinds)
      if (name == n) blinds_.direction = d;
    return {blinds_, small ? 1 : 3};
  }
  if (name.contains("Swarm")) {
    if (auto d = SideOf(name, "Swarm")) swarm_.direction = *d;
    return {swarm_, SmallAlong(swarm_.direction, w, h) ? 10 : 30};
  }
  if (name.contains("Zoom")) {
    if (name == "Zoom Out") swarm_.direction = D::In;
    if (name == "Zoom In") swarm_.direction = D::Out;
    return {swarm_, small ? 20 : 50};
  }
  return {noAnimation_, 1};
}
