// TRegistry: named values under key paths, kept in one INI file in the user's config folder.
// A key path such as "SOFTWARE\Quorvex 9" becomes the group path "SOFTWARE/Quorvex 9".
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QSettings;

// The date type of stored values: days since 30 December 1899, the fraction being the time.
using TDateTime = double;
TDateTime DateToDateTime(const QDate& date);
QDate DateTimeToDate(TDateTime value);
// Today, without a time part.
TDateTime Today();

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRegistry {
 public:
  // The program's settings file: ConfigDirectory() + "settings.ini".
  static QString DefaultFile();

  explicit TRegistry(const QString& file = DefaultFile());
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  bool KeyExists(const QString& key) const;
  // False when the key is missing and may not be made.
  bool OpenKey(const QString& key, bool canCreate);
  // Writes what changed; raises when the file cannot be written.
  void CloseKey();

  bool ValueExists(const QString& name) const;
  void DeleteValue(const QString& name);
  QStringList GetValueNames() const;

  // Readers raise for a missing value or one of another kind.
  int ReadInteger(const QString& name) const;
  bool ReadBool(const QString& name) const;
  QString ReadString(const QString& name) const;
  QByteArray ReadBinaryData(const QString& name) const;
  TDateTime ReadDate(const QString& name) const;

  void WriteInteger(const QString& name, int value);
  void WriteBool(const QString& name, bool value);
  void WriteString(const QString& name, const QString& value);
  void WriteBinaryData(const QString& name, const QByteArray& value);
  // Eight bytes holding the day count as a little-endian double.
  void WriteDate(const QString& name, TDateTime value);

 private:
  QString path(const QString& name) const;
  void requireOpen() const;

  QString file_;
  QString group_;
  bool open_ = false;
  std::unique_ptr<QSettings> settings_;
};
