// Values as a window description stores them, and the checked conversions
// that property setters use. A setter that gets a value it cannot take throws
// EDescriptionError with the reason; the reader adds the line and property.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace forms {

struct TValue {
  enum class Kind { Integer, String, Identifier, Set, Binary };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  std::string text;                 // string (UTF-8), identifier, or a binary's class tag
  std::vector<std::string> items;   // set members
  std::vector<std::uint8_t> bytes;  // binary data
};

struct TNamedValue {
  const char* name;
  std::int64_t value;
};

std::int32_t IntegerValue(const TValue& v, std::int64_t min, std::int64_t max);
bool BooleanValue(const TValue& v);
const std::string& StringValue(const TValue& v);  // checked to be valid UTF-8
const std::string& IdentifierValue(const TValue& v);
// The value of an identifier from `names`.
std::int64_t NamedValue(const TValue& v, std::span<const TNamedValue> names);
// A set of identifiers from `names`, or-ed together.
std::int64_t SetValue(const TValue& v, std::span<const TNamedValue> names);

}  // namespace forms
