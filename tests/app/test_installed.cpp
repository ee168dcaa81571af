// The program installed: `cmake --install` into a prefix checked with the desktop's own tools
// (desktop-file-validate, appstreamcli, update-mime-database and xdg-mime, groff), the installed
// tree copied elsewhere reading its data from the copy (strace), and the Debian package cpack
// makes (dpkg-deb).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "animation/qva_file.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/text_file.h"
#include "support/test_support.h"

namespace {
const QString kBuild = QStringLiteral(QUORVEX_BINARY_DIR);
const QString kSource = QStringLiteral(QUORVEX_SOURCE_DIR);
const QString kId = QStringLiteral("example.quorvex.Quorvex");
const QStringList kIconSizes = {"16", "22", "24", "32", "48", "64", "128", "256"};

struct Result {
  int code = -1;
  QString out, err;
};

Result run(const QString& program, const QStringList& args,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
           const QString& workingFolder = {}) {
  QProcess p;
  p.setProcessEnvironment(env);
  if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
  p.start(program, args);
  Result r;
  if (!p.waitForFinished(300000)) return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files (not folders) under `root`, by their paths inside it.
QSet<QString> filesUnder(const QString& root) {
  QSet<QString> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert(QDir(root).relativeFilePath(it.next()));
  return files;
}

QString install() {
  const QString prefix = testsupport::scratchDir() + "/prefix";
  const Result r = run("cmake", {"--install", kBuild, "--prefix", prefix});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  return prefix;
}

// A user's session of its own: nothing of the machine's user folders, the prefix's data and
// programs first, the desktop a GIO one (as GNOME's and most file managers are).
QProcessEnvironment session(const QString& prefix, const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* d : {"/config", "/data", "/run", "/tmp"}) QDir().mkpath(home + d);
  QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_RUNTIME_DIR", home + "/run");
  env.insert("TMPDIR", home + "/tmp");
  env.insert("XDG_DATA_DIRS", prefix + "/share:/usr/share");
  env.insert("XDG_CURRENT_DESKTOP", "GNOME");
  env.insert("PATH", prefix + "/bin:" + env.value("PATH"));
  return env;
}

// The program's own files: a blank project from its project writer, and a frame list from its
// list writer.
void writeProgramFiles(const QString& folder) {
  if (!DataModule1) DataModule1 = new TDataModule1;
  TForm1 form;
  form.SaveProject(folder + "/banner.qvd", QString(), nullptr, false, false);
  qva::FrameList list;
  list.outputFile = folder + "/anim.gif";
  list.loop = "0";
  list.rows = {{1, "10", 0, folder + "/red.gif", 0}};
  textfile::WriteLines(folder + "/anim.qva", qva::FrameListLines(list));
}

QStringList depends(const QString& field) {
  QStringList names;
  for (const QString& entry : field.split(',', Qt::SkipEmptyParts))
    names << entry.trimmed().section(' ', 0, 0);
  return names;
}
}  // namespace

