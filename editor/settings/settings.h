// The settings fields of the main window, named like their stored values, with their loader
// and writer. The main window inherits them so other windows read Form1->TextureDirectory etc.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "editor/settings/ftp_sites.h"
#include "platform/color.h"
#include "platform/registry.h"

// Where the settings live inside the settings store.
inline const QString kSettingsKey = QStringLiteral("SOFTWARE\\Quorvex 9");
// Proposed as the link target of generated HTML until the user sets a site of their own.
inline const QString kDefaultWebSite = QStringLiteral("https://www.example.com/");

struct TForm1Settings {
  int BannerHeight = 60;
  int BannerWidth = 468;
  int FontSize = 12;
  QString SaveDirectory;
  QString QvdDirectory;
  QString ImageDirectory;
  QString BackgroundDirectory;
  QString TextureDirectory;
  QString FrameDirectory;
  bool ShowFontStyle = true;
  bool UseFontDiskCache = false;
  int FileFormat = 2;  // 0 JPEG (".jpeg"), 1 JPG (".jpg"), 2 GIF, 3 BMP, 4 PNG
  QString Version;
  QString MinorVersion;
  bool Crunch = true;
  int CrunchSize = 100;
  int Undo = 20;
  QString PreviewPanelImage;
  TColor PreviewPanelColor{0xFF0000};
  TColor PreviewWebPageColor{0xFFFFD7};
  bool PreviewUseImage = true;
  QString DefaultWebSite = kDefaultWebSite;
  QString DefaultWebImageDirectory = QStringLiteral("images");
  bool CheckForUpdate = true;
  int UpdateInterval = 20;
  TDateTime LastDateChecked = 0;
  int CustomColor1 = 0, CustomColor2 = 0, CustomColor3 = 0, CustomColor4 = 0;
  int CustomColor5 = 0, CustomColor6 = 0, CustomColor7 = 0, CustomColor8 = 0;
  int CustomColor9 = 0, CustomColor10 = 0, CustomColor11 = 0, CustomColor12 = 0;
  int CustomColor13 = 0, CustomColor14 = 0, CustomColor15 = 0, CustomColor16 = 0;
  bool PreviewAfterSave = true;
  bool ImageShackAfterSave = false;
  bool CompatibleSaving = false;
  QString File1, File2, File3, File4;
  QString FBUser;
  QString FBPass;  // kept in the protected form
  // The social network's plain-HTTP pages, its HTTPS login form and its upload host.
  QString FBWebHost = QStringLiteral("http://www.facebook.com");
  QString FBLoginHost = QStringLiteral("https://www.facebook.com");
  QString FBUploadHost = QStringLiteral("http://www.upload.facebook.com");

  // The stored FTP sites; free entries have an empty Host.
  TFTPSites FTPSites;

  // Reads every value (writing the first-run values when the key is new); the registry file
  // defaults to the program's settings file. Never raises: a file that could not be read is
  // told once and the defaults are taken, and a failed write is told.
  void LoadSettings();
  void LoadSettings(TRegistry& reg);
  // Writes every value. The program's own writer tells the user when the store cannot be
  // written and returns false; the one given a registry raises ERegistryException.
  bool SaveSettings();
  void SaveSettings(TRegistry& reg);
  // Start-up's note of the update-check day: when today is past LastDateChecked +
  // UpdateInterval days, today is written to the store; the field keeps its value. A failed
  // write is told (given a registry: raised).
  void UpdateLastDateChecked();
  void UpdateLastDateChecked(TRegistry& reg);

  // The FTP site list in ConfigDirectory() + "ftpsites.txt". A list that cannot be read is
  // told by the load and never written over; its sites live in memory, and a save with nothing
  // changed since that load has nothing more to tell.
  void LoadFtpSites();
  void SaveFtpSites();

  // The sixteen custom colours in order.
  std::array<int*, 16> CustomColors();

 private:
  // The table as the last load left it, when that load could not read the list.
  std::optional<TFTPSites> unreadSites_;
};
