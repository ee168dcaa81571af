// The named transitions: the one-step animation types (their list order is stored in
// project files) and the slide show's transition names with their effect objects.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "animation/transitions/transition_params.h"

// How a one-step type is played: 1 picture transition style, 3 transition effect,
// 2 the program's own text and image animation.
int OneStepKind(int index);

// All 121 type names in list order.
const QStringList& OneStepTypeNames();

struct TOneStepDefaults {
  int speed = 10;
  int step = 10;
  int lastFrameDelay = 150;
};
// The speed, step and last-frame delay that selecting the type sets; none for an index
// outside the list (the window then keeps its values).
std::optional<TOneStepDefaults> OneStepDefaults(int index);

// The picture transition style of types 0-67, none for any other index.
std::optional<TTransitionParams> OneStepStyle(int index);

// The transition effect of types 68-91 on a canvas of this size, none for any other index.
std::optional<TTransitionParams> OneStepEffect(int index, int width, int height, bool reversed);
// The effect's duration in milliseconds (its preview's length).
int OneStepEffectMilliseconds(int index, int speed, int step);
// The effect that starts from the start picture itself instead of the background colour.
constexpr int OneStepBlurType = 72;
// The style whose background is the player's own picture, so it pushes a copy of itself.
constexpr int OneStepScrollType = 39;

// Transitions whose pixels turn in a seeded random order.
bool IsRandomTransition(const TTransitionParams& params);

// The slide show's 52 transition names in list order, "No Animation" first.
const QStringList& SlideShowTransitionNames();

// The slide show's eleven effect objects. Configuring one from a row's transition name
// changes only what that name fixes, so a name of a family that matches none of the family's
// names keeps the object's last style or direction.
class TSlideShowEffects {
 public:
  TSlideShowEffects();
  struct TChoice {
    TTransitionParams params;
    int samplingStep = 1;  // keep frame 1 and every frame whose number is a multiple of this
  };
  TChoice Configure(const QString& name, int width, int height);

 private:
  TTransitionParams noAnimation_, puzzle_, alphaBlend_, circle_, diagonal_, push_, swarm_, roll_,
      slide_, interlaced_, blinds_;
};
