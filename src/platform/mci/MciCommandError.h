#pragma once
// A command that failed, with the error code the entry point answers with.

#include "Mci.h"
#include "platform/core/Errors.h"

#include <string>

namespace kinovaly {

class EMciCommandError : public Exception {
public:
  EMciCommandError(MciError code, const std::string& what) : Exception(what), Code(code) {}

  MciError Code;
};

} // namespace kinovaly
