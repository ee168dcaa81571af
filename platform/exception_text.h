// The text a user is shown for an exception: its message, except where the library's own
// words would mean nothing to them (running out of memory).
#pragma once

#include <QString>
#include <exception>
#include <new>
#include <stdexcept>

inline bool IsOutOfMemory(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
}

inline QString ExceptionText(const std::exception& e) {
  if (IsOutOfMemory(e))
    return QStringLiteral(
        "There was not enough memory to finish this. Close other programs or "
        "make the work smaller, then try again.");
  return QString::fromUtf8(e.what());
}
