// GIFException, the error of the GIF codec, and the codec's fixed English messages
// (errors and the warnings that reading survives).
#pragma once

#include <QString>

#include "codecs/picture.h"

// Carries every error the codec raises here as an EInvalidGraphic, so a handler for that base
// class catches it too. The texts in gifmsg are plain C strings that serve both as exception
// messages and as warnings passed to ReportWarning, so a text alone does not tell whether reading
// stopped.
class GIFException : public EInvalidGraphic {
 public:
  explicit GIFException(const char* message) : EInvalidGraphic(message) {}
  explicit GIFException(const QString& message) : EInvalidGraphic(message.toStdString()) {}
};

namespace gifmsg {
// Model
inline constexpr const char* ObjectTypeNotSupported = "Object type not supported for operation";
inline constexpr const char* ImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* ImageHeightTooSmall = "Image height too small for contained frames";
// Raised by Add when 256 entries are already in use.
inline constexpr const char* ColorTableOverflow = "Color table overflow";
// An error when Delete gets a bad index, but a warning in GetColor and SetTransparentColorIndex,
// which go on with index 0.
inline constexpr const char* InvalidColorIndex = "Invalid color index";
inline constexpr const char* ColorTableEmpty = "Color table is empty";
inline constexpr const char* ImageEmpty = "Image is empty";
inline constexpr const char* InvalidPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* ExceedsLogicalScreen = "Image exceeds Logical Screen size";
inline constexpr const char* InvalidImageDimensions = "Invalid image dimensions";
// File format
inline constexpr const char* UnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* InvalidSignature = "Invalid GIF signature";
// A warning for a short graphic control block, an error when a skipped sub-block is cut off.
inline constexpr const char* PrematureEnd = "Premature end of data";
inline constexpr const char* UnknownExtension = "Unknown extension type";
// The extension list warns and stops at the byte; a single extension's LoadFromStream throws.
inline constexpr const char* InvalidIntroducer = "Invalid extension introducer";
inline constexpr const char* ExtensionMismatch =
    "Internal error: Extension Instance does not match Extension Label";
// Raised for sizes below 11 other than 10, including a missing size byte, which counts as 0.
inline constexpr const char* UnsupportedAppBlockSize =
    "Unsupported Application Extension block size";
// Raised by the loop extension when a sub-block is too short for its value.
inline constexpr const char* InvalidData = "Invalid GIF data";
inline constexpr const char* UnknownBlockType = "Unknown GIF block type";
inline constexpr const char* InvalidTrailer = "Invalid Image trailer";
inline constexpr const char* NoPicture = "The file holds no picture.";
inline constexpr const char* CutInFirstPicture =
    "The file was cut short: it ends inside its first picture, so it holds no whole picture.";
// Image data
inline constexpr const char* CircularTableEntry = "Circular decoder table entry";
inline constexpr const char* BitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* ColorNotInTable = "Color not in color table";
inline constexpr const char* InvalidCodeSize = "Invalid LZW code size";
inline constexpr const char* InvalidStreamOperation = "Invalid stream operation";
// Progress
inline constexpr const char* Loading = "Loading...";
inline constexpr const char* Saving = "Saving...";
}  // namespace gifmsg
