// Texts in every script through the main window: typed into the Text tab, drawn on the canvas as
// Qt draws them, saved as PNG and GIF and reopened from the project with the same pixels; a
// letter no installed font has is told beside the text box, without a message box.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include "codecs/gif_oracle.h"
#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/main_window/text_tabs.h"
#include "objects/text/smooth_label.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "support/ink_measure.h"
#include "tests/editor/editing_form.h"

namespace {
constexpr int kPoints = 48;

// The canvas as every save renders it.
QImage Canvas(TForm1& form) {
  return form.RenderBannerBitmap().convertToFormat(QImage::Format_RGB32);
}

// Types `text` key by key as a keyboard of its script does: each key press brings one letter
// (a letter outside the 16-bit range comes as its two halves together).
void TypeLetters(QWidget* box, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString letter = text.mid(i, n);
    i += n - 1;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, letter);
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
  }
}

// The largest difference of a colour channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32),
               y = b.convertToFormat(QImage::Format_RGB32);
  if (x.size() != y.size()) return 255;
  int worst = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

// How alike the ink of a banner on white is to Qt's drawing of `text`.
double InkLike(const QImage& canvas, const QString& family, const QString& text) {
  return inkmeasure::InkOverlap(inkmeasure::InkOnBackground(canvas, qRgb(255, 255, 255)),
                                inkmeasure::QtTextDrawing(family, kPoints * 96 / 72, text));
}

class TextScriptsWindowTest : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    form->QvdDirectory = testsupport::scratchDir() + "/projects/";
    QDir().mkpath(form->QvdDirectory);
    gif = std::make_unique<TfrmGifCompress>();
    png = std::make_unique<TfrmpngCompress>();
    frmGifCompress = gif.get();
    frmpngCompress = png.get();
    form->suiPageControl1->setCurrentWidget(form->suiTabSheet7);  // the Text tab, as one types
  }
  void TearDown() override {
    frmGifCompress = nullptr;
    frmpngCompress = nullptr;
    EditingTest::TearDown();
  }

  // A new text as a user makes one: the font chosen in the list, the size and letter spacing
  // set, then the text typed into the text box.
  TSmoothLabel3D* type(const QString& family, const QString& text) {
    // Arial is no family of its own here (fontconfig gives Liberation Sans for it): with no
    // entry chosen the tab gives a text Arial.
    form->TreeNT1->setCurrentItem(nullptr);
    form->TreeNT1->clearSelection();
    for (int i = 0; i < form->TreeNT1->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = form->TreeNT1->topLevelItem(i);
      if (TForm1::StripFontTags(TForm1::FontItemText(item)) == family)
        form->TreeNT1->setCurrentItem(item);
    }
    form->suiSpinEdit10->setValueSilently(kPoints);
    // No extra between the letters: the canvas places them as Qt's drawing does.
    form->suiSpinEdit12->setValueSilently(-1);
    form->TntEdit1->setFocus();
    TypeLetters(form->TntEdit1, text);
    return form->CurrentText;
  }

  // Saves the banner under `file` through the Save dialog; the compress dialog that comes up
  // saves as it proposes.
  void save(const QString& file) {
    QTimer::singleShot(0, [file] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      testsupport::acceptFileDialog(dialog, file);
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [this] {
      for (TCompressDialog* d : std::initializer_list<TCompressDialog*>{gif.get(), png.get()})
        if (d->isVisible()) d->suiButton1->click();
    });
    closer.start(10);
    form->ChangesMade = true;
    form->Button1Click();
  }

  std::unique_ptr<TfrmGifCompress> gif;
  std::unique_ptr<TfrmpngCompress> png;
};
}  // namespace

