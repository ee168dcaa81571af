// GIF extension blocks and their class registries.
#include "codecs/gif/gif_extensions.h"

#include <cstring>

#include "codecs/gif/gif_exception.h"
#include "codecs/gif/gif_image.h"

namespace {
// Every class but the application extension reads its own blocks (null = itself).
const TGIFExtensionClass* ResolveSelf(TGIFReadStream&) { return nullptr; }

// Gives the concrete classes one factory signature for TGIFExtensionClass::create. A null frame
// yields an extension tied to neither frame nor image.
template <class T>
std::unique_ptr<TGIFExtension> Make(TGIFSubImage* frame) {
  return std::make_unique<T>(frame);
}

// Copies exactly 11 bytes without a terminating zero, so text must have at least 11 characters.
TAppExtensionList::Key KeyOf(const char* text) {
  TAppExtensionList::Key key{};
  std::memcpy(key.data(), text, key.size());
  return key;
}
}  // namespace

// --- base -----------------------------------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame ? frame->Image() : nullptr), frame_(frame) {}

void TGIFExtension::SaveToStream(TGIFOutStream& stream) const {
  stream.WriteByte(0x21);
  stream.WriteByte(GetExtensionLabel());
}

// Expects the stream at the introducer, which is why the extension list steps back before calling
// it. The label is checked against the class chosen by the registry.
void TGIFExtension::LoadFromStream(TGIFReadStream& stream) {
  std::uint8_t head[2];
  stream.ReadExactly(head, 2);
  if (head[0] != 0x21) throw GIFException(gifmsg::InvalidIntroducer);
  if (head[1] != GetExtensionLabel()) throw GIFException(gifmsg::ExtensionMismatch);
}

// --- graphic control ---------------------------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame)
    : TGIFExtension(frame) {
  // The first control block of a frame wins; a later one leaves the pointer alone.
  if (frame_ && !frame_->controlExtension_) frame_->controlExtension_ = this;
}

// Undoes what the constructor and the transparency setters left in the frame, so that it keeps no
// pointer to a destroyed block. This also covers a block whose loading threw before it was added
// to the list.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (!frame_) return;
  if (GetTransparent()) frame_->hasTransparency_ = false;
  if (frame_->controlExtension_ == this) frame_->controlExtension_ = nullptr;
}

// The one static object is the identity of the class: the extension list compares its address to
// recognise control and loop blocks.
const TGIFExtensionClass& TGIFGraphicControlExtension::StaticClass() {
  static const TGIFExtensionClass c{"TGIFGraphicControlExtension",
                                    &Make<TGIFGraphicControlExtension>, &ResolveSelf};
  return c;
}

void TGIFGraphicControlExtension::SaveToStream(TGIFOutStream& stream) const {
  TGIFExtension::SaveToStream(stream);
  stream.WriteByte(blockSize_);
  stream.WriteByte(packed_);
  stream.WriteWord(delay_);
  stream.WriteByte(transparentIndex_);
  stream.WriteByte(terminator_);
}

void TGIFGraphicControlExtension::LoadFromStream(TGIFReadStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t b[6] = {};
  // Takes over as many fields as arrived instead of failing. The delay needs both its bytes, so
  // with 3 bytes read it keeps its former value.
  const qint64 got = stream.Read(b, 6);
  if (got > 0) blockSize_ = b[0];
  if (got > 1) packed_ = b[1];
  if (got > 3) delay_ = GIFWord(b + 2);
  if (got > 4) transparentIndex_ = b[4];
  if (got > 5) terminator_ = b[5];
  // The frame is marked transparent only after a complete block; a cut one gives a warning and
  // leaves the frame's flag as it was.
  if (got < 6) {
    ReportWarning(1, gifmsg::PrematureEnd);
  } else if (GetTransparent() && frame_) {
    frame_->hasTransparency_ = true;
  }
}

