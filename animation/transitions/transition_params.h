// What a picture transition is: its kind, its direction and the few numbers it takes.
// Every entry of the transition tables and every effect object is one of these.
#pragma once

#include <cstdint>

// The twelve directions of motion. A wipe "from the left" moves Right; In closes on the
// centre from the edges, Out opens from the centre.
enum class TDirection : std::uint8_t {
  None,
  Right,
  Left,
  Down,
  Up,
  DownRight,
  DownLeft,
  UpRight,
  UpLeft,
  In,
  Out,
  Random,
};

// Which way a centred transition works: across the width, across the height, or both.
enum class TAxis : std::uint8_t { Both, Horizontal, Vertical };

enum class TTransitionKind : std::uint8_t {
  // motion: the pictures move or stretch
  Cut,       // the new picture at once, without in-between frames
  Expand,    // the new picture stretched from an edge, a corner or the middle
  Contract,  // the old picture shrinks into the centre over the new one
  Slide,     // the new picture slides over the old one
  Push,      // the new picture pushes the old one out
  Roll,      // the new picture unrolls like a sheet of paper
  Quarters,  // the new picture's quarters slide in from the corners
  Pivot,     // the new picture swings in about a corner
  // reveals: each pixel turns at its own moment, nothing moves
  Wipe,        // a straight edge
  RevealRect,  // a rectangle (or a band about the middle line)
  RevealEllipse,
  RevealDiamond,
  RevealV,
  BowTie,
  Sweep,       // a clock hand
  RotateRect,  // a turning rectangle growing from the centre
  Diagonal,    // a diagonal edge from a corner
  Squeeze,     // two diagonal edges closing on a diagonal
  Circle,      // a circle from a point, with a soft rim
  Bars,        // bands wiping alternately from both sides
  BarsSequential,
  Blinds,       // slats turning together
  Shred,        // uneven strips, each with its own lag
  ShapedShred,  // a grid of cells, each revealing a shape
  Interlace,    // lines or squares in interlaced order
  Blocks,       // blocks or puzzle pieces one by one
  // random: seeded
  Dissolve,
  RandomSquares,
  RandomBars,
  Speckle,    // a speckled front
  SwarmWipe,  // a speckled band
  // colour
  Fade,
  ChannelMix,
  Blur,
  Pixelate,
};

// The shape of each cell of a shaped shred.
enum class TCellShape : std::uint8_t { Checker, Circle, Diamond, Triangle };

// The order in which blocks, puzzle pieces or interlaced squares appear.
enum class TBlockOrder : std::uint8_t { Random, Rows, Columns, Diagonal };

// The line pattern of an interlaced transition.
enum class TInterlace : std::uint8_t {
  Rows,          // even rows top to bottom, then odd rows
  RowsOpposite,  // even rows from the top while odd rows come from the bottom
  Columns,
  ColumnsOpposite,
  Squares,  // checkerboard squares, the black ones first
};

struct TTransitionParams {
  TTransitionKind kind = TTransitionKind::Cut;
  TDirection direction = TDirection::None;
  TAxis axis = TAxis::Both;
  TCellShape shape = TCellShape::Checker;
  TBlockOrder order = TBlockOrder::Random;
  TInterlace interlace = TInterlace::Rows;
  bool reversed = false;  // played backwards in time, the pictures swapped
  bool puzzle = false;    // blocks with interlocking tabs
  int blockWidth = 0;     // blocks: 0 means a quarter of the picture
  int blockHeight = 0;
  int radius = 5;     // blur
  int smoothing = 0;  // width of a soft rim in pixels (circle)
  int band = 0;       // width of a speckled band, of a roll, of blinds' slats; 0 = own choice

  bool operator==(const TTransitionParams&) const = default;
};
