// TRegistry: named values under key paths, kept in one INI file in the user's config folder.
// A key path such as "SOFTWARE\Quorvex 9" becomes the group path "SOFTWARE/Quorvex 9".
// A file that cannot be taken as settings is never written over: a damaged one is kept aside
// first, and one that cannot be read or moved leaves the values in memory only.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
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

  // How the file stood when the registry was made.
  enum class TFileState {
    Read,       // read as it was, or not there yet
    KeptAside,  // damaged (or over 1 MiB): moved to KeptAs(); the registry started empty
    Unusable,   // left where it is, unread: a folder, no read access, or damaged and not
                // movable. The values live in memory, and CloseKey raises after a write.
  };

  explicit TRegistry(const QString& file = DefaultFile());
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  const QString& FileName() const { return file_; }
  TFileState FileState() const { return state_; }
  // Where a damaged file was kept.
  const QString& KeptAs() const { return keptAs_; }
  // Why the file could not be read, in the user's words ("it is a folder, not a file").
  const QString& Problem() const { return problem_; }

  bool KeyExists(const QString& key) const;
  // False when the key is missing and may not be made.
  bool OpenKey(const QString& key, bool canCreate);
  // Writes what changed; raises when the file cannot be written, with a message for the user.
  // A value written as the file already holds it is no change: such a file is not rewritten.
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
  // Sets state_ from what the file holds, keeping a damaged one aside.
  void inspectFile();
  void takeAsDamaged();
  QString path(const QString& name) const;
  void requireOpen() const;
  // The values, from the file or, for an unusable one, from memory_.
  QVariant value(const QString& key) const;
  void setValue(const QString& key, const QVariant& value);
  QStringList allKeys() const;

  QString file_;
  QString group_;
  bool open_ = false;
  TFileState state_ = TFileState::Read;
  QString keptAs_;
  QString problem_;
  std::unique_ptr<QSettings> settings_;  // none for an unusable file
  QVariantMap memory_;
  bool unsaved_ = false;  // memory_ changed since the key was opened
};