// The flag lives twice, as bit 0 of packed_ for the file and as hasTransparency_ in the frame, and
// both must change together.
void TGIFGraphicControlExtension::SetTransparent(bool transparent) {
  packed_ = std::uint8_t(transparent ? packed_ | 0x01 : packed_ & ~0x01);
  if (frame_) frame_->hasTransparency_ = transparent;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index) {
  if (frame_) {
    const int count = frame_->GetActiveColorMap().Count();
    // With no frame, or while the active table is empty, there is no size to check against and the
    // index is stored as given, cut to 8 bits.
    if (count > 0 && (index < 0 || index >= count)) {
      ReportWarning(1, gifmsg::InvalidColorIndex);
      index = 0;
    }
  }
  transparentIndex_ = std::uint8_t(index);
}

// Needs a frame. An index beyond the table warns and gives entry 0, and an empty table throws, as
// GetColor does.
TColor TGIFGraphicControlExtension::GetTransparentColor() const {
  return frame_->GetActiveColorMap().GetColor(transparentIndex_);
}

// --- plain text and comment ------------------------------------------------------------------

const TGIFExtensionClass& TGIFTextExtension::StaticClass() {
  static const TGIFExtensionClass c{"TGIFTextExtension", &Make<TGIFTextExtension>, &ResolveSelf};
  return c;
}

void TGIFTextExtension::SaveToStream(TGIFOutStream& stream) const {
  TGIFExtension::SaveToStream(stream);
  // Fields includes the leading size byte, so its 13 bytes are the whole fixed block and none is
  // written separately.
  stream.Write(Fields.data(), qint64(Fields.size()));
  WriteSubBlockStrings(stream, TextLines);
}

void TGIFTextExtension::LoadFromStream(TGIFReadStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  stream.ReadExactly(Fields.data(), qint64(Fields.size()));
  ReadSubBlockStrings(stream, TextLines, image_);
}

const TGIFExtensionClass& TGIFCommentExtension::StaticClass() {
  static const TGIFExtensionClass c{"TGIFCommentExtension", &Make<TGIFCommentExtension>,
                                    &ResolveSelf};
  return c;
}

void TGIFCommentExtension::SaveToStream(TGIFOutStream& stream) const {
  TGIFExtension::SaveToStream(stream);
  WriteSubBlockStrings(stream, CommentLines);
}

void TGIFCommentExtension::LoadFromStream(TGIFReadStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  ReadSubBlockStrings(stream, CommentLines, image_);
}

// --- application extensions ------------------------------------------------------------------

namespace {
// Looks at the identifier to choose the reader and may leave the stream anywhere, because
// ResolveExtensionClass returns it to the label afterwards. Returning the application class
// itself, or null, ends the search there.
const TGIFExtensionClass* ResolveApplication(TGIFReadStream& stream) {
  const qint64 start = stream.Position();
  const int size = stream.ReadByte();
  TAppExtensionList::Key id{};
  if (size == 10) {
    // An identifier written one byte short.
    if (stream.Read(id.data(), 10) < 10) return nullptr;
    return &TGIFUnknownAppExtension::StaticClass();
  }
  if (size < 11 || stream.Read(id.data(), 11) < 11) {
    stream.Seek(start);
    return &TGIFApplicationExtension::StaticClass();
  }
  // Larger blocks keep their identifier; the bytes past it are dropped when read.
  const TGIFExtensionClass* cls = AppExtensionClasses().FindAppExtensionClass(id);
  // An identifier without a registered class still gets a reader that keeps its raw sub-blocks.
  return cls ? cls : &TGIFUnknownAppExtension::StaticClass();
}
}  // namespace

const TGIFExtensionClass& TGIFApplicationExtension::StaticClass() {
  // Blocks that resolve to the base class are read by the unknown-block reader, which
  // refuses their block size.
  static const TGIFExtensionClass c{"TGIFApplicationExtension", &Make<TGIFUnknownAppExtension>,
                                    &ResolveApplication};
  return c;
}

