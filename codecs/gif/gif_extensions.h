// GIF extension blocks (graphic control, plain text, comment, application and the loop
// extension), the per-frame extension list and the registries that pick a block's class.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/gif/gif_item.h"
#include "platform/color.h"

class TGIFExtension;

// What a "class reference" is here: a name, a factory and the class's resolver.
struct TGIFExtensionClass {
  const char* name;
  std::unique_ptr<TGIFExtension> (*create)(TGIFSubImage* frame);
  // With the stream after the label: the class that is to read the block (itself by default).
  const TGIFExtensionClass* (*resolve)(TGIFReadStream& stream);
};

class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* frame);
  ~TGIFExtension() override = default;

  TGIFSubImage* Frame() const { return frame_; }
  int GetRequiredVersion() const override { return 2; }
  virtual std::uint8_t GetExtensionLabel() const = 0;
  virtual const TGIFExtensionClass& Class() const = 0;
  // Other parts find the loop extension by this name ("TGIFAppExtNSLoop").
  const char* ClassName() const { return Class().name; }
  // Introducer and label.
  void SaveToStream(TGIFOutStream& stream) const override;
  // Reads and checks the introducer and label.
  void LoadFromStream(TGIFReadStream& stream) override;

 protected:
  TGIFSubImage* frame_;
};

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  // Becomes the frame's ControlExtension when it has none; the caller adds it to the list.
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  ~TGIFGraphicControlExtension() override;
  static const TGIFExtensionClass& StaticClass();
  const TGIFExtensionClass& Class() const override { return StaticClass(); }
  std::uint8_t GetExtensionLabel() const override { return 0xF9; }
  void SaveToStream(TGIFOutStream& stream) const override;
  void LoadFromStream(TGIFReadStream& stream) override;

  bool GetTransparent() const { return packed_ & 0x01; }
  void SetTransparent(bool transparent);
  int GetTransparentColorIndex() const { return transparentIndex_; }
  // Reports "Invalid color index" and stores 0 when not below the active table's size.
  void SetTransparentColorIndex(int index);
  TColor GetTransparentColor() const;
  int GetDelay() const { return delay_; }
  void SetDelay(int delay) { delay_ = std::uint16_t(delay); }
  bool GetUserInput() const { return packed_ & 0x02; }
  void SetUserInput(bool wait) { packed_ = std::uint8_t(wait ? packed_ | 0x02 : packed_ & ~0x02); }
  // 0 none, 1 leave in place, 2 restore to background, 3 restore to previous.
  int GetDisposal() const { return (packed_ >> 2) & 0x07; }
  void SetDisposal(int disposal) {
    packed_ = std::uint8_t((packed_ & ~0x1C) | ((disposal & 0x07) << 2));
  }
  std::uint8_t Packed() const { return packed_; }
  std::uint8_t BlockSize() const { return blockSize_; }

 private:
  std::uint8_t blockSize_ = 4;
  std::uint8_t packed_ = 0;
  std::uint16_t delay_ = 0;
  std::uint8_t transparentIndex_ = 0;
  std::uint8_t terminator_ = 0;
};

class TGIFTextExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  static const TGIFExtensionClass& StaticClass();
  const TGIFExtensionClass& Class() const override { return StaticClass(); }
  std::uint8_t GetExtensionLabel() const override { return 0x01; }
  void SaveToStream(TGIFOutStream& stream) const override;
  void LoadFromStream(TGIFReadStream& stream) override;

  // Block size 12, grid left, top, width, height (16-bit), cell width and height,
  // foreground and background index, as stored in the file.
  std::array<std::uint8_t, 13> Fields{12};
  QByteArrayList TextLines;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  static const TGIFExtensionClass& StaticClass();
  const TGIFExtensionClass& Class() const override { return StaticClass(); }
  std::uint8_t GetExtensionLabel() const override { return 0xFE; }
  void SaveToStream(TGIFOutStream& stream) const override;
  void LoadFromStream(TGIFReadStream& stream) override;

  QByteArrayList CommentLines;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  static const TGIFExtensionClass& StaticClass();
  std::uint8_t GetExtensionLabel() const override { return 0xFF; }
  void SaveToStream(TGIFOutStream& stream) const override;
  void LoadFromStream(TGIFReadStream& stream) override;
  virtual void WritePayload(TGIFOutStream& stream) const = 0;
  virtual void ReadPayload(TGIFReadStream& stream) = 0;

  // 8 identifier bytes followed by the 3 authentication bytes.
  std::array<std::uint8_t, 11> Identifier{};
};

