// Loading and saving the main window's settings.
#include "editor/settings/settings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/prompt.h"

namespace {
// This runs on every load, not just the first run, so a project folder deleted in between is made
// again. The folder name is appended directly, so the documents path must end in a separator. With
// no documents path, or when the folder cannot be made, the program's own folder is the answer.
QString defaultProjectFolder() {
  const QString docs = GetSpecialFolderPath();
  if (!docs.isEmpty()) {
    const QString folder = docs + QStringLiteral("Quorvex 9/");
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder)) return folder;
  }
  return ProgramDirectory();
}

// The slash at the end belongs to the value that is stored, and followOwnData keeps it when it
// moves a path to the running program.
QString contentFolder(const char* name) {
  return ProgramDirectory() + QLatin1String(name) + QLatin1Char('/');
}

// The first run stores the program's own data folders by their full path. When that path is
// another copy's data (a build folder, before the program was installed), the value follows the
// program that runs now; a folder or picture the user chose elsewhere stays as set.
QString followOwnData(const QString& stored) {
  // The comparison is exact and case-sensitive, and it looks at the last part of the path alone,
  // so this list by itself does not prove that a path is the program's own.
  static const QStringList own = {"backgrounds", "textures",     "images",
                                  "frames",      "preview9.bmp", "preview8.bmp"};
  // cleanPath drops the slash at the end; without that, fileName() of "/build/textures/" would be
  // empty and no folder would match the list.
  const QFileInfo info(QDir::cleanPath(stored));
  if (stored.isEmpty() || !own.contains(info.fileName())) return stored;
  const QString copy = IncludeTrailingPathDelimiter(info.path());
  // A folder counts as another copy when it differs from the running program's and holds all three
  // markers. With the program in "/opt/q/", a stored "/build/textures/" becomes "/opt/q/textures/"
  // if "/build/" has them. A user's own "/home/me/textures/" without them beside it stays, and so
  // does a path whose copy has since been deleted.
  const bool isCopy = copy != ProgramDirectory() && QFileInfo(copy + "preview9.bmp").isFile() &&
                      QFileInfo(copy + "textures").isDir() &&
                      QFileInfo(copy + "backgrounds").isDir();
  if (!isCopy) return stored;
  return ProgramDirectory() + info.fileName() + (stored.endsWith('/') ? "/" : "");
}

// A value of another kind counts as missing, so one damaged entry never stops start-up.
template <typename T, typename Read>
T readOr(const TRegistry& reg, const QString& name, T missing, Read read) {
  // An absent value is answered here without a read; the catch below deals with a value that is
  // there but cannot be read as T. Exceptions of other types still reach the caller.
  if (!reg.ValueExists(name)) return missing;
  try {
    return (reg.*read)(name);
  } catch (const ERegistryException&) {
    return missing;
  }
}
int readInt(const TRegistry& reg, const QString& name, int missing) {
  return readOr(reg, name, missing, &TRegistry::ReadInteger);
}
// Flags are read as integers, so any number but 0 is true, and an entry that cannot be read as a
// number gives the default.
bool readBool(const TRegistry& reg, const QString& name, bool missing) {
  return readInt(reg, name, missing ? 1 : 0) != 0;
}
QString readString(const TRegistry& reg, const QString& name, const QString& missing) {
  return readOr(reg, name, missing, &TRegistry::ReadString);
}
TDateTime readDate(const TRegistry& reg, const QString& name, TDateTime missing) {
  return readOr(reg, name, missing, &TRegistry::ReadDate);
}

// Said once, at start-up, when the settings file could not be taken as it was.
void tellUnreadFile(const TRegistry& reg) {
  if (reg.FileState() == TRegistry::TFileState::KeptAside)
    prompt::ShowMessage(QStringLiteral("The settings could not be read, so Quorvex starts with "
                                       "the default settings. The damaged settings file was "
                                       "kept as \"%1\".")
                            .arg(reg.KeptAs()));
  if (reg.FileState() == TRegistry::TFileState::Unusable)
    prompt::ShowMessage(QStringLiteral("The settings could not be read from \"%1\" (%2), so "
                                       "Quorvex starts with the default settings. They cannot "
                                       "be saved there until that is put right.")
                            .arg(reg.FileName(), reg.Problem()));
}