void TGIFApplicationExtension::SaveToStream(TGIFOutStream& stream) const {
  TGIFExtension::SaveToStream(stream);
  // The size is written as 11 whatever size was read, matching the 11 identifier bytes that are
  // kept.
  stream.WriteByte(11);
  stream.Write(Identifier.data(), 11);
  WritePayload(stream);
}

void TGIFApplicationExtension::LoadFromStream(TGIFReadStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // At the end of data ReadByte gives a negative value; as 0 it falls into the unsupported sizes
  // below.
  const int size = std::max(stream.ReadByte(), 0);
  if (size == 10) {
    // With size 10 the eleventh byte read is already the length of the first sub-block. Stepping
    // back lets ReadPayload read it again as that length.
    stream.ReadExactly(Identifier.data(), 11);
    stream.StepBack();
  } else if (size < 11) {
    throw GIFException(gifmsg::UnsupportedAppBlockSize);
  } else {
    stream.ReadExactly(Identifier.data(), 11);
    // A size of 14 leaves 3 bytes after the identifier; without skipping them ReadPayload would
    // take the first as a sub-block length.
    stream.Skip(size - 11);
  }
  ReadPayload(stream);
}

const TGIFExtensionClass& TGIFUnknownAppExtension::StaticClass() {
  static const TGIFExtensionClass c{"TGIFUnknownAppExtension", &Make<TGIFUnknownAppExtension>,
                                    &ResolveSelf};
  return c;
}

void TGIFUnknownAppExtension::WritePayload(TGIFOutStream& stream) const {
  for (const auto& block : Blocks) {
    // The length must fit one byte and must not be 0, which would end the block early; blocks from
    // ReadPayload have 1 to 255 bytes.
    stream.WriteByte(std::uint8_t(block.data.size()));
    stream.Write(block.data.constData(), block.data.size());
  }
  stream.WriteByte(0);
}

void TGIFUnknownAppExtension::ReadPayload(TGIFReadStream& stream) {
  Blocks.clear();
  // Stops at the 0 terminator and equally at the end of data, so a missing terminator is accepted.
  for (int len = stream.ReadByte(); len > 0; len = stream.ReadByte()) {
    if (!KeepExtensionBytes(image_, len)) {
      // Without the check a skipped sub-block that is cut off would pass unnoticed.
      if (stream.Skip(len) < len) throw GIFException(gifmsg::PrematureEnd);
      continue;
    }
    TGIFBlock block;
    block.data.resize(len);
    stream.ReadExactly(block.data.data(), len);
    Blocks.push_back(std::move(block));
  }
}

// Sets the identifier for a newly made block. Loading replaces it with the one in the file, so an
// ANIMEXTS1.0 block is saved under its own name.
TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
  Identifier = KeyOf("NETSCAPE2.0");
}

const TGIFExtensionClass& TGIFAppExtNSLoop::StaticClass() {
  static const TGIFExtensionClass c{"TGIFAppExtNSLoop", &Make<TGIFAppExtNSLoop>, &ResolveSelf};
  return c;
}

void TGIFAppExtNSLoop::WritePayload(TGIFOutStream& stream) const {
  stream.WriteByte(0x03);
  stream.WriteByte(0x01);
  stream.WriteWord(LoopCount);
  // A hint of 0 means none, and its sub-block is left out; the loop count is written even when it
  // is 0.
  if (BufferSizeHint != 0) {
    stream.WriteByte(0x05);
    stream.WriteByte(0x02);
    // Lowest byte first: 0x00010000 goes out as 00 00 01 00.
    for (int i = 0; i < 4; ++i) stream.WriteByte(std::uint8_t(BufferSizeHint >> (8 * i)));
  }
  stream.WriteByte(0);
}

