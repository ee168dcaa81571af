// TRegistry over QSettings in INI form.
#include "platform/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/damaged_file.h"
#include "platform/folders.h"

namespace {
// Keeps named values under an open key, in an INI file through QSettings or, when that file is
// unusable, in a map in memory. The constructor checks the file before QSettings sees it, and
// whether settings_ is set then decides which store value(), setValue(), allKeys() and DeleteValue
// use. Callers open a key, read or write by name, and close it; path() joins the group and the
// name and raises when no key is open. Write failures surface in CloseKey.
const QDate kDateZero(1899, 12, 30);
// Larger files are no settings of ours and are not read.
constexpr qint64 kMaxFileBytes = qint64(1) << 20;

// Outer slashes go because callers add their own separator: "\SOFTWARE\Quorvex 9\" becomes
// "SOFTWARE/Quorvex 9".
QString groupPath(QString key) {
  key.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (key.startsWith(QLatin1Char('/'))) key.remove(0, 1);
  while (key.endsWith(QLatin1Char('/'))) key.chop(1);
  return key;
}

// The INI text QSettings writes: sections, "key=value" lines and blank lines, and the comments
// a user may add. Anything else is damage that reading would silently drop.
bool isSettingsText(QByteArray bytes) {
  if (!damagedfile::IsPlainText(bytes)) return false;
  // With CR turned into LF, a CRLF ending yields one extra empty line, which the loop skips.
  bytes.replace('\r', '\n');
  for (const QByteArray& raw : bytes.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
    // A section line needs its closing bracket and any other line an equals sign; a single line
    // without them condemns the whole file.
    if (line.startsWith('[') ? !line.contains(']') : !line.contains('=')) return false;
  }
  return true;
}

// Whether `stored` (as read back from the file, or set earlier) is written as the same text as
// `wanted`: a number read back is a string, so kinds other than bytes compare by their text.
bool sameStoredText(const QVariant& stored, const QVariant& wanted) {
  // A missing value never matches, so a first write always goes through.
  if (!stored.isValid()) return false;
  const bool bytes = stored.typeId() == QMetaType::QByteArray;
  if (bytes != (wanted.typeId() == QMetaType::QByteArray)) return false;
  if (bytes) return stored.toByteArray() == wanted.toByteArray();
  // Only strings and ints are compared as text: a stored "5" equals a wanted 5. Any other kind
  // counts as different and is written again.
  const auto plain = [](const QVariant& v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Int;
  };
  return plain(stored) && plain(wanted) && stored.toString() == wanted.toString();
}
}  // namespace

// Whole days from day zero: 1 January 1900 gives 2.0.
TDateTime DateToDateTime(const QDate& date) {
  return double(date.toJulianDay() - kDateZero.toJulianDay());
}

QDate DateTimeToDate(TDateTime value) {
  return QDate::fromJulianDay(kDateZero.toJulianDay() + qint64(std::floor(value)));
}

TDateTime Today() { return DateToDateTime(QDate::currentDate()); }

QString TRegistry::DefaultFile() { return ConfigDirectory() + QStringLiteral("settings.ini"); }

// The order matters: inspectFile runs first, so an unusable file never gets a QSettings that could
// write over it. After a damaged file was moved aside, QSettings starts on the now free path.
TRegistry::TRegistry(const QString& file) : file_(file) {
  inspectFile();
  if (state_ == TFileState::Unusable) return;
  settings_ = std::make_unique<QSettings>(file_, QSettings::IniFormat);
  // Whatever else the reader refuses is damage too.
  if (settings_->status() == QSettings::FormatError) {
    // Let go of the file before it is moved aside; a new QSettings is made only if the move
    // worked.
    settings_.reset();
    takeAsDamaged();
    if (state_ != TFileState::Unusable)
      settings_ = std::make_unique<QSettings>(file_, QSettings::IniFormat);
  }
}

TRegistry::~TRegistry() {
  // Errors on the final flush are reported by CloseKey; a destructor must not raise.
  if (settings_) settings_->sync();
}

void TRegistry::inspectFile() {
  const QFileInfo info(file_);
  // A missing file is no problem: the state stays Read and settings_ is still made.
  if (!info.exists()) return;
  const auto unusable = [this](const QString& why) {
    state_ = TFileState::Unusable;
    problem_ = why;
  };
  if (info.isDir()) return unusable(QStringLiteral("it is a folder, not a file"));
  // A pipe or a device could block the reader for ever.
  if (!info.isFile()) return unusable(QStringLiteral("it is not a plain file"));
  QFile f(file_);
  if (!f.open(QIODevice::ReadOnly))
    return unusable(QStringLiteral("it cannot be opened: %1").arg(f.errorString()));
  // One byte over the limit is enough to tell: a file of exactly 1048576 bytes passes, one of
  // 1048577 is too large, and no more than that is ever read.
  const QByteArray bytes = f.read(kMaxFileBytes + 1);
  f.close();
  if (bytes.size() > kMaxFileBytes)
    problem_ = QStringLiteral("it is larger than any settings file");
  else if (!isSettingsText(bytes))
    problem_ = QStringLiteral("it is damaged");
  if (!problem_.isEmpty()) takeAsDamaged();
}

