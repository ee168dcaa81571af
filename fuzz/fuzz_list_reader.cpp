// Fuzzes the animation list readers: any input is read or refused whole (a colour that is no
// colour raises), and a list that was read can be written and read again with its rows.
#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>

#include "animation/qva_file.h"
#include "platform/text_file.h"

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}

template <typename List, typename Read, typename Write>
void roundTrip(const QStringList& lines, Read read, Write write, bool picturesExist) {
  const qva::PictureExists exists = [picturesExist](const QString&) { return picturesExist; };
  const qva::LocatePicture skip = [](const QString&) { return std::optional<QString>(); };
  std::optional<List> list;
  try {
    list = read(lines, exists, skip);
  } catch (const std::exception&) {
    return;  // refused with its message
  }
  if (!list) return;
  const qva::PictureExists all = [](const QString&) { return true; };
  std::optional<List> again = read(write(*list), all, skip);
  check(again.has_value());
  check(again->rows.size() == list->rows.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QStringList lines = textfile::DecodeLines(bytes);
  const bool exist = size == 0 || (data[0] & 1) == 0;
  roundTrip<qva::FrameList>(lines, qva::ReadFrameList, qva::FrameListLines, exist);
  roundTrip<qva::SlideList>(lines, qva::ReadSlideList, qva::SlideListLines, exist);
  return 0;
}
