// The PNG fuzz targets' file making: chunks with their CRCs, the formats a header can name, the
// size of an image's filtered rows, and a device that reads a file followed by zeros.
#pragma once

#include <zlib.h>

#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzpng {
// A read-only file in memory followed by `zeros` zero bytes that take no memory: with enough of
// them the reader does not read the file ahead but streams it.
class TailedDevice : public QIODevice {
 public:
  TailedDevice(const QByteArray& data, qint64 zeros) : data_(data), zeros_(zeros) {
    open(QIODevice::ReadOnly);
  }
  qint64 size() const override { return data_.size() + zeros_; }

 protected:
  qint64 readData(char* out, qint64 n) override {
    const qint64 at = pos(), k = std::min(n, size() - at);
    if (k <= 0) return -1;
    const qint64 real = std::clamp<qint64>(data_.size() - at, 0, k);
    if (real) std::memcpy(out, data_.constData() + at, std::size_t(real));
    std::memset(out + real, 0, std::size_t(k - real));
    return k;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray data_;
  qint64 zeros_;
};

inline void putBe32(QByteArray& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
}

inline QByteArray chunk(const char* type, const QByteArray& data, bool spoilt = false) {
  QByteArray c;
  putBe32(c, std::uint32_t(data.size()));
  c += QByteArray(type, 4) + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.constData() + 4), uInt(c.size() - 4));
  if (spoilt) crc ^= 1;
  putBe32(c, std::uint32_t(crc));
  return c;
}

struct Format {
  std::uint8_t colorType, bitDepth;
};
constexpr Format kFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                               {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

inline std::size_t rowBytes(std::size_t n, const Format& f) {
  const int channels = f.colorType == 2 ? 3 : f.colorType == 4 ? 2 : f.colorType == 6 ? 4 : 1;
  return (n * channels * f.bitDepth + 7) / 8;
}

// Filtered bytes of the whole image, every Adam7 pass when interlaced.
inline std::size_t filteredSize(std::size_t w, std::size_t h, const Format& f, bool interlaced) {
  if (!interlaced) return (rowBytes(w, f) + 1) * h;
  static const int start[7][2] = {{0, 0}, {0, 4}, {4, 0}, {0, 2}, {2, 0}, {0, 1}, {1, 0}};
  static const int step[7][2] = {{8, 8}, {8, 8}, {8, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 1}};
  std::size_t total = 0;
  for (int p = 0; p < 7; ++p) {
    const std::size_t rows =
        h > std::size_t(start[p][0]) ? (h - start[p][0] + step[p][0] - 1) / step[p][0] : 0;
    const std::size_t cols =
        w > std::size_t(start[p][1]) ? (w - start[p][1] + step[p][1] - 1) / step[p][1] : 0;
    if (rows && cols) total += (rowBytes(cols, f) + 1) * rows;
  }
  return total;
}
}  // namespace fuzzpng
