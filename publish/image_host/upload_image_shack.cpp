// The image-host upload and the reading of its answer.
#include "publish/image_host/upload_image_shack.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <pugixml.hpp>
#include <string_view>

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

// Whether every reference in `text` (raw, escapes not yet expanded) is one XML defines itself:
// the five named ones and character references.
bool onlyXmlsOwnReferences(const char* text) {
  for (const char* at = std::strchr(text, '&'); at; at = std::strchr(at + 1, '&')) {
    const char* end = std::strchr(at, ';');
    if (!end) return false;
    const std::string_view name(at + 1, size_t(end - at - 1));
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
    const bool hex = name.size() > 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    const bool character =
        name.size() > 1 && name[0] == '#' && !digits.empty() &&
        std::all_of(digits.begin(), digits.end(), [hex](char c) {
          return hex ? std::isxdigit(uchar(c)) != 0 : std::isdigit(uchar(c)) != 0;
        });
    if (!character) return false;
  }
  return true;
}

// The host answers in plain XML. A document type may declare entities of its own (which can
// grow an answer without end, or put text into a link that the host never sent), and a
// reference to an entity that XML does not define is left in the text unread: neither is an
// answer of the host's.
bool declaresOrUsesEntities(const QByteArray& text) {
  pugi::xml_document raw;
  if (!raw.load_buffer(text.constData(), size_t(text.size()),
                       (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_doctype))
    return false;  // not XML at all: the main reading says so
  struct Walker : pugi::xml_tree_walker {
    bool found = false;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_doctype ||
          (node.type() == pugi::node_pcdata && !onlyXmlsOwnReferences(node.value())))
        found = true;
      for (const pugi::xml_attribute& a : node.attributes())
        if (!onlyXmlsOwnReferences(a.value())) found = true;
      return !found;
    }
  } walker;
  raw.traverse(walker);
  return walker.found;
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
  if (declaresOrUsesEntities(text))
    throw EImageShackError(
        "The image host's answer was refused: it declares a document type or uses entities of "
        "its own, which the image host's answers never hold. No link was made from it.");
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
