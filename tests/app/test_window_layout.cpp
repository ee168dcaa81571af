// The program's animation, re-order, design-variation, web-code and social-network windows as a
// user sees them: every button and label inside its window and its boxes, wide enough for its
// caption and clear of every other, each window rendered for a reviewer to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>

#include "animation/frame_animation.h"
#include "animation/frm_transition_animation.h"
#include "animation/one_step_animation.h"
#include "app/program.h"
#include "editor/dlg_power_preview.h"
#include "editor/dlg_power_viewer.h"
#include "editor/dlg_reorder.h"
#include "editor/frm_options_v6.h"
#include "editor/main_window.h"
#include "platform/folders.h"
#include "publish/frm_add_html.h"
#include "publish/frm_banner_rotator_code.h"
#include "publish/frm_facebook_banner.h"
#include "publish/frm_facebook_login.h"
#include "publish/frm_facebook_upload.h"
#include "publish/frm_mouse_over.h"
#include "support/test_support.h"

// Every button and label of a window or tab inside it and inside each box that holds it (a
// box clips what sticks out), wide enough for its caption and clear of the others.
static void CheckPage(const QString& name, QWidget* w, int slack = 0) {
  w->grab().save(testsupport::outputDir() + "/window_" + name + ".png");
  QList<QRect> rects;
  QList<QString> names;
  for (QWidget* c : w->findChildren<QWidget*>()) {
    auto* button = qobject_cast<QAbstractButton*>(c);
    auto* label = qobject_cast<QLabel*>(c);
    if ((!button && !label) || !c->isVisibleTo(w) || c->width() == 0) continue;
    const QString text = button ? button->text() : label->text();
    const QString id = name + ": " + c->objectName() + " \"" + text + "\"";
    const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
    EXPECT_TRUE(w->rect().contains(r)) << id.toStdString();
    for (QWidget* box = c->parentWidget(); box && box != w; box = box->parentWidget())
      EXPECT_TRUE(QRect(box->mapTo(w, QPoint(0, 0)), box->size()).contains(r))
          << "clipped by " << box->objectName().toStdString() << ": " << id.toStdString();
    if (!text.isEmpty()) {
      EXPECT_GE(r.width() + slack, c->sizeHint().width())
          << "caption cut off: " << id.toStdString();
    }
    for (qsizetype j = 0; j < rects.size(); ++j)
      EXPECT_FALSE(r.intersects(rects[j]))
          << id.toStdString() << " over " << names[j].toStdString();
    rects << r;
    names << id;
  }
}

TEST(WindowLayout, ButtonsInsideTheirWindowAndApart) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  // The viewer as a run leaves it: five variations of the new banner.
  TPowerOptions variations;
  variations.Count = 5;
  ASSERT_TRUE(dlgPowerViewer->GenerateCombinations(*Form1, variations));
  // clang-format off
  const std::pair<const char*, QWidget*> windows[] = {
      {"one_step", frmOneStepAnimation},
      {"frame_by_frame", frmAnimation},
      {"slide_show", frmTransitionAnimation},
      {"reorder", dlgReOrder},
      {"power_preview", dlgPowerPreview},
      {"power_viewer", dlgPowerViewer},
      {"fb_login", frmfacebook_login},
      {"fb_upload", frmFacebookUpload},
      {"fb_banner", frmFacebookBanner},
      {"add_html", frmAddHTMLCode},
      {"mouse_over", frmMouseOver},
      {"rotator_code", frmBannerRotatorCode},
  };
  // clang-format on
  for (const auto& [name, w] : windows) {
    ASSERT_NE(w, nullptr) << name;
    w->show();
    QApplication::processEvents();
    CheckPage(QString::fromLatin1(name), w);
    w->hide();
  }
  DestroyProgramWindows();
}

TEST(WindowLayout, OptionsTabsWholeAndApart) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  {
    TfrmOptionsV6 options(Form1);  // gone before its owner
    options.Fill(*Form1);
    options.show();
    for (int i = 0; i < options.suiPageControl1->count(); ++i) {
      options.suiPageControl1->setCurrentIndex(i);
      QApplication::processEvents();
      CheckPage(QStringLiteral("options_%1").arg(i + 1), &options);
    }
  }
  DestroyProgramWindows();
}

// The main window's tabs, where several commands put their buttons beside the first ones.
TEST(WindowLayout, MainWindowTabsWholeAndApart) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  Form1->show();
  QTabWidget* tabs = Form1->suiPageControl1;
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QApplication::processEvents();
    // A few pixels of a radio caption's margin may go where the tab is full.
    CheckPage(QStringLiteral("main_tab_%1").arg(i + 1), tabs->currentWidget(), 6);
  }
  Form1->hide();
  DestroyProgramWindows();
}
