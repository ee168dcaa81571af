// Fuzzes the project reader's parsing layer (the text decoded and parsed into QvdProject, no
// windows): any input is read or refused within the reader's bounds, and what was read can be
// written and read again.
#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "editor/project/project_text.h"
#include "platform/text_file.h"

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}

void checkBounds(const QvdProject& p) {
  check(p.header.width >= 0 && p.header.width <= qvd::kMaxBannerWidth);
  check(p.header.height >= 0 && p.header.height <= qvd::kMaxBannerHeight);
  check(p.objects.size() <= std::size_t(qvd::kMaxObjects));
  for (const QvdObject& o : p.objects)
    if (const auto* t = std::get_if<QvdText>(&o)) check(t->text.size() <= qvd::kMaxTextLength);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QvdReadResult read = qvd::ReadProjectLines(textfile::DecodeLines(bytes));
  if (!read.accepted) return 0;
  checkBounds(read.project);
  const QvdReadResult again = qvd::ReadProjectLines(qvd::WriteProjectLines(read.project));
  check(again.accepted);
  checkBounds(again.project);
  return 0;
}
