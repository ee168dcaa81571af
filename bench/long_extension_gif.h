// A valid GIF with one very long extension block (application, comment or plain text) before a
// small picture, or only the comment, made byte by byte as it is read: a file of gigabytes that
// takes no room on disk or in memory, for the readers' memory bounds.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <vector>

namespace longgif {

enum class Kind { Application, Comment, PlainText, CommentOnly };

inline const char* Name(Kind kind) {
  switch (kind) {
    case Kind::Application:
      return "application extension";
    case Kind::Comment:
      return "comment";
    case Kind::PlainText:
      return "plain text";
    case Kind::CommentOnly:
      return "nothing but a comment";
  }
  return "";
}

inline constexpr int kWidth = 4, kHeight = 2;

// The picture's palette indices: 0 1 0 1 / 1 0 1 0.
inline std::vector<std::uint8_t> Pixels() { return {0, 1, 0, 1, 1, 0, 1, 0}; }

// The bytes are those of a file `length` bytes long (about): head, 255-byte sub-blocks of 'x',
// then the block's terminator, the picture and the trailer.
class TLongExtensionGif : public QIODevice {
 public:
  TLongExtensionGif(Kind kind, qint64 length) {
    head_ = QByteArray("GIF89a\x04\x00\x02\x00\x80\x00\x00", 13);
    head_ += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    switch (kind) {
      case Kind::Application:
        head_ += QByteArray("\x21\xff\x0bXMP DataXMP", 14);
        break;
      case Kind::Comment:
      case Kind::CommentOnly:
        head_ += QByteArray("\x21\xfe", 2);
        break;
      case Kind::PlainText:
        head_ += QByteArray("\x21\x01\x0c", 3) + QByteArray(12, '\x01');
        break;
    }
    // Clear, 0 1 0 1 1 0 1 0, end, at code size 2 (3-bit codes, growing at 8 entries).
    const QByteArray picture(
        "\x2c\x00\x00\x00\x00\x04\x00\x02\x00\x00"
        "\x02\x03\x44\x7c\x57\x00",
        16);
    tail_ = QByteArray(1, '\0') + (kind == Kind::CommentOnly ? QByteArray() : picture) + ";";
    blocks_ = std::max<qint64>(0, (length - head_.size() - tail_.size()) / 256);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return head_.size() + blocks_ * 256 + tail_.size(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 at = pos(), total = size();
    const qint64 n = std::max<qint64>(0, std::min(maxSize, total - at));
    const qint64 body = blocks_ * 256, bodyStart = head_.size(), tailStart = bodyStart + body;
    for (qint64 i = 0; i < n;) {
      const qint64 p = at + i;
      if (p < bodyStart) {
        const qint64 k = std::min(n - i, bodyStart - p);
        std::memcpy(data + i, head_.constData() + p, size_t(k));
        i += k;
      } else if (p < tailStart) {
        const qint64 k = std::min(n - i, tailStart - p);
        for (qint64 j = 0; j < k; ++j) data[i + j] = (p + j - bodyStart) % 256 == 0 ? '\xff' : 'x';
        i += k;
      } else {
        const qint64 k = std::min(n - i, total - p);
        std::memcpy(data + i, tail_.constData() + (p - tailStart), size_t(k));
        i += k;
      }
    }
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray head_, tail_;
  qint64 blocks_ = 0;
};

}  // namespace longgif
