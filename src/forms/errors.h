// Error types of the forms layer. Everything the layer reports is one of these,
// so callers (and the application's default handler) can print a clear message.
#pragma once
#include <stdexcept>
#include <string>

namespace forms {

struct EFormsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A window description that cannot be read: the message names the line and property.
struct EDescriptionError : EFormsError {
  using EFormsError::EFormsError;
};
// A picture or icon stream that cannot be decoded.
struct EInvalidGraphic : EFormsError {
  using EFormsError::EFormsError;
};
// A named resource that the program does not carry.
struct EResNotFound : EFormsError {
  using EFormsError::EFormsError;
};
// The windowing system refused or failed (no display, lost connection).
struct EPlatformError : EFormsError {
  using EFormsError::EFormsError;
};

}  // namespace forms
