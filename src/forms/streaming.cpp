// The checked conversions of stored values, and the UTF-8 check of strings.
#include "forms/streaming.h"

#include "forms/errors.h"

namespace forms {
namespace {

// Turns a stored value into the type a property needs, or throws EDescriptionError with the
// reason. Each conversion checks the value's kind through Expect before it reads the matching
// field, and SetValue sends its members through NamedValue one by one. StringValue and
// IdentifierValue return references into the TValue, which must outlive their use.
const char* KindName(TValue::Kind k) {
  switch (k) {
    case TValue::Kind::Integer: return "a number";
    case TValue::Kind::String: return "a string";
    case TValue::Kind::Identifier: return "an identifier";
    case TValue::Kind::Set: return "a set";
    case TValue::Kind::Binary: return "binary data";
  }
  return "a value";
}

void Expect(const TValue& v, TValue::Kind k) {
  if (v.kind != k)
    throw EDescriptionError(std::string("expected ") + KindName(k) + ", found " + KindName(v.kind));
}

bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = s[i];
    // n counts the continuation bytes the lead byte asks for; -1 marks a byte that cannot lead.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || (n > 0 && i + n >= s.size())) return false;
    // The mask keeps the lead byte's payload: E2 82 AC has n = 2, so 2, then 0x82, then 0x20AC.
    std::uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const unsigned char cc = s[i + k];
      if ((cc >> 6) != 2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, such as C0 80 for 0, and surrogates.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::int32_t IntegerValue(const TValue& v, std::int64_t min, std::int64_t max) {
  Expect(v, TValue::Kind::Integer);
  if (v.integer < min || v.integer > max)
    throw EDescriptionError(std::to_string(v.integer) + " is out of range " + std::to_string(min) + ".." +
                            std::to_string(max));
  // Keeps the value only if the caller's limits lie within 32 bits.
  return std::int32_t(v.integer);
}

bool BooleanValue(const TValue& v) {
  Expect(v, TValue::Kind::Identifier);
  if (v.text == "True") return true;
  if (v.text == "False") return false;
  throw EDescriptionError("expected True or False, found " + v.text);
}

const std::string& StringValue(const TValue& v) {
  Expect(v, TValue::Kind::String);
  if (!ValidUtf8(v.text)) throw EDescriptionError("the string is not valid UTF-8");
  return v.text;
}

const std::string& IdentifierValue(const TValue& v) {
  Expect(v, TValue::Kind::Identifier);
  return v.text;
}

std::int64_t NamedValue(const TValue& v, std::span<const TNamedValue> names) {
  Expect(v, TValue::Kind::Identifier);
  for (const auto& n : names)
    if (v.text == n.name) return n.value;
  throw EDescriptionError("unknown value " + v.text);
}

std::int64_t SetValue(const TValue& v, std::span<const TNamedValue> names) {
  Expect(v, TValue::Kind::Set);
  // An empty set gives 0, and a repeated member changes nothing.
  std::int64_t bits = 0;
  for (const std::string& item : v.items) {
    TValue one;
    one.kind = TValue::Kind::Identifier;
    one.text = item;
    bits |= NamedValue(one, names);
  }
  return bits;
}

}  // namespace forms
