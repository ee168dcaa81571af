// The contact sheet: every named transition at a quarter, half and three quarters of its way,
// labelled, in one PNG a person can look through (scripts/transition-sheet).
#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>

#include "animation/transitions/transition_test_util.h"
#include "support/test_support.h"

using namespace transitiontest;

namespace {
// A picture with a direction to it, so mirrored or turned frames are told apart.
QImage Sample(int w, int h, QColor back, QColor fore, const QString& text) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(back);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(fore.lighter(130));
  for (int x = 0; x < w; x += 24) p.drawRect(x, 0, 8, h / 4);
  p.setBrush(fore);
  p.drawRect(0, h - 8, w / 3, 8);
  p.setPen(fore);
  QFont font;
  font.setPixelSize(h / 2);
  font.setBold(true);
  p.setFont(font);
  p.drawText(image.rect(), Qt::AlignCenter, text);
  return image;
}
}  // namespace

TEST(ContactSheet, EveryTransitionAtThreeMoments) {
  const int w = 468, h = 60, tw = 234, th = 30, label = 300, gap = 4;
  const QImage from = Sample(w, h, QColor(250, 236, 200), QColor(150, 60, 20), "FROM  \u2192");
  const QImage to = Sample(w, h, QColor(30, 60, 140), QColor(250, 230, 90), "TO  \u2192");
  const std::vector<Entry> entries = AllEntries(w, h);
  QImage sheet(label + 3 * (tw + gap), int(entries.size()) * (th + gap) + gap,
               QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  QFont font;
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(Qt::black);
  int y = gap;
  for (const Entry& e : entries) {
    p.drawText(QRect(4, y, label - 8, th), Qt::AlignVCenter | Qt::AlignLeft, e.label);
    int x = label;
    for (double progress : {0.25, 0.5, 0.75}) {
      const QImage frame = TransitionFrame(from, to, progress, e.params, 1);
      p.drawImage(QRect(x, y, tw, th), frame);
      x += tw + gap;
    }
    y += th + gap;
  }
  p.end();
  const QByteArray env = qgetenv("QUORVEX_SHEET");
  const QString path = env.isEmpty() ? testsupport::outputDir() + "/transition-sheet.png"
                                     : QString::fromLocal8Bit(env);
  ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}
