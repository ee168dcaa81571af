// TRegistry over QSettings in INI form.
#include "platform/registry.h"

#include <QSettings>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "platform/folders.h"

namespace {
const QDate kDateZero(1899, 12, 30);

QString groupPath(QString key) {
  key.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (key.startsWith(QLatin1Char('/'))) key.remove(0, 1);
  while (key.endsWith(QLatin1Char('/'))) key.chop(1);
  return key;
}
}  // namespace

TDateTime DateToDateTime(const QDate& date) {
  return double(date.toJulianDay() - kDateZero.toJulianDay());
}

QDate DateTimeToDate(TDateTime value) {
  return QDate::fromJulianDay(kDateZero.toJulianDay() + qint64(std::floor(value)));
}

TDateTime Today() { return DateToDateTime(QDate::currentDate()); }

QString TRegistry::DefaultFile() { return ConfigDirectory() + QStringLiteral("settings.ini"); }

TRegistry::TRegistry(const QString& file)
    : file_(file), settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

TRegistry::~TRegistry() {
  // Errors on the final flush are reported by CloseKey; a destructor must not raise.
  settings_->sync();
}

bool TRegistry::KeyExists(const QString& key) const {
  const QString g = groupPath(key);
  settings_->sync();
  for (const QString& k : settings_->allKeys())
    if (k.startsWith(g + QLatin1Char('/'))) return true;
  return false;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
  if (!canCreate && !KeyExists(key)) return false;
  group_ = groupPath(key);
  open_ = true;
  return true;
}

void TRegistry::CloseKey() {
  if (!open_) return;
  open_ = false;
  settings_->sync();
  if (settings_->status() != QSettings::NoError)
    throw ERegistryException("Failed to write the settings file " + file_.toStdString());
}

QString TRegistry::path(const QString& name) const {
  requireOpen();
  return group_ + QLatin1Char('/') + name;
}

void TRegistry::requireOpen() const {
  if (!open_) throw ERegistryException("No registry key is open");
}

bool TRegistry::ValueExists(const QString& name) const { return settings_->contains(path(name)); }

void TRegistry::DeleteValue(const QString& name) { settings_->remove(path(name)); }

QStringList TRegistry::GetValueNames() const {
  requireOpen();
  settings_->beginGroup(group_);
  QStringList names = settings_->childKeys();
  settings_->endGroup();
  return names;
}

int TRegistry::ReadInteger(const QString& name) const {
  const QVariant v = settings_->value(path(name));
  bool ok = false;
  const int value = v.toString().toInt(&ok);
  if (!v.isValid() || !ok)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return value;
}

bool TRegistry::ReadBool(const QString& name) const { return ReadInteger(name) != 0; }

QString TRegistry::ReadString(const QString& name) const {
  const QVariant v = settings_->value(path(name));
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return v.toString();
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const {
  const QVariant v = settings_->value(path(name));
  if (v.typeId() != QMetaType::QByteArray)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return v.toByteArray();
}

TDateTime TRegistry::ReadDate(const QString& name) const {
  const QByteArray bytes = ReadBinaryData(name);
  if (bytes.size() != 8)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void TRegistry::WriteInteger(const QString& name, int value) {
  settings_->setValue(path(name), value);
}

void TRegistry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteString(const QString& name, const QString& value) {
  settings_->setValue(path(name), value);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
  settings_->setValue(path(name), value);
}

void TRegistry::WriteDate(const QString& name, TDateTime value) {
  quint64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  QByteArray bytes(8, '\0');
  qToLittleEndian(bits, bytes.data());
  WriteBinaryData(name, bytes);
}
