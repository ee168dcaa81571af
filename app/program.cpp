// The program block.
#include "app/program.h"

#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QThread>
#include <QTimer>
#include <memory>

#include "animation/animation_list_commands.h"
#include "animation/frame_by_frame/frame_animation.h"
#include "animation/one_step/one_step_animation.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "app/command_line.h"
#include "app/splash.h"
#include "app/termination_signals.h"
#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/dialogs/about_box.h"
#include "editor/dialogs/dlg_add_image.h"
#include "editor/dialogs/dlg_power_preview.h"
#include "editor/dialogs/dlg_power_viewer.h"
#include "editor/dialogs/dlg_reorder.h"
#include "editor/hooks/image_shack_result.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "publish/ftp/dlg_ftp.h"
#include "publish/ftp/dlg_ftp_properties.h"
#include "publish/ftp/dlg_select_ftp.h"
#include "publish/image_host/frm_imageshack.h"
#include "publish/image_host/image_host_links.h"
#include "publish/program_publish_windows.h"
#include "publish/social/frm_facebook_banner.h"
#include "publish/social/frm_facebook_login.h"
#include "publish/social/frm_facebook_upload.h"
#include "publish/web_code/dlg_banner_rotator.h"
#include "publish/web_code/frm_add_html.h"
#include "publish/web_code/frm_banner_rotator_code.h"
#include "publish/web_code/frm_mouse_over.h"
#include "publish/web_code/web_code_commands.h"
#include "tools/frm_character_map.h"
#include "tools/frm_color_converter.h"
#include "tools/frm_color_picker.h"
#include "tools/frm_image_edit.h"
#include "tools/frm_slice_image.h"
#include "tools/tool_commands.h"

namespace {
struct ProgramWindow {
  const char* name;
  std::function<void()> create;
  std::function<void()> destroy;
};

template <typename T>
ProgramWindow window(const char* name, T*& global) {
  return {name, [&global] { global = new T; },
          [&global] {
            delete global;
            global = nullptr;
          }};
}

// The one-step window, with the main window's hooks into it.
ProgramWindow oneStepWindow() {
  return {"frmOneStepAnimation",
          [] {
            frmOneStepAnimation = new TfrmOneStepAnimation;
            Form1->OneStep.Show = [] { frmOneStepAnimation->ShowFromMainWindow(); };
            Form1->OneStep.AnimationFields = [] { return frmOneStepAnimation->AnimationFields(); };
            Form1->OneStep.SetAnimationFields = [](const QvdAnimation& a) {
              frmOneStepAnimation->SetAnimationFields(a);
            };
          },
          [] {
            if (Form1) Form1->OneStep = {};
            delete frmOneStepAnimation;
            frmOneStepAnimation = nullptr;
          }};
}

// The frame-by-frame window, with the main window's hooks into it. The slide-show window puts
// its list reader into AnimationLists.OpenSlideShowList.
ProgramWindow frameAnimationWindow() {
  return {"frmAnimation",
          [] {
            frmAnimation = new TfrmAnimation;
            frmAnimation->WritePreviewPage = [](const QString& path, int height, int width) {
              Form1->WritePreviewPage(path, height, width);
            };
            TAnimationListHooks& hooks = Form1->AnimationLists;
            hooks.ShowFrameByFrame = [] { frmAnimation->ShowFromMainWindow(); };
            hooks.OpenList = [](const QString& path) {
              animlist::OpenListFile(
                  path, [](const QString& p) { frmAnimation->OpenFromRecentFiles(p); },
                  Form1->AnimationLists.OpenSlideShowList);
            };
            Form1->AddSavedBannerToAnimationList = [](const QString& file) {
              frmAnimation->AddSavedBanner(file);
            };
          },
          [] {
            if (Form1) {
              Form1->AnimationLists.ShowFrameByFrame = {};
              Form1->AnimationLists.OpenList = {};
              Form1->AddSavedBannerToAnimationList = {};
            }
            delete frmAnimation;
            frmAnimation = nullptr;
          }};
}

// The slide-show window, with the main window's hooks into it.
ProgramWindow slideShowWindow() {
  return {"frmTransitionAnimation",
          [] {
            frmTransitionAnimation = new TfrmTransitionAnimation;
            Form1->SlideShow.Show = [] { frmTransitionAnimation->ShowFromMainWindow(); };
            Form1->AnimationLists.OpenSlideShowList = [](const QString& path) {
              frmTransitionAnimation->ShowFromMainWindow();
              frmTransitionAnimation->OpenFile(path);
            };
          },
          [] {
            if (Form1) {
              Form1->SlideShow = {};
              Form1->AnimationLists.OpenSlideShowList = {};
            }
            delete frmTransitionAnimation;
            frmTransitionAnimation = nullptr;
          }};
}

// The fixed creation order.
std::vector<ProgramWindow> programWindows() {
  return {
      window("DataModule1", DataModule1),
      window("Form1", Form1),
      window("dlgAddImage", dlgAddImage),
      window("frmAddHTMLCode", frmAddHTMLCode),
      window("frmMouseOver", frmMouseOver),
      oneStepWindow(),
      slideShowWindow(),
      window("dlgFTP", dlgFTP),
      window("dlgFTPProperties", dlgFTPProperties),
      window("dlgSelectFTPSites", dlgSelectFTPSites),
      window("dlgBannerRotator", dlgBannerRotator),
      window("dlgPowerPreview", dlgPowerPreview),
      window("dlgPowerViewer", dlgPowerViewer),
      window("dlgReOrder", dlgReOrder),
      window("frmGifCompress", frmGifCompress),
      window("frmJpegCompress", frmJpegCompress),
      window("frmBannerRotatorCode", frmBannerRotatorCode),
      window("frmAboutBox", frmAboutBox),
      window("frmCharacterMap", frmCharacterMap),
      window("frmpngCompress", frmpngCompress),
      window("frmFacebookUpload", frmFacebookUpload),
      window("frmImageEdit", frmImageEdit),
      frameAnimationWindow(),
      window("frmColorConverter", frmColorConverter),
      window("frmColorPicker", frmColorPicker),
      window("frmImageShack", frmImageShack),
      window("frmfacebook_login", frmfacebook_login),
      window("frmFacebookBanner", frmFacebookBanner),
      window("frmSliceImage", frmSliceImage),
  };
}
}  // namespace

