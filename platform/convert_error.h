// EConvertError: a value that cannot be converted or assigned (a colour that is neither a name
// nor a number, one settings object assigned to another); the message is shown as it is.
#pragma once

#include <stdexcept>

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