void TGIFAppExtNSLoop::ReadPayload(TGIFReadStream& stream) {
  for (int len = stream.ReadByte(); len > 0; len = stream.ReadByte()) {
    const int id = stream.ReadByte();
    int remaining = len - 1;
    // The low three bits of the id select the value, so 0x41 counts as 1. The bytes 03 01 05 00
    // set LoopCount to 5.
    if ((id & 0x07) == 1) {
      if (len < 3) throw GIFException(gifmsg::InvalidData);
      std::uint8_t b[2];
      stream.ReadExactly(b, 2);
      LoopCount = GIFWord(b);
      // Three bytes of the sub-block are used up, the id and the 16-bit count; for a length of 3
      // nothing remains to skip.
      remaining = len - 3;
    } else if ((id & 0x07) == 2) {
      if (len < 5) throw GIFException(gifmsg::InvalidData);
      std::uint8_t b[4];
      stream.ReadExactly(b, 4);
      BufferSizeHint = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                       std::uint32_t(b[3]) << 24;
      remaining = len - 5;
    }
    // Passes over surplus bytes and whole sub-blocks with other ids, so the next read lands on a
    // length byte.
    stream.Skip(remaining);
  }
}

// --- extension list ----------------------------------------------------------------------------

namespace {
// With the stream after the introducer: the class that is to read the block, or none.
const TGIFExtensionClass* ResolveExtensionClass(TGIFReadStream& stream) {
  const qint64 start = stream.Position();
  const int label = stream.ReadByte();
  const TGIFExtensionClass* cls =
      label < 0 ? nullptr : ExtensionClasses().FindExtensionClass(std::uint8_t(label));
  // Follows the resolvers from the general class to the special one until a class names itself or
  // none. Label 0xFF with NETSCAPE2.0 goes from the application class to the loop class, whose
  // resolver returns null.
  while (cls) {
    const TGIFExtensionClass* next = cls->resolve(stream);
    if (!next || next == cls) break;
    cls = next;
  }
  // Puts the stream back at the label, whatever the resolvers have read.
  stream.Seek(start);
  return cls;
}
}  // namespace

void TGIFExtensionList::LoadFromStream(TGIFReadStream& stream) {
  int b = stream.ReadByte();
  // An end of data here or after a block returns at once, as there is no separator to give back.
  if (b < 0) return;
  while (b != ',' && b != ';') {
    if (b != '!') {
      // Any other byte ends the list with a warning and is left unread for the caller.
      ReportWarning(1, gifmsg::InvalidIntroducer);
      break;
    }
    const TGIFExtensionClass* cls = ResolveExtensionClass(stream);
    if (!cls) {
      // Decoders skip blocks they do not know (label, then sub-blocks up to the terminator).
      ReportWarning(1, gifmsg::UnknownExtension);
      // The stream stands at the label again after resolving, so the label is consumed before the
      // sub-block lengths.
      stream.ReadByte();
      for (int n = stream.ReadByte(); n > 0; n = stream.ReadByte()) stream.Skip(n);
      b = stream.ReadByte();
      if (b < 0) return;
      continue;
    }
    // Back to the introducer, which the extension's own LoadFromStream reads and checks.
    stream.StepBack();
    // Past the image's bound on kept extension data a block is read to its end, its payload
    // skipped rather than gathered, and dropped; the frame's first control block and the loop
    // block are always kept, as they change what is shown. A dropped control block is read
    // apart from the frame, whose transparency it must not undo.
    const bool kept = KeepExtension(*cls) || KeepExtensionBytes(image_, 0);
    const bool control = cls == &TGIFGraphicControlExtension::StaticClass();
    std::unique_ptr<TGIFExtension> ext = cls->create(kept || !control ? frame_ : nullptr);
    ext->LoadFromStream(stream);
    // Added only after loading succeeded, so an exception leaves no half-read block in the list.
    if (kept) Add(std::move(ext));
    b = stream.ReadByte();
    if (b < 0) return;
  }
  // Returns the separator or the unexpected byte to the stream.
  stream.StepBack();
}