void CreateProgramWindows(const std::function<void(const QString&)>& created) {
  for (const ProgramWindow& w : programWindows()) {
    w.create();
    if (created) created(QString::fromLatin1(w.name));
  }
  InstallToolCommands(*Form1);
  Form1->PublishWindows = std::make_unique<TProgramPublishWindows>();
  // The web-code windows join the main window's commands once they all exist.
  // The preview page shows the links of the last image-host upload, as the host window shows them.
  webcodecommands::Install(*Form1, [] {
    TImageHostLinks links;
    if (!Form1 || !Form1->PublishWindows) return links;
    const TImageShackResult r = Form1->PublishWindows->ImageShackResult();
    links.ImageLink = SafeWebLink(r.ImageLink);
    links.DonePage = SafeWebLink(r.DonePage);
    links.Filesize = r.Filesize;
    return links;
  });
}

void DestroyProgramWindows() {
  if (Form1) Form1->PublishWindows.reset();
  const auto windows = programWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) it->destroy();
}

void SetProgramIdentity() {
  QApplication::setApplicationName(QStringLiteral("Quorvex"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quorvex"));
  QGuiApplication::setDesktopFileName(QStringLiteral(QUORVEX_APP_ID));
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/quorvex-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);
}

void KeepNoCoreFiles() {
  const rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

int RunProgram(const QStringList& arguments) {
  // A termination signal closes what is open over the windows, as Escape would (a dialog's own
  // Cancel stops its work and rolls back what it started), then leaves the loop.
  int signalled = 0;
  QTimer closing;
  closing.setInterval(20);
  QObject::connect(&closing, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      return;
    }
    // Only the message loop itself is left: before it runs, leaving would do nothing, and a loop
    // nested in a command would end with the command still in the middle of its work.
    if (QThread::currentThread()->loopLevel() != 1) return;
    closing.stop();
    if (Form1) Form1->ExitHook();
    QCoreApplication::exit(128 + signalled);
  });
  const TTerminationSignals terminations([&](int number) {
    if (signalled) return;
    signalled = number;
    closing.start();
  });

  auto splash = std::make_unique<TfrmSplash>();
  splash->show();
  splash->repaint();  // the loop does not run while the windows are made
  QCoreApplication::processEvents();
  SetProgramIdentity();

  CreateProgramWindows();
  const QString file = arguments.value(1);
  const bool list = !file.isEmpty() && IsAnimationListName(file);
  if (!file.isEmpty() && !list) Form1->OpenCommandLineProject(file);
  splash.reset();

  Form1->show();
  // A list opens in its window over the main window, as the recent-files menu opens it.
  if (list) Form1->openfilefrommenuclick(Form1, file);
  // For the tests that start the program: leave the loop after this many milliseconds.
  bool timed = false;
  const int quitAfter = qEnvironmentVariableIntValue("QUORVEX_QUIT_AFTER_MS", &timed);
  if (timed) QTimer::singleShot(quitAfter, [] { QCoreApplication::exit(0); });
  const int rc = QApplication::exec();
  DestroyProgramWindows();
  return rc;
}
