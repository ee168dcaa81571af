// The exceptions of the PNG picture, each with the fixed message the user sees.
#pragma once

#include <string>

#include "codecs/picture.h"

// Base of every PNG failure; also raised directly for misuse of chunks and lists.
class EPngError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// Each use defines a complete class whose default constructor hands the fixed text to EPngError's
// inherited constructor, so a throw needs no arguments and a handler tells failures apart by type.
// The expansion already ends in a semicolon, so uses carry none. The macro is undefined after its
// last use and does not leak into files that include this header.
#define QUORVEX_PNG_ERROR(Name, Text) \
  class Name : public EPngError {     \
   public:                            \
    Name() : EPngError(Text) {}       \
  };

// The adjacent literals count as one macro argument and are joined by the compiler, so each piece
// must end with the space that separates it from the next.
QUORVEX_PNG_ERROR(EPNGInvalidFileHeader,
                  "The file being readed is not a valid \"Portable Network Graphics\" image "
                  "because it contains an invalid header. This file may be corruped, try "
                  "obtaining it again.")
QUORVEX_PNG_ERROR(EPngUnexpectedEnd,
                  "This \"Portable Network Graphics\" image is invalid because the decoder found "
                  "an unexpected end of the file.")
QUORVEX_PNG_ERROR(EPNGIHDRNotFirst,
                  "This \"Portable Network Graphics\" image is not supported or it might be "
                  "invalid.\r\n(IHDR chunk is not the first)")
QUORVEX_PNG_ERROR(EPNGUnknownCriticalChunk,
                  "This \"Portable Network Graphics\" image contains an unknown critical part "
                  "which could not be decoded.")
QUORVEX_PNG_ERROR(EPNGNoImageData, "This \"Portable Network Graphics\" image contains no data.")
QUORVEX_PNG_ERROR(EPngInvalidCRC,
                  "This \"Portable Network Graphics\" image is not valid because it contains "
                  "invalid pieces of data (crc error)")
QUORVEX_PNG_ERROR(EPngInvalidIHDR,
                  "The \"Portable Network Graphics\" image could not be loaded because one of its "
                  "main piece of data (ihdr) might be corrupted")
QUORVEX_PNG_ERROR(EPNGSizeExceeds,
                  "This \"Portable Network Graphics\" image is not supported because either it's "
                  "width or height exceeds the maximum size, which is 65535 pixels length.")
QUORVEX_PNG_ERROR(EPNGUnknownCompression,
                  "This \"Portable Network Graphics\" image is encoded with an unknown "
                  "compression scheme which could not be decoded.")
QUORVEX_PNG_ERROR(EPNGUnknownInterlace,
                  "This \"Portable Network Graphics\" image uses an unknown interlace scheme "
                  "which could not be decoded.")
QUORVEX_PNG_ERROR(EPNGInvalidPalette,
                  "The \"Portable Network Graphics\" image contains an invalid palette.")
QUORVEX_PNG_ERROR(EPNGMissingMultipleIDAT,
                  "This \"Portable Network Graphics\" image is invalid because it has missing "
                  "image parts.")
QUORVEX_PNG_ERROR(EPNGOutMemory,
                  "Some operation could not be performed because the system is out of "
                  "resources. Close some windows and try again.")
QUORVEX_PNG_ERROR(EPNGCannotChangeTransparent,
                  "Setting bit transparency color is not allowed for png images containing "
                  "alpha value for each pixel (COLOR_RGBALPHA and COLOR_GRAYSCALEALPHA)")
QUORVEX_PNG_ERROR(EPNGHeaderNotPresent,
                  "This operation is not valid because the current image contains no valid "
                  "header.")
QUORVEX_PNG_ERROR(EPNGInvalidNewSize, "The new size provided for image resizing is invalid.")
// The compressor failed on data within the output size it promised for it: a fault of the
// program, which more memory would not mend.
QUORVEX_PNG_ERROR(EPngCompressorFault,
                  "The image data could not be compressed: the compressor failed on data it "
                  "promised to handle. This is a fault in the program, not a lack of memory; "
                  "please report it.")

#undef QUORVEX_PNG_ERROR

// Invalid compressed image data; the message names zlib's result.
class EPNGZLIBError : public EPngError {
 public:
  // ResultName runs while the base is still being built, which is allowed only because it is
  // static and touches no member. IdatSource passes Z_MEM_ERROR when inflateInit fails, giving a
  // message that ends in "insufficient memory (-4)".
  explicit EPNGZLIBError(int zlibResult)
      : EPngError(
            "Could not decompress the image because it contains invalid compressed "
            "data.\r\n Description: " +
            ResultName(zlibResult)),
        result_(zlibResult) {}
  int Result() const { return result_; }
  // The cases are zlib's negative return codes written as numbers, so this header does not need
  // zlib.h.
  static std::string ResultName(int zlibResult) {
    switch (zlibResult) {
      case -6:
        return "incompatible version (-6)";
      // For an image inflated in one buffer, IdatSource::Fill turns this code into Z_OK and calls
      // again, so from there it arrives only when inflating in pieces.
      case -5:
        return "buffer error (-5)";
      case -4:
        return "insufficient memory (-4)";
      // Besides damaged data this covers a stream that asks for a preset dictionary: zlib reports
      // that as a positive code, which Fill replaces with Z_DATA_ERROR so that its test for
      // negative results catches it.
      case -3:
        return "data error (-3)";
      case -2:
        return "stream error (-2)";
      case -1:
        return "file error (-1)";
      // Any other code, zero and positive ones included, is worded as a data error, while Result()
      // still returns the number passed in: for 2 the text says -3 and Result() gives 2.
      default:
        return "data error (-3)";
    }
  }

 private:
  // Kept beside the text so that a handler can branch on the code without parsing the message.
  int result_;
};

namespace pngmsg {
// These texts have no exception class of their own; EPngError's inherited constructor can take
// them directly. Being inline, each is one shared object however many source files include the
// header.
inline constexpr const char* kIncompatibleChunks = "The chunks must be compatible to be assigned.";
inline constexpr const char* kNoPaletteEntry = "There is no such palette entry.";
inline constexpr const char* kExistentCritical =
    "The program tried to add a existent critical chunk to the current image which is not "
    "allowed.";
inline constexpr const char* kInvalidImage =
    "It's not allowed to add a new chunk because the current image is invalid.";
}  // namespace pngmsg
