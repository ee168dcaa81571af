// TdlgBannerRotator: the "Create Banner Ad Rotator" dialog; up to ten banners with their links
// and alt texts, the rotator's settings, the download check of every address and the hand-over
// of the generated code to the code window.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

#include "publish/web_code/banner_rotator.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TFoldPanel;
class TRadioGroup;

class TdlgBannerRotator : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgBannerRotator(QWidget* parent = nullptr);

  TRadioGroup* suiRadioGroup2 = nullptr;  // rotator type
  TRadioGroup* suiRadioGroup1 = nullptr;  // click behaviour
  QSpinBox* SuiSpinEdit1 = nullptr;       // seconds per banner
  QSpinBox* suiSpinEdit2 = nullptr;       // width
  QSpinBox* suiSpinEdit3 = nullptr;       // height
  QSpinBox* BannerNumber = nullptr;
  QListWidget* suiListBox1 = nullptr;  // addresses that failed the download check; never shown
  QPushButton* suiButton1 = nullptr;   // OK
  QPushButton* suiButton2 = nullptr;   // Create Banner Rotator
  TFoldPanel* suiPanel1 = nullptr;
  // The ten rows: address, link, alt text.
  struct Row {
    QLineEdit* address;
    QLineEdit* link;
    QLineEdit* altText;
  };
  std::array<Row, 10> Rows{};
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr,
            *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr,
            *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr,
            *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr,
            *Edit17 = nullptr, *Edit18 = nullptr, *Edit19 = nullptr, *Edit20 = nullptr,
            *Edit21 = nullptr, *Edit22 = nullptr, *Edit23 = nullptr, *Edit24 = nullptr,
            *Edit25 = nullptr, *Edit26 = nullptr, *Edit27 = nullptr, *Edit28 = nullptr,
            *Edit29 = nullptr, *Edit30 = nullptr;

  bool ErrorFlag = false;
  int BannerHeight = 60;
  int BannerWidth = 468;
  // Time-outs of each test download. The checks run side by side, so ten unreachable or silent
  // addresses take about one connect or stall time-out, not ten.
  long DownloadConnectTimeoutMs = 4000;
  long DownloadStallTimeoutSec = 5;
  long DownloadTimeoutMs = 30000;
  // The user stopped the download check; no code window is shown.
  bool CheckCancelled = false;

  void FormCreate();
  void FormShow();
  void LMDShapeButton23Click();  // Create Banner Rotator
  int CountBanners() const;
  // The banner's type by its address, with the download check (a failed download is listed).
  QString GetBannerType(const QString& address);
  void CheckImageBanner(const QString& address);
  void CheckFlashBanner(const QString& address);
  QStringList FailedAddresses() const;
  // Runs the download checks collected by GetBannerType side by side, off the window's thread,
  // and lists the addresses that failed; false when the user cancelled.
  bool CheckAddresses();
  // Generates the code into the code window's memo; false when an address had no known type.
  bool GenerateCode();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Download(const QString& address, const QString& name);
  std::vector<TRotatorBanner> CountedBanners() const;
  struct PendingCheck {
    QString address;
    QString file;  // empty: no usable local name, so the check fails at once
  };
  std::vector<PendingCheck> pending_;
};

extern TdlgBannerRotator* dlgBannerRotator;