TEST_F(TextScriptsWindowTest, EveryScriptTypedIsDrawnSavedAndReopenedInItsOrder) {
  ASSERT_TRUE(testsupport::requireFile("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                       "fonts-droid-fallback"));
  ASSERT_TRUE(testsupport::requireFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "fonts-dejavu-core"));
  struct Case {
    const char* name;
    const char* family;
    const char* text;
    bool latin;
  };
  const Case cases[] = {
      {"latin", "Arial", "Quorvex banner", true},
      {"latin words", "DejaVu Sans", "Hello World", true},
      {"latin digits", "DejaVu Sans", "Sale now -50%", true},
      {"latin capitals", "DejaVu Sans", "Tokyo Office Ag", true},
      {"latin short", "Arial", "New Text", true},
      {"hebrew", "Arial", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", false},
      {"arabic", "Arial",
       "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", false},
      {"arabic dejavu", "DejaVu Sans",
       "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", false},
      {"cjk", "Arial", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", false},
      {"latin and hebrew", "Arial", "Sale \u05e9\u05dc\u05d5\u05dd 50%", false},
      {"latin and arabic", "Arial", "Hello \u0645\u0631\u062d\u0628\u0627 2024", false},
      {"latin and cjk", "Arial", "Tokyo \u65e5\u672c\u8a9e", false},
      {"greek", "Arial", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", false},
      {"cyrillic", "Arial", "\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440", false},
  };
  const QString dir = testsupport::scratchDir() + "/";
  form->Preview->resize(728, 90);
  double floor = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromUtf8(c.text);
    form->CleanPreview();
    TSmoothLabel3D* label = type(c.family, text);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->CaptionW(), text);
    EXPECT_FALSE(form->lblMissingLetters->isVisible());
    const QImage canvas = Canvas(*form);
    const double like = InkLike(canvas, c.family, text);
    if (c.latin) {
      floor = std::min(floor, like);
      continue;  // the texts of the other scripts are held to what Latin texts reach
    }
    EXPECT_GE(like, floor);

    // The PNG holds the canvas; the GIF holds its ink, in the colours it was reduced to.
    std::string stem = c.name;
    std::replace(stem.begin(), stem.end(), ' ', '_');
    const QString name = QString::fromStdString(stem);
    save(dir + name + ".png");
    EXPECT_EQ(QImage(dir + name + ".png").convertToFormat(QImage::Format_RGB32), canvas);
    save(dir + name + ".gif");
    QFile file(dir + name + ".gif");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const giforacle::Gif decoded = giforacle::Decode(file.readAll());
    ASSERT_TRUE(decoded.ok);
    const std::vector<QImage> shown = giforacle::Coalesce(decoded);
    ASSERT_EQ(shown.size(), 1u);
    // Reduced to the GIF's colours, no pixel strays from the canvas by more than a step.
    EXPECT_LE(LargestDifference(shown.front(), canvas), 16);

    // The project written beside the save reopens with the text drawn as before.
    EditingForm reopened;
    reopened.show();
    testsupport::clearPrompts();  // the scratch program folder has no ruler pictures
    ASSERT_TRUE(
        reopened.LoadProject(&reopened, form->QvdDirectory + name + ".QVD", nullptr, false));
    EXPECT_EQ(Canvas(reopened), canvas);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join("|").toStdString();
  }
  EXPECT_GT(floor, 0.8) << "Latin texts themselves";
}

TEST_F(TextScriptsWindowTest, ALetterNoFontHasIsToldBesideTheTextBoxAndDrawnAsABox) {
  // A Gothic letter: no installed font has one. The note comes with the keystroke that brings
  // the letter and goes with the one that takes it away; no message box on the way.
  const QString gothic = QString::fromUcs4(U"\U00010348");
  TSmoothLabel3D* label = type("Arial", "Sale ");
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(form->lblMissingLetters->isVisible());
  TypeLetters(form->TntEdit1, gothic);
  EXPECT_EQ(label->CaptionW(), "Sale " + gothic);
  EXPECT_TRUE(form->lblMissingLetters->isVisible());
  EXPECT_EQ(form->lblMissingLetters->text(),
            "The letter \"" + gothic + "\" (U+10348) cannot be drawn with the fonts installed.");
  // The canvas shows the font's missing-glyph box where Qt's drawing shows it.
  EXPECT_GE(InkLike(Canvas(*form), "Arial", "Sale " + gothic), 0.8);
  QTest::keyClicks(form->TntEdit1, "!");
  EXPECT_TRUE(form->lblMissingLetters->isVisible());
  EXPECT_TRUE(promptTexts().isEmpty());

  // The note keeps beside the text box, whole, and the box keeps room to type in.
  const QRect box(form->TntEdit1->mapTo(form.get(), QPoint()), form->TntEdit1->size());
  const QRect note(form->lblMissingLetters->mapTo(form.get(), QPoint()),
                   form->lblMissingLetters->size());
  EXPECT_FALSE(box.intersects(note));
  EXPECT_GE(box.width(), 150);
  EXPECT_GE(note.height(), form->lblMissingLetters->heightForWidth(note.width()));
  form->suiTabSheet7->grab().save(QDir(testsupport::outputDir()).filePath("text_tab_note.png"));

  QTest::keyClick(form->TntEdit1, Qt::Key_Backspace);
  QTest::keyClick(form->TntEdit1, Qt::Key_Backspace);
  EXPECT_EQ(label->CaptionW(), "Sale ");
  EXPECT_FALSE(form->lblMissingLetters->isVisible());

  // Letters the fonts have in their upright style only: the note says it is the style.
  TypeLetters(form->TntEdit1, QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627"));
  EXPECT_FALSE(form->lblMissingLetters->isVisible());
  form->suiRadioGroup8->SetItemIndex(1);  // Italic
  form->RadioGroup1Click();
  EXPECT_TRUE(form->lblMissingLetters->isVisible());
  EXPECT_TRUE(form->lblMissingLetters->text().contains(" cannot be drawn in italic with"))
      << form->lblMissingLetters->text().toStdString();
  form->suiRadioGroup8->SetItemIndex(0);
  form->RadioGroup1Click();
  EXPECT_FALSE(form->lblMissingLetters->isVisible());

  // Another text without such letters, chosen on the canvas, takes the note away.
  form->NewSmoothTextClick();
  form->ShowTextOnTabs(form->CurrentText);
  EXPECT_FALSE(form->lblMissingLetters->isVisible());
  form->ShowTextOnTabs(label);
  EXPECT_FALSE(form->lblMissingLetters->isVisible());
  EXPECT_TRUE(promptTexts().isEmpty());
}

TEST(MissingLettersNote, NamesAFewLettersAndTheStyle) {
  EXPECT_EQ(texttab::MissingLettersNote({}), "");
  EXPECT_EQ(texttab::MissingLettersNote({"x"}),
            "The letter \"x\" (U+0078) cannot be drawn with the fonts installed.");
  EXPECT_EQ(texttab::MissingLettersNote({"x", QString::fromUtf8("e\u0301")}, "bold"),
            QString::fromUtf8("The letters \"x\" (U+0078) and \"e\u0301\" (U+0065 U+0301) cannot "
                              "be drawn in bold with the fonts installed."));
  EXPECT_EQ(texttab::MissingLettersNote({"a", "b", "c", "d", "e", "f"}),
            "The letters \"a\" (U+0061), \"b\" (U+0062), \"c\" (U+0063), \"d\" (U+0064) and 2 "
            "more cannot be drawn with the fonts installed.");
}