// Runs a write of the settings; a failure is told, and the program goes on as it was.
template <typename Write>
bool writeOrTell(Write write) {
  try {
    write();
    // Reached when the whole callback ran without throwing, including the CloseKey that ends both
    // writers here.
    return true;
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    return false;
  }
}
}  // namespace

// The pointers lead to the members themselves, so the load and save loops can go by index. Index 0
// is CustomColor1, which is stored under "CustomColor1"; the order here must keep to that
// numbering, or colours change places. The pointers are good only as long as this object lives.
std::array<int*, 16> TForm1Settings::CustomColors() {
  return {&CustomColor1,  &CustomColor2,  &CustomColor3,  &CustomColor4,
          &CustomColor5,  &CustomColor6,  &CustomColor7,  &CustomColor8,
          &CustomColor9,  &CustomColor10, &CustomColor11, &CustomColor12,
          &CustomColor13, &CustomColor14, &CustomColor15, &CustomColor16};
}

void TForm1Settings::LoadSettings() {
  TRegistry reg;
  LoadSettings(reg);
}

// A first run stores the defaults and then reads them back through the same code as a later run,
// so both fill the members in one way. After that come the move from old versions and the closing
// of the key. A new setting needs a read here with a default, and a write in SaveSettings.
void TForm1Settings::LoadSettings(TRegistry& reg) {
  tellUnreadFile(reg);
  const QString projectFolder = defaultProjectFolder();
  const QString images = contentFolder("images");
  const QString backgrounds = contentFolder("backgrounds");
  const QString textures = contentFolder("textures");
  const QString frames = contentFolder("frames");

  // This has to be asked before OpenKey, whose second argument lets it create the key; afterwards
  // a first run would look like any other.
  const bool firstRun = !reg.KeyExists(kSettingsKey);
  reg.OpenKey(kSettingsKey, true);
  if (firstRun) {
    reg.WriteInteger("BannerHeight", 60);
    reg.WriteInteger("BannerWidth", 468);
    reg.WriteInteger("FontSize", 12);
    reg.WriteString("SaveDirectory", projectFolder);
    reg.WriteString("QvdDirectory", projectFolder);
    reg.WriteString("ImageDirectory", images);
    reg.WriteString("BackgroundDirectory", backgrounds);
    reg.WriteString("TextureDirectory", textures);
    reg.WriteString("FrameDirectory", frames);
    reg.WriteBool("ShowFontStyle", true);
    reg.WriteBool("UseFontDiskCache", false);
    reg.WriteInteger("FileFormat", 2);
    reg.WriteString("Version", "7.00");
    // The version check further down asks whether this value exists, not what it says, so storing
    // it keeps a first run out of that branch.
    reg.WriteString("MinorVersion", "8.0.0");
    reg.WriteBool("Crunch", true);
    reg.WriteInteger("CrunchSize", 100);
    reg.WriteInteger("Undo", 20);
    reg.WriteString("PreviewPanelImage", ProgramDirectory() + "preview9.bmp");
    reg.WriteInteger("PreviewPanelColor", 0xFF0000);
    reg.WriteInteger("PreviewWebPageColor", 0xFFFFD7);
    reg.WriteBool("PreviewUseImage", true);
    reg.WriteString("DefaultWebSite", kDefaultWebSite);
    reg.WriteString("DefaultWebImageDirectory", "images");
    reg.WriteBool("CheckForUpdate", true);
    reg.WriteInteger("UpdateInterval", 20);
    reg.WriteDate("LastDateChecked", Today());
    for (int i = 1; i <= 16; ++i) reg.WriteInteger(QStringLiteral("CustomColor%1").arg(i), 0);
    reg.WriteBool("PreviewAfterSave", true);
    reg.WriteBool("ImageShackAfterSave", false);
    reg.WriteBool("CompatibleSaving", false);
    for (int i = 1; i <= 4; ++i) reg.WriteString(QStringLiteral("File%1").arg(i), QString());
  }

  BannerHeight = readInt(reg, "BannerHeight", 60);
  BannerWidth = readInt(reg, "BannerWidth", 468);
  FontSize = readInt(reg, "FontSize", 12);
  // The defaults in these reads serve a key that exists but lacks the value, and they need not
  // equal the first-run ones: here it is an empty path, while a first run stores the project
  // folder.
  SaveDirectory = readString(reg, "SaveDirectory", QString());
  QvdDirectory = readString(reg, "QvdDirectory", ProgramDirectory());
  ImageDirectory = followOwnData(readString(reg, "ImageDirectory", QString()));
  BackgroundDirectory = followOwnData(readString(reg, "BackgroundDirectory", QString()));
  TextureDirectory = followOwnData(readString(reg, "TextureDirectory", textures));
  // Of the folders read here, this is the one that must exist: a texture folder that is gone gives
  // way to the program's own. The stored value stays until the settings are next saved.
  if (!QFileInfo(TextureDirectory).isDir()) TextureDirectory = textures;
  FrameDirectory = followOwnData(readString(reg, "FrameDirectory", frames));
  ShowFontStyle = readBool(reg, "ShowFontStyle", true);
  UseFontDiskCache = readBool(reg, "UseFontDiskCache", false);
  FileFormat = readInt(reg, "FileFormat", 2);
  // Presence is noted apart from the text, because readString gives an empty string both for a
  // missing value and for an empty one.
  const bool hasVersion = reg.ValueExists("Version");
  const bool hasMinorVersion = reg.ValueExists("MinorVersion");
  Version = readString(reg, "Version", QString());
  MinorVersion = readString(reg, "MinorVersion", QString());
  Crunch = readBool(reg, "Crunch", true);
  CrunchSize = readInt(reg, "CrunchSize", 100);
  Undo = readInt(reg, "Undo", 20);
  PreviewPanelImage =
      followOwnData(readString(reg, "PreviewPanelImage", ProgramDirectory() + "preview8.bmp"));
  // The old picture names are looked for anywhere in the path and in any letter case, so
  // "/pics/Preview4.BMP" is replaced too. This comes after followOwnData, whose list does not hold
  // these names.
  if (PreviewPanelImage.contains("preview5.bmp", Qt::CaseInsensitive) ||
      PreviewPanelImage.contains("preview4.bmp", Qt::CaseInsensitive))
    PreviewPanelImage = ProgramDirectory() + "preview8.bmp";
  PreviewPanelColor = TColor(readInt(reg, "PreviewPanelColor", 0xFF0000));
  PreviewWebPageColor = TColor(readInt(reg, "PreviewWebPageColor", 0xFFFFD7));
  PreviewUseImage = readBool(reg, "PreviewUseImage", true);
  DefaultWebSite = readString(reg, "DefaultWebSite", kDefaultWebSite);
  DefaultWebImageDirectory = readString(reg, "DefaultWebImageDirectory", "images");
  CheckForUpdate = readBool(reg, "CheckForUpdate", true);
  UpdateInterval = readInt(reg, "UpdateInterval", 20);
  LastDateChecked = readDate(reg, "LastDateChecked", Today());
  // The list counts from 0 and the stored names from 1, so colors[0] takes "CustomColor1" and
  // colors[15] takes "CustomColor16".
  const auto colors = CustomColors();
  for (int i = 0; i < 16; ++i)
    *colors[i] = readInt(reg, QStringLiteral("CustomColor%1").arg(i + 1), 0);
  PreviewAfterSave = readBool(reg, "PreviewAfterSave", true);
  ImageShackAfterSave = readBool(reg, "ImageShackAfterSave", false);
  CompatibleSaving = readBool(reg, "CompatibleSaving", false);
  File1 = readString(reg, "File1", QString());
  File2 = readString(reg, "File2", QString());
  File3 = readString(reg, "File3", QString());
  File4 = readString(reg, "File4", QString());
  FBUser = readString(reg, "FBUser", QString());
  FBPass = readString(reg, "FBPass", QString());
  // The default for the three hosts is the member's present value, so a missing entry leaves the
  // host as it was. The first run stores none of the FB values; SaveSettings is what writes them.
  FBWebHost = readString(reg, "FBWebHost", FBWebHost);
  FBLoginHost = readString(reg, "FBLoginHost", FBLoginHost);
  FBUploadHost = readString(reg, "FBUploadHost", FBUploadHost);

  // Settings of versions before 7 pointed the content folders elsewhere.
  static const QStringList oldVersions = {"2.00", "3.00", "4.00", "5.00"};
  // With no "MinorVersion", a missing "Version" or one such as "5.00" resets the folders, while
  // "6.00" is not listed and keeps them. Once "MinorVersion" exists, the folders are left alone
  // whatever "Version" says.
  if ((!hasVersion || oldVersions.contains(Version)) && !hasMinorVersion) {
    // Members and stored values change together, so this session and the next one use the same
    // folders.
    ImageDirectory = images;
    BackgroundDirectory = backgrounds;
    TextureDirectory = textures;
    FrameDirectory = frames;
    reg.WriteString("ImageDirectory", images);
    reg.WriteString("BackgroundDirectory", backgrounds);
    reg.WriteString("TextureDirectory", textures);
    reg.WriteString("FrameDirectory", frames);
    reg.WriteString("Version", "7.00");
    // Storing this value makes the move happen once, since the next load finds it and skips the
    // branch. The Version and MinorVersion members keep what was read above.
    reg.WriteString("MinorVersion", "7.0.0");
  }
  // All members are filled by now, so a failure to close is told and not thrown on, and the
  // program can start with the settings it has.
  try {
    reg.CloseKey();
  } catch (const std::exception& e) {
    // That a file cannot be used has been told already.
    if (reg.FileState() != TRegistry::TFileState::Unusable) prompt::ShowMessage(ExceptionText(e));
  }
}

