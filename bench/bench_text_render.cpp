// Rendering a banner text (468 x 60 canvas, anti-aliased, border, gradient, diffuse shadow)
// beside QPainter's own antialiased text of the same string, for scale; repainting a rendered
// text beside QPainter filling the same outline; and how a keystroke's render of a long text
// with a gradient and a glow grows with its length; and a plain text, new each time and the same
// again, in Latin, Hebrew, Arabic and CJK beside QPainter's.
//   --ours=CASE times our render of one case alone (for bench/compare_builds.py): new-plain,
//   new-plain-every-glyph, new-shadowed, long-204, long-2040.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/alternating.h"
#include "objects/text/true_type.h"

namespace {
const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// The banner's font: Liberation Sans Bold, 30 points.
void BannerFont(TFont& font) {
  font.SetName(kFontFile);
  font.SetSize(30);
  font.SetStyle({true, false, false, false});
}

// The shadowed banner text: a border, a vertical gradient and a diffuse shadow.
void Shadowed(TTryeType& t) {
  t.BorderHeight = 2;
  t.Edge3D = false;
  t.Fill = TTryeType::fmVertical;
  t.Shadow = TTryeType::shDiffuse;
  t.Altitude = 4;
}

void BM_TextRenderer(benchmark::State& state) {
  TFont font;
  BannerFont(font);
  TTryeType t;
  t.Font = &font;
  t.SetText("Quorvex banner text");
  t.AntiAliasing = true;
  Shadowed(t);
  QImage canvas(468, 60, QImage::Format_ARGB32_Premultiplied);
  std::int64_t peak = 0;
  for (auto _ : state) {
    t.Measure(false);
    t.Render();
    canvas.fill(0xFFFFFFFFu);
    t.Draw(canvas);
    peak = std::max(peak, t.PeakWorkBytes());
    benchmark::DoNotOptimize(canvas.constBits());
  }
  state.counters["peak_work_bytes"] = double(peak);
}
BENCHMARK(BM_TextRenderer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_QPainterText(benchmark::State& state) {
  const QRawFont raw(QString::fromUtf8(kFontFile), 40);
  QFont font(raw.familyName());
  font.setPixelSize(40);
  font.setBold(true);
  QImage canvas(468, 60, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    canvas.fill(0xFFFFFFFFu);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.drawText(4, 45, "Quorvex banner text");
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_QPainterText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// A render of the text onto a white banner, as a frame shows it.
void RenderOnto(TTryeType& t, QImage& canvas) {
  t.Measure(false);
  t.Render();
  canvas.fill(0xFFFFFFFFu);
  t.Draw(canvas);
}

// QPainter's antialiased drawing of the text onto a white banner.
void PaintOnto(QImage& canvas, const QFont& font, const QString& text) {
  canvas.fill(0xFFFFFFFFu);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(font);
  p.drawText(4, 45, text);
}

// A hundred texts of equal width that share all but their last two letters: more than the
// renderer keeps the samples of, so each is drawn afresh.
QString NewText(int turn) {
  return QString("Quorvex banner %1").arg(turn % 100, 2, 10, QChar('0'));
}

// A text of `length` characters that ends in a letter of its own each turn, as when it is typed.
QString LongText(int length, int turn) {
  const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
  QString s;
  while (s.size() < length) s += words;
  s.truncate(length - 1);
  return s + QChar(u'a' + turn % 10);
}

// A long text as typed into a text object: DejaVu Sans 28 pt bold, vertical gradient, glow of
// the text tab's default altitude; each run a keystroke's render, drawn onto a banner.
struct TLongText {
  TFont font;
  TTryeType t;
  QImage canvas{468, 60, QImage::Format_ARGB32_Premultiplied};
  int length, turn = 0;
  explicit TLongText(int n) : length(n) {
    font.SetName("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    font.SetSize(28);
    font.SetStyle({true, false, false, false});
    t.Font = &font;
    t.Fill = TTryeType::fmVertical;
    t.GradientTopLeft = 0xFFFFFF;
    t.GradientBottomRight = 0x000000;
    t.Shadow = TTryeType::shGlow;
    t.Altitude = 3;
  }
  void Keystroke() {
    t.SetText(LongText(length, turn++));
    RenderOnto(t, canvas);
  }
};

// A plain text (no shadow) rendered afresh each time, on a 468 x 60 banner.
// With `everyGlyph`, each render is a new renderer's (sharing the store of loaded fonts), which
// traces every glyph afresh.
struct TNewPlainText {
  TFont font;
  TTryeType t;
  QImage canvas{468, 60, QImage::Format_ARGB32_Premultiplied};
  int turn = 0;
  bool everyGlyph = false;
  std::shared_ptr<TTextRenderCache> cache = std::make_shared<TTextRenderCache>();
  explicit TNewPlainText(bool all = false) : everyGlyph(all) {
    BannerFont(font);
    SetUp(t);
  }
  void SetUp(TTryeType& r) {
    r.SetCache(cache);
    r.Font = &font;
    r.Edge3D = false;
    r.Shadow = TTryeType::shNone;
  }
  void Render() {
    std::unique_ptr<TTryeType> fresh;
    if (everyGlyph) {
      fresh = std::make_unique<TTryeType>();
      SetUp(*fresh);
    }
    TTryeType& r = fresh ? *fresh : t;
    r.SetText(NewText(turn++));
    RenderOnto(r, canvas);
  }
};

// The shadowed banner with a text of its own each render (ten of equal width, more than the
// renderer keeps): what the first frame of a text costs, outlines and samples made afresh.
struct TNewShadowedText {
  TFont font;
  TTryeType t;
  QImage canvas{468, 60, QImage::Format_ARGB32_Premultiplied};
  int turn = 0;
  TNewShadowedText() {
    BannerFont(font);
    t.Font = &font;
    Shadowed(t);
  }
  void Render() {
    t.SetText(QString("Quorvex banner %1").arg(turn++ % 10));
    RenderOnto(t, canvas);
  }
};

double Ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Our render of one case alone: the medians of `turns` turns of `batch` runs.
int TimeOurs(const std::string& name) {
  std::function<void()> run;
  int batch = 1, turns = 15;
  TNewPlainText plain(name == "new-plain-every-glyph");
  TNewShadowedText shadowed;
  std::unique_ptr<TLongText> text;
  if (name == "new-plain" || name == "new-plain-every-glyph") {
    run = [&] { plain.Render(); };
    batch = 200;
  } else if (name == "new-shadowed") {
    run = [&] { shadowed.Render(); };
    batch = 20;
  } else if (name == "long-204" || name == "long-2040") {
    text = std::make_unique<TLongText>(name == "long-204" ? 204 : 2040);
    run = [&] { text->Keystroke(); };
    batch = name == "long-204" ? 3 : 1;
    turns = name == "long-204" ? 7 : 5;
  } else {
    std::fprintf(stderr, "no such case: %s\n", name.c_str());
    return 1;
  }
  run();  // warm
  std::vector<double> walls, cpus;
  for (int turn = 0; turn < turns; ++turn) {
    const double w0 = Ms(CLOCK_MONOTONIC), c0 = Ms(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < batch; ++i) run();
    walls.push_back((Ms(CLOCK_MONOTONIC) - w0) / batch);
    cpus.push_back((Ms(CLOCK_PROCESS_CPUTIME_ID) - c0) / batch);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  std::printf("ours %s: median %.4f ms wall, %.4f ms CPU over %d turns of %d\n", name.c_str(),
              walls[walls.size() / 2], cpus[cpus.size() / 2], turns, batch);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--ours=", 7) == 0) return TimeOurs(argv[i] + 7);
  benchmark::Initialize(&argc, argv);
  // `--compare=TEXT` runs only the comparisons whose figure holds TEXT (for profiling one).
  std::string only;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--compare=", 10) == 0) only = argv[i] + 10;
  const auto wanted = [&](const char* figure) {
    return only.empty() || std::strstr(figure, only.c_str()) != nullptr;
  };
  benchmark::RunSpecifiedBenchmarks();
  {
    // Ours against QPainter's antialiased text, alternating in this run.
    TFont font;
    BannerFont(font);
    TTryeType t;
    t.Font = &font;
    t.SetText("Quorvex banner text");
    t.Edge3D = false;
    t.Shadow = TTryeType::shNone;
    QImage canvas(468, 60, QImage::Format_ARGB32_Premultiplied);
    const QRawFont raw(QString::fromUtf8(kFontFile), 40);
    QFont qfont(raw.familyName());
    qfont.setPixelSize(40);
    qfont.setBold(true);
    const bench::TSide ours{"ours", [&] { RenderOnto(t, canvas); }};
    const bench::TSide qpainter{"QPainter",
                                [&] { PaintOnto(canvas, qfont, "Quorvex banner text"); }};
    if (wanted("text plain 468x60")) bench::CompareAlternating("text plain 468x60", ours, qpainter);
    // A repaint of the rendered text: ours draws what it kept, QPainter fills the same outline.
    ours.run();
    const TTextFont outlineFont(t.LogFont);
    const QPainterPath outline =
        outlineFont.TextPath(t.Text(), QPointF(4, 8), t.CharacterExtra(), t.LogFont.escapement);
    const QRect area(0, 0, t.Bounds.Right, t.Bounds.Bottom);
    const bench::TSide repaint{"ours", [&] {
                                 canvas.fill(0xFFFFFFFFu);
                                 QPainter p(&canvas);
                                 p.drawImage(0, 0, t.Composed(area));
                               }};
    const bench::TSide fill{"QPainter fillPath", [&] {
                              canvas.fill(0xFFFFFFFFu);
                              QPainter p(&canvas);
                              p.setRenderHint(QPainter::Antialiasing);
                              p.fillPath(outline, QColor(0, 0, 255));
                            }};
    if (wanted("text repaint 468x60"))
      bench::CompareAlternating("text repaint 468x60 (rendered before)", repaint, fill);
    Shadowed(t);
    if (wanted("text diffuse shadow 468x60"))
      bench::CompareAlternating("text diffuse shadow 468x60", ours, qpainter);
    TNewShadowedText shadowed;
    const bench::TSide fresh{"ours", [&] { shadowed.Render(); }};
    if (wanted("text diffuse shadow, new text each time, 468x60"))
      bench::CompareAlternating("text diffuse shadow, new text each time, 468x60", fresh, qpainter);
  }
  // A plain text rendered afresh, against QPainter drawing the same text.
  for (const bool everyGlyph : {false, true}) {
    const char* figure = everyGlyph ? "text plain, new text each time, every glyph traced, 468x60"
                                    : "text plain, new text each time, 468x60";
    if (!wanted(figure)) continue;
    TNewPlainText plain(everyGlyph);
    const QRawFont raw(QString::fromUtf8(kFontFile), 40);
    QFont qfont(raw.familyName());
    qfont.setPixelSize(40);
    qfont.setBold(true);
    QImage canvas(468, 60, QImage::Format_ARGB32_Premultiplied);
    int turn = 0;
    const bench::TSide ours{"ours", [&] { plain.Render(); }};
    const bench::TSide qpainter{"QPainter", [&] { PaintOnto(canvas, qfont, NewText(turn++)); }};
    bench::CompareAlternating(figure, ours, qpainter, 15, 50);
  }
  // The same in other scripts, by family name as typed into the text tab: Hebrew in Arial's
  // own letters, Arabic and CJK in the fonts Qt's layout takes them from, on a banner wide
  // enough for the CJK text. Each text has 17 characters, the last two digits of their own each
  // turn (or the same two again).
  {
    struct TScript {
      const char* name;
      QString text;
    };
    const TScript scripts[] = {
        {"Latin", QStringLiteral("Quorvex banner ")},
        {"Hebrew", QString::fromUtf8("שלום לכל העולם ")},
        {"Arabic", QString::fromUtf8("أهلا بكم جميعا ")},
        {"CJK", QString::fromUtf8("你好世界文字横幅的样子在这里 ")},
    };
    for (const TScript& script : scripts)
      for (const bool again : {false, true}) {
        const std::string figure = std::string("text plain, ") +
                                   (again ? "same text again, " : "new text each time, ") +
                                   script.name + " in Arial, 728x60";
        if (!wanted(figure.c_str())) continue;
        TFont font;
        font.SetName("Arial");
        font.SetSize(30);
        font.SetStyle({true, false, false, false});
        TTryeType t;
        t.Font = &font;
        t.Edge3D = false;
        t.Shadow = TTryeType::shNone;
        QFont qfont("Arial");
        qfont.setPixelSize(40);
        qfont.setBold(true);
        QImage canvas(728, 60, QImage::Format_ARGB32_Premultiplied);
        int ourTurn = 0, theirTurn = 0;
        const auto text = [&](int& turn) {
          return again ? script.text + QStringLiteral("17")
                       : script.text + QString("%1").arg(turn++ % 100, 2, 10, QChar('0'));
        };
        const bench::TSide ours{"ours", [&] {
                                  t.SetText(text(ourTurn));
                                  RenderOnto(t, canvas);
                                }};
        const bench::TSide qpainter{"QPainter", [&] { PaintOnto(canvas, qfont, text(theirTurn)); }};
        bench::CompareAlternating(figure.c_str(), ours, qpainter, 15, 50);
      }
  }
  if (wanted("long text keystroke, gradient and glow, 2040 against 204 characters")) {
    // Ten times the characters: a render that grows linearly with the text takes about ten
    // times as long.
    TLongText short204(204), long2040(2040);
    const bench::TSide a{"204 characters", [&] { short204.Keystroke(); }};
    const bench::TSide b{"2040 characters", [&] { long2040.Keystroke(); }};
    bench::CompareAlternating("long text keystroke, gradient and glow, 2040 against 204 characters",
                              a, b, 7, 1);
  }
  benchmark::Shutdown();
  return 0;
}
