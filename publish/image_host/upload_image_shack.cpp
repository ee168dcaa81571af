// The image-host upload and the reading of its answer.
#include "publish/image_host/upload_image_shack.h"

#include <QFileInfo>
#include <pugixml.hpp>

#include "platform/http.h"

namespace {
// The text of a node and everything below it, as a DOM reader gives it.
QString nodeText(const pugi::xml_node& node) {
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
    return QString::fromUtf8(node.value());
  QString text;
  for (const pugi::xml_node& child : node.children()) text += nodeText(child);
  return text;
}

template <typename T>
T toNumber(const QString& text, const char* what) {
  bool ok = false;
  const QString t = text.trimmed();
  T value{};
  if constexpr (std::is_signed_v<T>)
    value = T(t.toInt(&ok, 10));
  else
    value = T(t.toUInt(&ok, 10));
  if (!ok)
    throw EImageShackError(QStringLiteral("'%1' is not a valid %2 in the image host's answer.")
                               .arg(text, QLatin1String(what))
                               .toStdString());
  return value;
}
}  // namespace

QString TUploadFileToImageShack::UploadUrl() const {
  return QStringLiteral("http://") + Host + QStringLiteral("/index.php");
}

void TUploadFileToImageShack::Execute() {
  ClearResults();
  textXml_.clear();
  if (!QFileInfo(FileName).isFile())
    throw EImageShackError(
        QStringLiteral("The file \"%1\" could not be found.").arg(FileName).toStdString());
  THttpClient http;
  http.setConnectTimeoutMs(ConnectTimeoutMs);
  http.setTimeoutMs(TimeoutMs);
  http.setMaxBodySize(1 << 20);
  http.setCancelFlag(CancelFlag);
  http.setProgress(Progress);
  const THttpResponse r = http.postMultipart(
      UploadUrl(), {THttpPart::file("fileupload", FileName), THttpPart::field("xml", "yes")});
  if (!r.ok) throw EImageShackError(r.error.toStdString());
  textXml_ = QString::fromUtf8(r.body).split(QLatin1Char('\n'));
  for (QString& line : textXml_)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  ParseAnswer();
}

void TUploadFileToImageShack::ParseAnswer() {
  const QByteArray text = textXml_.join(QLatin1Char('\n')).toUtf8();
  pugi::xml_document doc;
  // No entities beyond XML's own are expanded, so an answer cannot grow itself.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default);
  if (!parsed || !doc.document_element())
    throw EImageShackError("The image host's answer could not be read: it is no XML document.");
  const pugi::xml_node root = doc.document_element();
  const auto lookUp = [&root](const char* xpath, auto apply) {
    const pugi::xpath_node found = root.select_node(xpath);
    if (found.node()) apply(nodeText(found.node()));
  };
  TImageShackResult& r = result_;
  lookUp("//image_link", [&](const QString& t) { r.ImageLink = t; });
  lookUp("//thumb_link", [&](const QString& t) { r.ThumbLink = t; });
  lookUp("//ad_link", [&](const QString& t) { r.AdLink = t; });
  lookUp("//thumb_exists", [&](const QString& t) { r.ThumbExists = t; });
  lookUp("//total_raters",
         [&](const QString& t) { r.TotalRaters = toNumber<int32_t>(t, "count"); });
  lookUp("//ave_rating", [&](const QString& t) { r.AveRating = t; });
  lookUp("//image_location", [&](const QString& t) { r.ImageLocation = t; });
  lookUp("//thumb_location", [&](const QString& t) { r.ThumbLocation = t; });
  lookUp("//server", [&](const QString& t) { r.Server = t; });
  lookUp("//image_name", [&](const QString& t) { r.ImageName = t; });
  lookUp("//done_page", [&](const QString& t) { r.DonePage = t; });
  lookUp("//resolution", [&](const QString& t) { r.Resolution = t; });
  lookUp("//filesize", [&](const QString& t) { r.Filesize = toNumber<uint32_t>(t, "size"); });
  lookUp("//image_class", [&](const QString& t) { r.ImageClass = t; });
}