TEST(Installed, IntoAPrefixWhatTheDesktopReadsPassesItsValidators) {
  ASSERT_TRUE(testsupport::requireTools({"cmake", "desktop-file-validate", "appstreamcli",
                                         "update-mime-database", "update-desktop-database",
                                         "xdg-mime", "gio", "groff", "gzip"}));
  const QString prefix = install();
  const QString share = prefix + "/share";

  // The program, and every installation file as the source holds it.
  EXPECT_TRUE(QFileInfo(prefix + "/bin/quorvex").isExecutable());
  const QSet<QString> assets = filesUnder(kSource + "/assets");
  EXPECT_EQ(filesUnder(share + "/quorvex"), assets);
  for (const QString& f : {QStringLiteral("iefix.js"), QStringLiteral("help/html/overview.htm"),
                           QStringLiteral("textures"), QStringLiteral("backgrounds/468X60"),
                           QStringLiteral("background animations/rain.gif")})
    EXPECT_TRUE(QFileInfo::exists(share + "/quorvex/" + f)) << f.toStdString();
  for (const QString& f : assets)
    EXPECT_TRUE(contents(share + "/quorvex/" + f) == contents(kSource + "/assets/" + f))
        << f.toStdString();

  // The desktop entry.
  const QString entry = share + "/applications/" + kId + ".desktop";
  Result r = run("desktop-file-validate", {entry});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out + r.err, "");
  const QString desktop = QString::fromUtf8(contents(entry));
  for (const QString& line : {QStringLiteral("Exec=quorvex %f"), "Icon=" + kId,
                              QStringLiteral("Name=Quorvex"), QStringLiteral("Terminal=false")})
    EXPECT_TRUE(desktop.split('\n').contains(line)) << line.toStdString();
  EXPECT_TRUE(desktop.contains(QRegularExpression("\nCategories=Graphics;")));
  EXPECT_TRUE(
      desktop.contains("\nMimeType=application/x-quorvex-project;"
                       "application/x-quorvex-animation-list;\n"));

  // The icon: a drawing and the usual sizes, each as large as its folder says.
  const QString icons = share + "/icons/hicolor/";
  const QByteArray svg = contents(icons + "scalable/apps/" + kId + ".svg");
  EXPECT_TRUE(svg.startsWith("<?xml") && svg.contains("<svg")) << svg.left(80).toStdString();
  for (const QString& size : kIconSizes) {
    const QImage png(icons + size + "x" + size + "/apps/" + kId + ".png");
    EXPECT_EQ(png.size(), QSize(size.toInt(), size.toInt())) << size.toStdString();
  }

  // AppStream, offline; its screenshot is one of ours.
  const QString metainfo = share + "/metainfo/" + kId + ".metainfo.xml";
  r = run("appstreamcli", {"validate", "--no-net", metainfo});
  EXPECT_EQ(r.code, 0) << r.out.toStdString();
  EXPECT_FALSE(r.out.contains(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)))
      << r.out.toStdString();
  const QRegularExpressionMatch shot = QRegularExpression("<image>https://[^<]*/([^/<]+)</image>")
                                           .match(QString::fromUtf8(contents(metainfo)));
  ASSERT_TRUE(shot.hasMatch());
  EXPECT_FALSE(QImage(kSource + "/desktop/screenshots/" + shot.captured(1)).isNull());

  // The manual page reads without a warning and tells the options.
  QProcess gunzip;
  gunzip.start("gzip", {"-dc", share + "/man/man1/quorvex.1.gz"});
  ASSERT_TRUE(gunzip.waitForFinished(10000));
  const QByteArray page = gunzip.readAllStandardOutput();
  QProcess groff;
  groff.start("groff", {"-man", "-Tutf8", "-ww", "-z"});
  groff.write(page);
  groff.closeWriteChannel();
  ASSERT_TRUE(groff.waitForFinished(10000));
  EXPECT_EQ(groff.exitCode(), 0);
  EXPECT_EQ(groff.readAllStandardError(), "");
  for (const char* option : {"\\-\\-help", "\\-\\-version", ".TH QUORVEX 1"})
    EXPECT_TRUE(page.contains(option)) << option;

  // The file types: by name in any case and by content, after the databases are made as a
  // package's triggers make them; the file manager's default for them is the program.
  ASSERT_EQ(run("update-mime-database", {share + "/mime"}).code, 0);
  ASSERT_EQ(run("update-desktop-database", {share + "/applications"}).code, 0);
  const QString files = testsupport::scratchDir();
  writeProgramFiles(files);
  const auto copy = [&](const QString& from, const QString& to) {
    ASSERT_TRUE(QFile::copy(files + "/" + from, files + "/" + to));
  };
  copy("banner.qvd", "BANNER.QVD");
  copy("banner.qvd", "banner");
  copy("anim.qva", "Anim.QvA");
  copy("anim.qva", "anim");
  QFile notes(files + "/notes");
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("QVD Version 9.00 is the project file's version line\n");
  notes.close();
  textfile::WriteLines(files + "/wide", {"Hello", "QVA Version"});
  const QProcessEnvironment env = session(prefix, testsupport::scratchDir());
  const std::pair<const char*, const char*> types[] = {
      {"banner.qvd", "application/x-quorvex-project"},
      {"BANNER.QVD", "application/x-quorvex-project"},
      {"banner", "application/x-quorvex-project"},
      {"anim.qva", "application/x-quorvex-animation-list"},
      {"Anim.QvA", "application/x-quorvex-animation-list"},
      {"anim", "application/x-quorvex-animation-list"},
      {"notes", "text/plain"},
      {"wide", nullptr},  // wide text that does not begin with the list's tag: not ours
  };
  for (const auto& [name, type] : types) {
    r = run("xdg-mime", {"query", "filetype", files + "/" + name}, env);
    if (type)
      EXPECT_EQ(r.out.trimmed(), type) << name << ": " << r.err.toStdString();
    else
      EXPECT_FALSE(r.out.startsWith("application/x-quorvex") || r.out.isEmpty()) << name;
  }
  for (const char* type :
       {"application/x-quorvex-project", "application/x-quorvex-animation-list"}) {
    r = run("xdg-mime", {"query", "default", type}, env);
    EXPECT_EQ(r.out.trimmed(), kId + ".desktop") << type;
    r = run("gio", {"mime", type}, env);
    EXPECT_TRUE(r.out.section('\n', 0, 0).endsWith(": " + kId + ".desktop")) << r.out.toStdString();
  }
}

