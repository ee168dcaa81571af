// TUploadFileToImageShack: sends one picture to the image host in one multipart POST
// ("fileupload", then "xml" = "yes") and reads the host's XML answer into its properties.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <stdexcept>

#include "platform/http.h"

#include "editor/hooks/image_shack_result.h"

// The answer could not be read (not XML, a count or size that is no number).
class EImageShackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TUploadFileToImageShack {
 public:
  // The file to send.
  QString FileName;
  // The host (and port) the upload goes to, over plain HTTP to "/index.php".
  QString Host = QStringLiteral("www.imageshack.us");
  long ConnectTimeoutMs = 15000;
  long TimeoutMs = 120000;
  // Set while the upload runs on a worker thread: Cancel's flag and the bytes sent.
  const std::atomic<bool>* CancelFlag = nullptr;
  THttpProgress Progress;

  // The host's whole answer, one line each.
  const QStringList& TextXml() const { return textXml_; }
  void SetTextXml(const QStringList& lines) { textXml_ = lines; }

  const TImageShackResult& Result() const { return result_; }
  const QString& ImageLink() const { return result_.ImageLink; }
  const QString& ThumbLink() const { return result_.ThumbLink; }
  const QString& AdLink() const { return result_.AdLink; }
  const QString& ThumbExists() const { return result_.ThumbExists; }
  int32_t TotalRaters() const { return result_.TotalRaters; }
  const QString& AveRating() const { return result_.AveRating; }
  const QString& ImageLocation() const { return result_.ImageLocation; }
  const QString& ThumbLocation() const { return result_.ThumbLocation; }
  const QString& Server() const { return result_.Server; }
  const QString& ImageName() const { return result_.ImageName; }
  const QString& DonePage() const { return result_.DonePage; }
  const QString& Resolution() const { return result_.Resolution; }
  uint32_t Filesize() const { return result_.Filesize; }
  const QString& ImageClass() const { return result_.ImageClass; }

  // Uploads FileName and reads the answer. The results of an earlier upload are cleared first,
  // so a failed upload leaves none behind. Raises EImageShackError.
  void Execute();
  // Reads TextXml into the properties in the table's order; a node missing from the answer
  // leaves its property as it was. Raises EImageShackError when the text is no XML or a count
  // or size is no number (the properties read before it keep their new values).
  void ParseAnswer();
  void ClearResults() { result_ = {}; }

  // "http://" + Host + "/index.php"
  QString UploadUrl() const;

 private:
  QStringList textXml_;
  TImageShackResult result_;
};
