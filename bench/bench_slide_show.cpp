// The slide show's save of three photo banners passing one into the next through its circle
// and diagonal transitions (each of the 15 names in turn, one show per name), at 468x60 and
// 728x90: rendering, colour reduction with dithering and writing the GIF.
//   bench_slide_show WxH [TIMES]   the 15 shows at one size TIMES times (3), the median total
//                                  printed as bench/compare_builds.py reads it
//   bench_slide_show               both sizes, 3 times each
// An argument "keep=FOLDER" copies each show's GIF there, named by size and transition, so that
// the files two builds write can be compared byte for byte.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "animation/slide_show/slide_show.h"
#include "bench/bench_photo.h"

namespace {
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

const QStringList& Names() {
  static const QStringList names = [] {
    QStringList n;
    for (const QString& name : SlideShowTransitionNames())
      if (name.contains("Circle In") || name.startsWith("Diagonal")) n << name;
    return n;
  }();
  return names;
}

void TimeSize(QSize size, int times, const QString& keep) {
  QTemporaryDir dir;
  // Three photos: the sample photo, mirrored and turned upside down, so each pair differs.
  const QImage photo = GrainyPhoto(size.width(), size.height(), QImage::Format_RGB32);
  const std::vector<QImage> pictures{photo, photo.mirrored(true, false),
                                     photo.mirrored(false, true)};
  TSlideShowEffects effects;
  std::vector<double> wall, cpu;
  qint64 bytes = 0;
  for (int t = 0; t < times; ++t) {
    QElapsedTimer clock;
    clock.start();
    const double c0 = CpuMs();
    bytes = 0;
    for (const QString& name : Names()) {
      slideshow::TSaveRequest request;
      for (int i = 0; i < 3; ++i) {
        qva::SlideRow row;
        row.number = i + 1;
        row.displayTime = "150";
        row.transition = name;
        row.name = QString::number(i);
        request.rows << row;
      }
      request.slideSize = size;
      request.loop = "0";
      request.outputPath = dir.filePath("show.gif");
      bytes += slideshow::SaveSlideShow(
          request, effects,
          [&pictures](const qva::SlideRow& row) { return pictures[size_t(row.name.toInt())]; },
          [] { std::fprintf(stderr, "trouble creating file\n"); });
      if (!keep.isEmpty()) {
        const QString copy = QDir(keep).filePath(
            QString("%1x%2 %3.gif").arg(size.width()).arg(size.height()).arg(name));
        QFile::remove(copy);
        if (!QFile::copy(request.outputPath, copy)) std::fprintf(stderr, "could not keep\n");
      }
    }
    cpu.push_back(CpuMs() - c0);
    wall.push_back(double(clock.nsecsElapsed()) * 1e-6);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("15 slide shows at %dx%d: median %.1f ms wall, %.1f ms CPU over %d (%lld bytes)\n",
              size.width(), size.height(), wall[wall.size() / 2], cpu[cpu.size() / 2], times,
              static_cast<long long>(bytes));
}
}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QString keep;
  for (const QString& a : app.arguments())
    if (a.startsWith("keep=")) keep = a.mid(5);
  const int times = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3;
  if (argc > 1 && !QString(argv[1]).startsWith("keep=")) {
    int w = 0, h = 0;
    if (std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
      std::fprintf(stderr, "usage: bench_slide_show [WxH] [TIMES]\n");
      return 2;
    }
    TimeSize(QSize(w, h), times, keep);
    return 0;
  }
  for (const QSize size : {QSize(468, 60), QSize(728, 90)}) TimeSize(size, times, keep);
  return 0;
}
