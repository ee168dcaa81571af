// The animation list file: writers and the shared reading rules.
#include "animation/qva_file.h"

#include "editor/project/qvd_format.h"

namespace qva {
namespace {

const QString kOpen = QStringLiteral("<QVA>");
const QString kClose = QStringLiteral("</QVA>");
const QString kVersion200 = QStringLiteral("QVA Version 2.00");
const QString kVersion100 = QStringLiteral("QVA Version 1.00");
const QString kFileOpen = QStringLiteral("<File>");
const QString kFileClose = QStringLiteral("</File>");
const QString kTypeTransition = QStringLiteral("Type=Transition");

QStringList Header(const QString& outputFile, bool transparent, TColor color, const QString& loop,
                   const QString& type) {
  return {kOpen,
          kVersion200,
          QStringLiteral("FileName=") + outputFile,
          QStringLiteral("Transparent=") + qvd::Bool(transparent),
          QStringLiteral("TransparentColor=") + qvd::ColorToString(color),
          QStringLiteral("Loop=") + loop,
          QStringLiteral("Type=") + type};
}

QStringList Block(const QString& name, const QString& speed, const QString& third, int frame) {
  return {kFileOpen,
          QStringLiteral("Name=") + name,
          QStringLiteral("Speed=") + speed,
          third,
          QStringLiteral("Frame=") + QString::number(frame),
          kFileClose};
}

// The layout of a file as its version line gives it.
struct Layout {
  int firstBlock = 6;
  int blockLength = 6;
  bool hasFrameLine = true;
};

Layout LayoutOf(const QStringList& lines) {
  Layout layout;
  if (lines.value(1) == kVersion200) layout.firstBlock = 7;
  if (lines.value(1) == kVersion100) {
    layout.blockLength = 5;
    layout.hasFrameLine = false;
  }
  return layout;
}

// A file is taken when either tag is in its place and every header line exists; a block cut
// short by the end of the file refuses the whole file, so no editor is left half filled.
bool Accepted(const QStringList& lines, const Layout& layout) {
  if (lines.size() < 2) return false;
  if (lines.first().trimmed() != kOpen && lines.last().trimmed() != kClose) return false;
  if (lines.size() < layout.firstBlock) return false;
  for (qsizetype at = layout.firstBlock; at < lines.size() && lines[at] == kFileOpen;
       at += layout.blockLength) {
    if (at + layout.blockLength > lines.size()) return false;
  }
  return true;
}

// The raw cells of one block and the name it finally uses (nothing when the row is skipped).
struct RawBlock {
  QString name;
  QString speed;
  QString third;
  int frame = 0;
};

QList<RawBlock> ReadBlocks(const QStringList& lines, const Layout& layout,
                           const PictureExists& exists, const LocatePicture& locate) {
  QList<RawBlock> blocks;
  for (qsizetype at = layout.firstBlock; at < lines.size() && lines[at] == kFileOpen;
       at += layout.blockLength) {
    RawBlock block;
    block.name = lines[at + 1].mid(5);
    if (!exists(block.name)) {
      const std::optional<QString> found = locate(block.name);
      if (!found) continue;
      block.name = *found;
    }
    block.speed = lines[at + 2].mid(6);
    block.third = lines[at + 3];
    // A negative frame index names no frame; the first frame is the safe reading.
    if (layout.hasFrameLine) block.frame = std::max(0, qvd::StrToIntDef(lines[at + 4].mid(6), 0));
    blocks.append(block);
  }
  return blocks;
}

}  // namespace

QString ListPathFor(const QString& qvdDirectory, const QString& gifPath) {
  return qvdDirectory + qvd::ChangeFileExt(qvd::ExtractFileName(gifPath), QStringLiteral(".QVA"));
}

QStringList FrameListLines(const FrameList& list) {
  QStringList lines = Header(list.outputFile, list.transparent, list.transparentColor, list.loop,
                             QStringLiteral("Frame"));
  for (const FrameRow& row : list.rows)
    lines += Block(row.name, row.delay, QStringLiteral("Refresh=") + QString::number(row.disposal),
                   row.frame);
  lines.append(kClose);
  return lines;
}

QStringList SlideListLines(const SlideList& list) {
  QStringList lines =
      Header(list.outputFile, false, clr::Lime, list.loop, QStringLiteral("Transition"));
  for (const SlideRow& row : list.rows)
    lines +=
        Block(row.name, row.displayTime, QStringLiteral("Animation=") + row.transition, row.frame);
  lines.append(kClose);
  return lines;
}

bool OpensSlideShow(const QStringList& lines) { return lines.value(6) == kTypeTransition; }

std::optional<FrameList> ReadFrameList(const QStringList& lines, const PictureExists& exists,
                                       const LocatePicture& locate) {
  const Layout layout = LayoutOf(lines);
  if (!Accepted(lines, layout)) return std::nullopt;
  FrameList list;
  list.outputFile = lines[2].mid(9);
  list.transparent = lines[3].mid(12) == QStringLiteral("TRUE");
  list.transparentColor = qvd::StringToColor(lines[4].mid(17));  // raises before any row is read
  list.loop = lines[5].mid(5);
  for (const RawBlock& block : ReadBlocks(lines, layout, exists, locate)) {
    FrameRow row;
    row.number = int(list.rows.size());
    row.delay = block.speed;
    // Only the three choices exist; anything else is the first.
    row.disposal = qvd::StrToIntDef(block.third.mid(8), 0);
    if (row.disposal < 0 || row.disposal > 2) row.disposal = 0;
    row.name = block.name;
    row.frame = block.frame;
    list.rows.append(row);
  }
  return list;
}

std::optional<SlideList> ReadSlideList(const QStringList& lines, const PictureExists& exists,
                                       const LocatePicture& locate) {
  const Layout layout = LayoutOf(lines);
  if (!Accepted(lines, layout)) return std::nullopt;
  SlideList list;
  list.outputFile = lines[2].mid(9);
  list.loop = lines[5].mid(5);
  const bool transitions = OpensSlideShow(lines);
  for (const RawBlock& block : ReadBlocks(lines, layout, exists, locate)) {
    SlideRow row;
    row.number = int(list.rows.size());
    row.displayTime = block.speed;
    row.transition = transitions ? block.third.mid(10) : QStringLiteral("No Animation");
    row.name = block.name;
    row.frame = block.frame;
    list.rows.append(row);
  }
  return list;
}

}  // namespace qva