bool TGIFExtensionList::KeepExtension(const TGIFExtensionClass& cls) const {
  if (&cls == &TGIFGraphicControlExtension::StaticClass())
    return frame_ && !frame_->ControlExtension();
  if (&cls != &TGIFAppExtNSLoop::StaticClass()) return false;
  // Only the first loop block in this list is exempt; a repeated one must fit the bound.
  for (int i = 0; i < GetCount(); ++i)
    if (&GetItem(i)->Class() == &cls) return false;
  return true;
}

// --- registries ----------------------------------------------------------------------------------

TExtensionList::TExtensionList() {
  RegisterExtension(0x01, &TGIFTextExtension::StaticClass());
  RegisterExtension(0xF9, &TGIFGraphicControlExtension::StaticClass());
  RegisterExtension(0xFE, &TGIFCommentExtension::StaticClass());
  RegisterExtension(0xFF, &TGIFApplicationExtension::StaticClass());
}

// Adds without replacing. As lookups run backwards, a later registration for the same label takes
// precedence.
void TExtensionList::RegisterExtension(std::uint8_t label, const TGIFExtensionClass* cls) {
  entries_.emplace_back(label, cls);
}

const TGIFExtensionClass* TExtensionList::FindExtensionClass(std::uint8_t label) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->first == label) return it->second;
  return nullptr;
}

TAppExtensionList::TAppExtensionList() {
  // Both identifiers lead to the same class, as their payloads are read alike.
  RegisterAppExtension(KeyOf("NETSCAPE2.0"), &TGIFAppExtNSLoop::StaticClass());
  RegisterAppExtension(KeyOf("ANIMEXTS1.0"), &TGIFAppExtNSLoop::StaticClass());
}

void TAppExtensionList::RegisterAppExtension(const Key& identifier, const TGIFExtensionClass* cls) {
  entries_.emplace_back(identifier, cls);
}

const TGIFExtensionClass* TAppExtensionList::FindAppExtensionClass(const Key& identifier) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->first == identifier) return it->second;
  return nullptr;
}

// Built on first use, so it can be called during static initialisation in any order.
TExtensionList& ExtensionClasses() {
  static TExtensionList list;
  return list;
}

TAppExtensionList& AppExtensionClasses() {
  static TAppExtensionList list;
  return list;
}

// --- sub-block strings ---------------------------------------------------------------------------

void WriteSubBlockStrings(TGIFOutStream& stream, const QByteArrayList& lines) {
  for (const QByteArray& line : lines) {
    // A line of 300 bytes becomes sub-blocks of 255 and 45 and reads back as two lines. An empty
    // line writes nothing, because a 0 length would end the block.
    for (qsizetype at = 0; at < line.size(); at += 255) {
      const qsizetype n = std::min<qsizetype>(255, line.size() - at);
      stream.WriteByte(std::uint8_t(n));
      stream.Write(line.constData() + at, n);
    }
  }
  stream.WriteByte(0);
}

// Each kept piece is charged its bytes plus the overhead: 10 bytes cost 74. The overhead makes
// many tiny sub-blocks count as well.
bool KeepExtensionBytes(TGIFImage* image, qint64 bytes) {
  return !image || image->TakeExtensionBytes(bytes + kExtensionOverhead);
}

void ReadSubBlockStrings(TGIFReadStream& stream, QByteArrayList& lines, TGIFImage* image) {
  lines.clear();
  for (int len = stream.ReadByte(); len > 0; len = stream.ReadByte()) {
    if (!KeepExtensionBytes(image, len)) {
      if (stream.Skip(len) < len) throw GIFException(gifmsg::PrematureEnd);
      // The line is left out, but reading goes on to the terminator so that the stream stays in
      // step.
      continue;
    }
    QByteArray line(len, '\0');
    stream.ReadExactly(line.data(), len);
    const qsizetype zero = line.indexOf('\0');
    // Bytes from the first zero on are lost, so such a sub-block is shorter when saved again.
    if (zero >= 0) line.truncate(zero);
    lines.append(line);
  }
}
