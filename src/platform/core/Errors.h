#pragma once
// The exception family of the platform's class library: one general type that every error
// derives from, and the stream errors that the scene readers raise and catch.

#include <stdexcept>
#include <string>

namespace kinovaly {

// The general exception type. Load errors travel as these and end in one place.
class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class EStreamError : public Exception {
public:
  using Exception::Exception;
};

// A read that demanded more bytes than the stream holds.
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A file that could not be opened or created; the text names the file and the reason.
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

} // namespace kinovaly
