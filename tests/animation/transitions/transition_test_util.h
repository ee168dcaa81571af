// Every named transition as a test case, and the pictures the transition tests run on.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/transitions/transition_frame.h"
#include "animation/transitions/transition_table.h"
#include "support/image_difference.h"

namespace transitiontest {

struct Entry {
  QString label;  // "one-step 12 Expand from the Bottom Left", "slide show Push Up"
  TTransitionParams params;
};

// Types 0-91 (effects sized for w x h), the effects reversed, and the 52 slide-show names.
inline std::vector<Entry> AllEntries(int w, int h) {
  std::vector<Entry> entries;
  const QStringList& names = OneStepTypeNames();
  for (int i = 0; i <= 67; ++i)
    entries.push_back({QString("one-step %1 %2").arg(i).arg(names[i]), *OneStepStyle(i)});
  for (int i = 68; i <= 91; ++i)
    entries.push_back(
        {QString("one-step %1 %2").arg(i).arg(names[i]), *OneStepEffect(i, w, h, false)});
  for (int i = 68; i <= 91; ++i)
    entries.push_back(
        {QString("one-step %1 %2 reversed").arg(i).arg(names[i]), *OneStepEffect(i, w, h, true)});
  for (const QString& name : SlideShowTransitionNames()) {
    TSlideShowEffects effects;
    entries.push_back({"slide show " + name, effects.Configure(name, w, h).params});
  }
  return entries;
}

inline QImage Flat(int w, int h, QRgb c) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c);
  return image;
}

// Seeded noise with some structure, so that a misplaced pixel shows.
inline QImage Noise(int w, int h, std::uint32_t seed) {
  QImage image(w, h, QImage::Format_RGB32);
  std::uint32_t s = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      image.setPixel(x, y, qRgb(int((s >> 24) & 0xFF), (x * 5 + y) & 0xFF, (y * 7) & 0xFF));
    }
  return image;
}

inline int CountColour(const QImage& image, QRgb c) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) n += (row[x] | 0xFF000000u) == (c | 0xFF000000u);
  }
  return n;
}

inline QImage Opaque(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Empty when the two pictures are equal (alpha left out), else how many pixels differ and the
// first one.
inline std::string Diff(const QImage& a, const QImage& b) {
  return testsupport::ImageDifference(Opaque(a), Opaque(b));
}

}  // namespace transitiontest