// The registry object is made inside the callback, so an exception from its constructor is told as
// well. The answer is false after a message, and callers need not show one of their own.
bool TForm1Settings::SaveSettings() {
  return writeOrTell([this] {
    TRegistry reg;
    SaveSettings(reg);
  });
}

// Stores the members under the names LoadSettings reads; a name changed on one side alone would
// bring back the default at the next start. Exceptions go to the caller, and the form without
// arguments turns them into a message.
void TForm1Settings::SaveSettings(TRegistry& reg) {
  reg.OpenKey(kSettingsKey, true);
  reg.WriteInteger("BannerHeight", BannerHeight);
  reg.WriteInteger("BannerWidth", BannerWidth);
  reg.WriteInteger("FontSize", FontSize);
  reg.WriteString("SaveDirectory", SaveDirectory);
  reg.WriteString("QvdDirectory", QvdDirectory);
  reg.WriteString("ImageDirectory", ImageDirectory);
  reg.WriteString("BackgroundDirectory", BackgroundDirectory);
  reg.WriteString("TextureDirectory", TextureDirectory);
  reg.WriteString("FrameDirectory", FrameDirectory);
  reg.WriteBool("ShowFontStyle", ShowFontStyle);
  reg.WriteBool("UseFontDiskCache", UseFontDiskCache);
  reg.WriteInteger("FileFormat", FileFormat);
  // The version is a fixed text, not the Version member, so an old number that was loaded is not
  // written back.
  reg.WriteString("Version", "7.00");
  reg.WriteBool("Crunch", Crunch);
  reg.WriteInteger("CrunchSize", CrunchSize);
  reg.WriteInteger("Undo", Undo);
  reg.WriteBool("PreviewUseImage", PreviewUseImage);
  reg.WriteString("PreviewPanelImage", PreviewPanelImage);
  reg.WriteInteger("PreviewPanelColor", PreviewPanelColor.value);
  reg.WriteInteger("PreviewWebPageColor", PreviewWebPageColor.value);
  reg.WriteString("DefaultWebSite", DefaultWebSite);
  reg.WriteString("DefaultWebImageDirectory", DefaultWebImageDirectory);
  // This value must be present: together with "Version" it tells the next load that the folders
  // stored above are current and not to be reset.
  reg.WriteString("MinorVersion", "7.0.0");
  reg.WriteBool("CheckForUpdate", CheckForUpdate);
  reg.WriteInteger("UpdateInterval", UpdateInterval);
  reg.WriteDate("LastDateChecked", LastDateChecked);
  const auto colors = CustomColors();
  for (int i = 0; i < 16; ++i)
    reg.WriteInteger(QStringLiteral("CustomColor%1").arg(i + 1), *colors[i]);
  reg.WriteString("File1", File1);
  reg.WriteString("File2", File2);
  reg.WriteString("File3", File3);
  reg.WriteString("File4", File4);
  reg.WriteBool("PreviewAfterSave", PreviewAfterSave);
  reg.WriteBool("ImageShackAfterSave", ImageShackAfterSave);
  reg.WriteBool("CompatibleSaving", CompatibleSaving);
  reg.WriteString("FBUser", FBUser);
  reg.WriteString("FBPass", FBPass);
  reg.WriteString("FBWebHost", FBWebHost);
  reg.WriteString("FBLoginHost", FBLoginHost);
  reg.WriteString("FBUploadHost", FBUploadHost);
  // Closing can throw, as the load's own try around it shows; here the exception passes to the
  // caller, so a failed save is not taken for a good one.
  reg.CloseKey();
}

