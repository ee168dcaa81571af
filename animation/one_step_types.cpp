// The one-step animation types.
#include "animation/one_step_types.h"

#include "animation/own_animation.h"

namespace onestep {
namespace {
// Types 0-91: the picture transition styles and transition effects.
const char* const kTransitionNames[92] = {"Blinds",
                                          "Bow Tie",
                                          "Checkerboard",
                                          "Circles",
                                          "Crush",
                                          "Crush Reveal",
                                          "Diamond Out",
                                          "Diamonds",
                                          "Dissolve",
                                          "Ellipse In",
                                          "Ellipse Out",
                                          "Expand from the Bottom",
                                          "Expand from the Bottom Left",
                                          "Expand from the Bottom Right",
                                          "Expand from the Top",
                                          "Expand from the Top Left",
                                          "Expand from the Top Right",
                                          "Eye Open",
                                          "Fade",
                                          "Glide",
                                          "Horizontal Blinds",
                                          "Mono Reveal",
                                          "Mono Slider",
                                          "Mosaic",
                                          "Pivot from Bottom Left",
                                          "Pivot from Bottom Right",
                                          "Pivot from Top Left",
                                          "Pivot from Top Right",
                                          "Pull",
                                          "Quarters Slide to Middle",
                                          "Random Bars",
                                          "Random Squares",
                                          "Reveal V from Bottom",
                                          "Reveal V from Left",
                                          "Reveal V from Right",
                                          "Reveal V from Top",
                                          "RGB",
                                          "Roll",
                                          "Rotate Rectangle",
                                          "Scroll",
                                          "Shred from the Bottom",
                                          "Shred from the Left",
                                          "Shred from the Right",
                                          "Shred from the Top",
                                          "Shred in Vertically",
                                          "Shred into the Middle",
                                          "Shred out from the Middle",
                                          "Shred out Vertically",
                                          "Shred to Center",
                                          "Slide Down",
                                          "Slide Left",
                                          "Slide Right",
                                          "Slide Up",
                                          "Slider",
                                          "Stretch",
                                          "Stretch In",
                                          "Stretch Out",
                                          "Striped",
                                          "Striped Opening",
                                          "Swarm",
                                          "Sweep Clockwise",
                                          "Sweep Counter-Clockwise",
                                          "Triangles",
                                          "Unroll from the Bottom",
                                          "Unroll from the Top",
                                          "Zoom",
                                          "Zoom In",
                                          "Zoom Out",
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
                                          "Square Interlace"};
}  // namespace

// The table is indexed directly, so the range test is what keeps a negative or larger number from
// reading outside it; the literal 92 has to stay equal to the array's length. Types 0 to 91 give
// the table's entry, for example 0 gives "Blinds" and 91 gives "Square Interlace". Every other
// number is passed on to ownanim::TypeName, which names 92 to 120 and returns an empty string
// beyond them.
QString TypeName(int type) {
  if (type >= 0 && type < 92) return QString::fromLatin1(kTransitionNames[type]);
  return ownanim::TypeName(type);
}

// Splits the numbers into three runs whose kinds don't rise with the type: 67 gives 1, 68 gives 3
// and 92 gives 2. There is no failure value.
int KindOfType(int type) {
  if (type >= 0 && type <= 67) return 1;
  // The upper run of the transition table, from "Puzzle 1" at 68 to "Square Interlace" at 91. The
  // bounds have to follow the order of the names, because inserting a name in the middle shifts
  // every later type.
  if (type >= 68 && type <= 91) return 3;
  // Whatever the two tests leave ends here, numbers outside 0 to 120 included, so -1 and 500 also
  // give 2. A result of 2 therefore doesn't show that the type exists; TypeDefaults returns
  // nothing for such numbers and can be used to tell.
  return 2;
}

// Finds a type's three starting values by a chain of upper bounds, where each test relies on the
// ones before it having returned. The order of the lines is therefore part of the result: type 75
// fails the tests for 67 and 72, passes the one for 82 and gets 10, 50, 150.
std::optional<TTypeDefaults> TypeDefaults(int type) {
  // The only test of the lower bound. Without it a negative type would pass the next comparison
  // and get the values of types 0 to 67. The upper limit matches ownanim::kLastType but is written
  // out here, so adding a type means changing both.
  if (type < 0 || type > 120) return std::nullopt;
  if (type <= 67) return TTypeDefaults{10, 10, 150};
  // Types 68 to 91, the ones KindOfType puts in kind 3, share the first and third values and
  // differ only in the second: 1 up to 72, 50 up to 82, 20 up to 90 and 3 for 91 alone.
  if (type <= 72) return TTypeDefaults{10, 1, 150};
  if (type <= 82) return TTypeDefaults{10, 50, 150};
  if (type <= 90) return TTypeDefaults{10, 20, 150};
  if (type == 91) return TTypeDefaults{10, 3, 150};
  // These single types lie inside the range that the test for 107 covers, so they have to be
  // picked out before it. Placed after it, 92 and 96 would get 10, 3, 100 in place of 50, 3, 50.
  if (type == 92 || type == 96) return TTypeDefaults{50, 3, 50};
  if (type == 95 || type == 99) return TTypeDefaults{10, 4, 100};
  // What remains here is 93, 94, 97, 98 and 100 to 107, since 92, 95, 96 and 99 have already
  // returned.
  if (type <= 107) return TTypeDefaults{10, 3, 100};
  // Reached by 108 to 120 only, because larger numbers were turned away at the top.
  return TTypeDefaults{10, 3, 10};
}
}  // namespace onestep
