// JPEG encoding of the rendered banner into memory, then one atomic file write.
#include "editor/document/jpeg_banner.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/text_file.h"

namespace jpegbanner {
namespace {
// Encodes a picture as JPEG in memory and hands the finished bytes to the file writer. libjpeg
// expects its fatal error handler never to return, so onError stores the message in ErrorManager
// and jumps back into Encode, which releases everything and throws. Because Save encodes before it
// writes, a failed encoding leaves the target file untouched.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo) {
  // The cast works because pub is the first member of ErrorManager, so both share one address; pub
  // must stay first.
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}
}  // namespace

QByteArray Encode(const QImage& source, int quality, bool progressive) {
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  if (image.isNull() || image.width() == 0 || image.height() == 0)
    throw std::runtime_error("Cannot write an empty image as JPEG.");
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  // The handler has to be in place before jpeg_create_compress, which can already fail.
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = onError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Nothing with a destructor lives between setjmp and the jumps out of the library.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    throw std::runtime_error(err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(image.width());
  cinfo.image_height = JDIMENSION(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The library leaves the memory buffer to the caller, so the bytes are copied out before it is
  // freed.
  QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
  std::free(buffer);
  return out;
}

void Save(const QImage& image, const QString& path, int quality, bool progressive) {
  textfile::WriteFileAtomically(path, Encode(image, quality, progressive));
}
}  // namespace jpegbanner