// The result of writeOrTell is dropped: the user sees the message, but the caller does not learn
// that the date was not stored.
void TForm1Settings::UpdateLastDateChecked() {
  writeOrTell([this] {
    TRegistry reg;
    UpdateLastDateChecked(reg);
  });
}

void TForm1Settings::UpdateLastDateChecked(TRegistry& reg) {
  const TDateTime today = Today();
  // The date moves on only after more than UpdateInterval days. With a last check on day 100 and
  // an interval of 20, day 120 still returns here without opening the key, and day 121 is stored.
  if (today <= LastDateChecked + UpdateInterval) return;
  reg.OpenKey(kSettingsKey, true);
  reg.WriteDate("LastDateChecked", today);
  reg.CloseKey();
}

void TForm1Settings::LoadFtpSites() {
  // A copy from an earlier failed load must not outlive this one, or SaveFtpSites could keep quiet
  // about a failure by comparing with old sites.
  unreadSites_.reset();
  try {
    ::LoadFtpSites(FTPSites, FtpSitesFile());
  } catch (const EFtpSiteListUnreadable&) {
    // The failed load left the table unchanged, so this copy holds the sites as they stood when
    // the user was told. SaveFtpSites compares with it to see whether there is anything new to
    // lose.
    unreadSites_ = FTPSites;
    // The exception goes on to the caller with its text, since nothing is shown here.
    throw;
  }
}

// After an unreadable load, saving an unchanged table returns quietly, while one added site makes
// the same failure reach the caller. Other errors, such as a field that cannot be stored, are not
// caught here.
void TForm1Settings::SaveFtpSites() {
  try {
    ::SaveFtpSites(FTPSites, FtpSitesFile());
  } catch (const EFtpSiteListUnreadable&) {
    // The load said the sites cannot be saved; only sites changed since then need a word.
    if (unreadSites_ && *unreadSites_ == FTPSites) return;
    // Without a copy, the list was not found unreadable at the last load, so the failure is news
    // and is passed on. The copy is kept, so a later save of changed sites throws again while the
    // file stays unreadable.
    throw;
  }
}
