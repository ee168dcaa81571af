// The program's animation, re-order and social-network windows as a user sees them: every button
// inside its window, wide enough for its caption and clear of every other, each window rendered for
// a reviewer to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

#include "animation/frame_animation.h"
#include "animation/frm_transition_animation.h"
#include "animation/one_step_animation.h"
#include "app/program.h"
#include "editor/dlg_reorder.h"
#include "platform/folders.h"
#include "publish/frm_facebook_banner.h"
#include "publish/frm_facebook_login.h"
#include "publish/frm_facebook_upload.h"
#include "support/test_support.h"

TEST(WindowLayout, ButtonsInsideTheirWindowAndApart) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  const std::pair<const char*, QWidget*> windows[] = {
      {"one_step", frmOneStepAnimation},
      {"frame_by_frame", frmAnimation},
      {"slide_show", frmTransitionAnimation},
      {"reorder", dlgReOrder},
      {"fb_login", frmfacebook_login},
      {"fb_upload", frmFacebookUpload},
      {"fb_banner", frmFacebookBanner},
  };
  for (const auto& [name, w] : windows) {
    ASSERT_NE(w, nullptr) << name;
    w->show();
    QApplication::processEvents();
    w->grab().save(testsupport::outputDir() + "/window_" + name + ".png");
    QList<QRect> rects;
    QList<QString> names;
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      if (!b->isVisibleTo(w) || b->width() == 0) continue;
      rects << QRect(b->mapTo(w, QPoint(0, 0)), b->size());
      names << b->objectName() + " \"" + b->text() + "\"";
      buttons << b;
    }
    for (qsizetype i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(w->rect().contains(rects[i])) << name << ": " << names[i].toStdString();
      if (!buttons[i]->text().isEmpty()) {
        EXPECT_GE(rects[i].width(), buttons[i]->sizeHint().width())
            << name << ": caption cut off: " << names[i].toStdString();
      }
      for (qsizetype j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(rects[i].intersects(rects[j]))
            << name << ": " << names[i].toStdString() << " over " << names[j].toStdString();
    }
    w->hide();
  }
  DestroyProgramWindows();
}