// Reached from inspectFile with problem_ already set, or from the constructor with it empty, hence
// the default text. An empty name from KeepAside counts as a failed move and makes the file
// Unusable; otherwise problem_ stays as the reason for the move.
void TRegistry::takeAsDamaged() {
  if (problem_.isEmpty()) problem_ = QStringLiteral("it is damaged");
  keptAs_ = damagedfile::KeepAside(file_);
  if (!keptAs_.isEmpty()) {
    state_ = TFileState::KeptAside;
    return;
  }
  state_ = TFileState::Unusable;
  problem_ += QStringLiteral(" and could not be moved aside");
}

// Both stores give an invalid QVariant for a missing key, which the callers test for.
QVariant TRegistry::value(const QString& key) const {
  return settings_ ? settings_->value(key) : memory_.value(key);
}

void TRegistry::setValue(const QString& key, const QVariant& value) {
  if (settings_) {
    // QSettings rewrites (and syncs) its file for any value set, even one it already holds.
    if (!sameStoredText(settings_->value(key), value)) settings_->setValue(key, value);
    return;
  }
  memory_.insert(key, value);
  unsaved_ = true;
}

QStringList TRegistry::allKeys() const { return settings_ ? settings_->allKeys() : memory_.keys(); }

// A key exists only through values below it, so one opened for creation but never written is not
// found. The added slash keeps "SOFTWARE/Quorvex" from matching "SOFTWARE/Quorvex 9/x".
bool TRegistry::KeyExists(const QString& key) const {
  const QString g = groupPath(key);
  if (settings_) settings_->sync();
  for (const QString& k : allKeys())
    if (k.startsWith(g + QLatin1Char('/'))) return true;
  return false;
}

// With canCreate the lookup is skipped and nothing is stored yet. On false, a key opened before
// stays the open one.
bool TRegistry::OpenKey(const QString& key, bool canCreate) {
  if (!canCreate && !KeyExists(key)) return false;
  group_ = groupPath(key);
  open_ = true;
  return true;
}

void TRegistry::CloseKey() {
  if (!open_) return;
  // Cleared before anything can throw, so the key is closed even when saving fails and a second
  // call does nothing.
  open_ = false;
  if (!settings_) {
    // Reading and clearing the mark in one step raises once per batch of writes; closing again
    // without a new write stays quiet.
    if (!std::exchange(unsaved_, false)) return;
    throw ERegistryException(QStringLiteral("The settings could not be saved in \"%1\": %2.")
                                 .arg(file_, problem_)
                                 .toStdString());
  }
  settings_->sync();
  if (settings_->status() != QSettings::NoError)
    throw ERegistryException(QStringLiteral("The settings could not be saved in \"%1\". The disk "
                                            "may be full or the folder may not be writable.")
                                 .arg(file_)
                                 .toStdString());
}

QString TRegistry::path(const QString& name) const {
  requireOpen();
  return group_ + QLatin1Char('/') + name;
}

void TRegistry::requireOpen() const {
  if (!open_) throw ERegistryException("No registry key is open");
}

bool TRegistry::ValueExists(const QString& name) const { return value(path(name)).isValid(); }

void TRegistry::DeleteValue(const QString& name) {
  const QString key = path(name);
  if (settings_) {
    settings_->remove(key);
  } else if (memory_.remove(key) > 0) {
    // Removing a name that was not there changes nothing and must not make CloseKey raise.
    unsaved_ = true;
  }
}

// Lists direct values only: with "A" open, "A/x" gives "x" while "A/b/y" is left out.
QStringList TRegistry::GetValueNames() const {
  requireOpen();
  const QString prefix = group_ + QLatin1Char('/');
  QStringList names;
  for (const QString& k : allKeys())
    if (k.startsWith(prefix) && !k.mid(prefix.size()).contains(QLatin1Char('/')))
      names << k.mid(prefix.size());
  return names;
}

int TRegistry::ReadInteger(const QString& name) const {
  const QVariant v = value(path(name));
  bool ok = false;
  // Goes through text because a number read back from the file is a string. "12" gives 12; "1.5",
  // or a number beyond int, raises.
  const int value = v.toString().toInt(&ok);
  if (!v.isValid() || !ok)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return value;
}

bool TRegistry::ReadBool(const QString& name) const { return ReadInteger(name) != 0; }

QString TRegistry::ReadString(const QString& name) const {
  const QVariant v = value(path(name));
  // Bytes are refused, but an integer is accepted and returned as its digits.
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return v.toString();
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const {
  const QVariant v = value(path(name));
  // A missing value has no type, so this one test refuses it too.
  if (v.typeId() != QMetaType::QByteArray)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return v.toByteArray();
}

TDateTime TRegistry::ReadDate(const QString& name) const {
  const QByteArray bytes = ReadBinaryData(name);
  // Checked first, as the conversion below always reads eight bytes.
  if (bytes.size() != 8)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  // Reverses WriteDate: the bytes become a number in the machine's own order, whose bits are then
  // copied unchanged into the double.
  const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void TRegistry::WriteInteger(const QString& name, int value) { setValue(path(name), value); }

void TRegistry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteString(const QString& name, const QString& value) {
  setValue(path(name), value);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
  setValue(path(name), value);
}

// Stores the bits, not a decimal text, so the time part returns exactly. 2.0 has the bits
// 0x4000000000000000 and is stored as seven zero bytes and then 0x40.
void TRegistry::WriteDate(const QString& name, TDateTime value) {
  quint64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  QByteArray bytes(8, '\0');
  qToLittleEndian(bits, bytes.data());
  WriteBinaryData(name, bytes);
}