// The installed tree, copied elsewhere and the original gone, starts and reads its data from
// the copy, and looks at nothing of the source or build folders.
TEST(Installed, ACopiedTreeReadsItsDataFromTheCopy) {
  ASSERT_TRUE(testsupport::requireTools({"cmake", "strace"}));
  const QString prefix = install();
  const QString copy = testsupport::scratchDir() + "/elsewhere";
  ASSERT_EQ(run("cp", {"-a", prefix, copy}).code, 0);
  ASSERT_TRUE(QDir(prefix).removeRecursively());

  const QString home = testsupport::scratchDir();
  QProcessEnvironment env = session(copy, home);
  env.insert("QUORVEX_QUIT_AFTER_MS", "1000");
  env.insert("QUORVEX_PROMPTS_ON_STDERR", "1");
  // The leak check stops the world through ptrace, which strace holds already; the program's
  // leaks are checked where it runs without strace.
  if (env.contains("ASAN_OPTIONS"))
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  const QString log = home + "/strace.log";
  const Result r = run(
      "strace", {"-f", "-qq", "-e", "trace=%file", "-o", log, copy + "/bin/quorvex"}, env, home);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, "");  // no message: every file it looked for was there

  const QStringList calls = QString::fromUtf8(contents(log)).split('\n');
  const auto opened = [&](const QString& path) {
    for (const QString& call : calls)
      if (call.contains("open") && call.contains('"' + path + '"') && !call.contains("= -1"))
        return true;
    return false;
  };
  for (const char* file : {"splash.png", "about.png", "widthruler.png", "shortheightruler.png",
                           "preview9.bmp", "textures"})
    EXPECT_TRUE(opened(copy + "/share/quorvex/" + file)) << file;
  // The sanitizers' own files (their options name them) are the test run's, not the program's.
  QStringList allowed;
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    for (const QString& option : env.value(name).split(':'))
      if (option.contains('=')) allowed << option.section('=', 1);
  for (const QString& call : calls) {
    if (!call.contains(kSource + "/")) continue;
    bool sanitizer = false;
    for (const QString& a : allowed) sanitizer = sanitizer || (!a.isEmpty() && call.contains(a));
    EXPECT_TRUE(sanitizer) << call.toStdString();
  }
}

// cpack's package: control fields with the libraries' run-time packages found by
// dpkg-shlibdeps, everything the install holds under /usr, and its program runs from it.
TEST(Installed, TheDebianPackageHoldsTheInstallUnderUsr) {
  ASSERT_TRUE(testsupport::requireTools({"cmake", "cpack", "dpkg-deb", "dpkg-shlibdeps", "file"}));
  const QString out = testsupport::scratchDir();
  Result r = run("cpack", {"-G", "DEB", "-B", out, "--config", kBuild + "/CPackConfig.cmake"});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
  ASSERT_EQ(debs.size(), 1);
  const QString deb = out + "/" + debs.first();

  const QString version = run(kBuild + "/quorvex", {"--version"}).out.trimmed().section(' ', 1);
  const QString arch = run("dpkg", {"--print-architecture"}).out.trimmed();
  EXPECT_EQ(debs.first(), "quorvex_" + version + "_" + arch + ".deb");
  const auto field = [&](const char* name) {
    return run("dpkg-deb", {"-f", deb, name}).out.trimmed();
  };
  EXPECT_EQ(field("Package"), "quorvex");
  EXPECT_EQ(field("Version"), version);
  EXPECT_EQ(field("Architecture"), arch);
  EXPECT_EQ(field("Section"), "graphics");
  EXPECT_FALSE(field("Maintainer").isEmpty());
  EXPECT_TRUE(field("Description").startsWith("design, animate and publish small web banners\n"));
  const QStringList needs = depends(field("Depends"));
  for (const char* lib : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "libstdc++6",
                          "libcurl4", "libsodium23", "libpng16-16", "libjpeg62-turbo",
                          "libdeflate0", "libpugixml1v5", "libssl3", "zlib1g", "xdg-utils"})
    EXPECT_TRUE(needs.contains(lib)) << lib << " in " << needs.join(", ").toStdString();
  for (const QString& p : needs) {
    EXPECT_FALSE(p.endsWith("-dev")) << p.toStdString();
    // Each is a package of this system, installed here since the program runs here.
    EXPECT_EQ(run("dpkg-query", {"-W", "-f", "${Status}", p}).out, "install ok installed")
        << p.toStdString();
  }

  // Every entry under ./usr/, the files exactly those `cmake --install` puts in a prefix.
  QSet<QString> packaged;
  for (const QString& line : run("dpkg-deb", {"-c", deb}).out.split('\n', Qt::SkipEmptyParts)) {
    const QString path = line.section(QRegularExpression("\\s+"), 5);
    EXPECT_TRUE(path.startsWith("./usr/")) << line.toStdString();
    if (line.startsWith('-')) packaged.insert(path.mid(6));
  }
  EXPECT_EQ(packaged, filesUnder(install()));

  // Unpacked anywhere, its program finds its data.
  const QString root = testsupport::scratchDir();
  ASSERT_EQ(run("dpkg-deb", {"-x", deb, root}).code, 0);
  QProcessEnvironment env = session(root + "/usr", testsupport::scratchDir());
  env.insert("QUORVEX_QUIT_AFTER_MS", "300");
  env.insert("QUORVEX_PROMPTS_ON_STDERR", "1");
  r = run(root + "/usr/bin/quorvex", {}, env);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
}
