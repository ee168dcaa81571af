// F1 in each of the program's windows opens that window's help page: each window shown, a control
// inside it focused, F1 pressed there, and the page a recording opener receives compared.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "animation/frame_by_frame/frame_animation.h"
#include "animation/one_step/one_step_animation.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "app/program.h"
#include "editor/dialogs/dlg_power_preview.h"
#include "editor/dialogs/dlg_power_viewer.h"
#include "editor/dialogs/frm_options_v6.h"
#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "platform/folders.h"
#include "publish/image_host/frm_imageshack.h"
#include "publish/social/frm_facebook_banner.h"
#include "publish/social/frm_facebook_login.h"
#include "publish/social/frm_facebook_upload.h"
#include "publish/web_code/dlg_banner_rotator.h"
#include "publish/web_code/frm_add_html.h"
#include "publish/web_code/frm_mouse_over.h"
#include "support/test_support.h"
#include "tools/frm_color_converter.h"
#include "tools/frm_color_picker.h"
#include "tools/frm_image_edit.h"
#include "tools/frm_slice_image.h"

namespace {
// The first control of `window` that takes the keyboard focus.
QWidget* focusableControl(QWidget* window) {
  for (QWidget* c : window->findChildren<QWidget*>())
    if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) return c;
  return nullptr;
}
}  // namespace

TEST(WindowHelp, F1InEachWindowOpensItsOwnPage) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  Form1->show();
  testsupport::clearPrompts();
  testsupport::RecordingToolOnPath opener("xdg-open");
  {
    TfrmOptionsV6 options(Form1);  // made by its command, gone before its owner
    options.Fill(*Form1);
    // clang-format off
    const struct {
      const char* name;
      QWidget* window;
      int context;
    } cases[] = {
        {"one step", frmOneStepAnimation, 31},
        {"frame by frame", frmAnimation, 32},
        {"mouse-over", frmMouseOver, 34},
        {"link code", frmAddHTMLCode, 35},
        {"banner rotator", dlgBannerRotator, 40},
        {"power preview", dlgPowerPreview, 50},
        {"power viewer", dlgPowerViewer, 51},
        {"options", &options, 66},
        {"image edit", frmImageEdit, 75},
        {"slide show", frmTransitionAnimation, 77},
        {"image host", frmImageShack, 81},
        {"social upload", frmFacebookUpload, 81},
        {"profile banner", frmFacebookBanner, 81},
        {"slice image", frmSliceImage, 81},
        // Windows the table gives no page of their own: the start page.
        {"colour converter", frmColorConverter, 0},
        {"colour picker", frmColorPicker, 0},
        {"social log-in", frmfacebook_login, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_NE(c.window, nullptr);
      c.window->show();
      QApplication::processEvents();
      QWidget* control = focusableControl(c.window);
      ASSERT_NE(control, nullptr);
      control->setFocus();
      QFile::remove(opener.log());
      QTest::keyClick(control, Qt::Key_F1);
      EXPECT_EQ(opener.waitForLines(1).join(' ').toStdString(),
                help::TopicPath(c.context).toStdString());
      c.window->hide();
    }
  }
  for (const PromptRequest& r : testsupport::prompts()) ADD_FAILURE() << r.text.toStdString();
  Form1->hide();
  DestroyProgramWindows();
}