// One raw data sub-block (1-255 bytes).
struct TGIFBlock {
  QByteArray data;
};

// An application extension of an identifier nobody registered: written back unchanged.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  static const TGIFExtensionClass& StaticClass();
  const TGIFExtensionClass& Class() const override { return StaticClass(); }
  void WritePayload(TGIFOutStream& stream) const override;
  void ReadPayload(TGIFReadStream& stream) override;

  std::vector<TGIFBlock> Blocks;
};

// "NETSCAPE2.0" / "ANIMEXTS1.0": the loop count (0 = for ever) and an optional buffer hint.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
  static const TGIFExtensionClass& StaticClass();
  const TGIFExtensionClass& Class() const override { return StaticClass(); }
  void WritePayload(TGIFOutStream& stream) const override;
  void ReadPayload(TGIFReadStream& stream) override;

  std::uint16_t LoopCount = 0;
  std::uint32_t BufferSizeHint = 0;
};

// The extensions of one frame in file order.
class TGIFExtensionList : public TGIFList<TGIFExtension> {
 public:
  TGIFExtensionList(TGIFImage* image, TGIFSubImage* frame)
      : TGIFList<TGIFExtension>(image), frame_(frame) {}
  TGIFExtension* GetExtension(int index) const { return GetItem(index); }
  // Reads extension blocks up to the next "," or ";" (left unread).
  void LoadFromStream(TGIFReadStream& stream);

 private:
  // A block of this class is kept whatever the image's bound on extension data.
  bool KeepExtension(const TGIFExtensionClass& cls) const;
  TGIFSubImage* frame_;
};

// Label byte -> class. Searched from the most recently registered entry backwards.
class TExtensionList {
 public:
  TExtensionList();
  void RegisterExtension(std::uint8_t label, const TGIFExtensionClass* cls);
  const TGIFExtensionClass* FindExtensionClass(std::uint8_t label) const;

 private:
  std::vector<std::pair<std::uint8_t, const TGIFExtensionClass*>> entries_;
};

// Eleven identifier bytes -> class, compared exactly; searched backwards.
class TAppExtensionList {
 public:
  using Key = std::array<std::uint8_t, 11>;
  TAppExtensionList();
  void RegisterAppExtension(const Key& identifier, const TGIFExtensionClass* cls);
  const TGIFExtensionClass* FindAppExtensionClass(const Key& identifier) const;

 private:
  std::vector<std::pair<Key, const TGIFExtensionClass*>> entries_;
};

TExtensionList& ExtensionClasses();
TAppExtensionList& AppExtensionClasses();

// Lines as data sub-blocks: pieces of at most 255 bytes, then one 0 byte.
void WriteSubBlockStrings(TGIFOutStream& stream, const QByteArrayList& lines);
// Every sub-block becomes one line (its bytes up to the first 0 byte). Read for `image`, a
// sub-block past its bound on kept extension data is skipped instead.
void ReadSubBlockStrings(TGIFReadStream& stream, QByteArrayList& lines, TGIFImage* image = nullptr);

// What one kept block or sub-block costs beyond its bytes, counted against the bound.
inline constexpr qint64 kExtensionOverhead = 64;
// Whether `bytes` more of extension data may be kept for `image` (counted when they may);
// without an image, always.
bool KeepExtensionBytes(TGIFImage* image, qint64 bytes);
