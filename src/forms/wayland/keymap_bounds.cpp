// A scan of a keymap text's keycodes sections, token by token as XKB's
// syntax has them: comments (# and //), strings, key names, identifiers
// (keywords are case-insensitive), numbers and punctuation.
#include "forms/wayland/keymap_bounds.h"

#include <cctype>
#include <string>

namespace forms::wayland {

namespace {
bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsKeycodesKeyword(std::string_view word) {
  static constexpr std::string_view kKeyword = "xkb_keycodes";
  if (word.size() != kKeyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) != kKeyword[i]) return false;
  return true;
}

// The number at `text[i]`, decimal or 0x hexadecimal, if it is within the
// bound; `i` is left past it.
bool BoundedNumber(std::string_view text, std::size_t& i) {
  int base = 10;
  if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::uint64_t value = 0;
  bool digits = false;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
    const int d = c <= '9' ? c - '0' : c - 'a' + 10;
    if (d >= base) return false;
    value = value * std::uint64_t(base) + std::uint64_t(d);
    if (value > kMaxXkbKeycode) return false;
    digits = true;
  }
  // A fraction or a name glued to the number is no key code.
  return digits && (i >= text.size() || (text[i] != '.' && !IsIdentifierPart(text[i])));
}
}  // namespace

bool KeycodesWithinBounds(std::string_view text) {
  bool found = false, awaitingBody = false;
  int depth = 0, sectionDepth = -1;  // the depth inside the keycodes section, -1 outside
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool inSection = sectionDepth >= 0;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      ++i;
    } else if (c == '<') {
      while (i < text.size() && text[i] != '>') ++i;
      ++i;
    } else if (IsIdentifierStart(c)) {
      const std::size_t start = i;
      while (i < text.size() && IsIdentifierPart(text[i])) ++i;
      if (!inSection && IsKeycodesKeyword(text.substr(start, i - start))) awaitingBody = found = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      if (!inSection) {
        ++i;
      } else if (!BoundedNumber(text, i)) {
        return false;
      }
    } else if (c == '{') {
      ++depth;
      if (awaitingBody) sectionDepth = depth;
      awaitingBody = false;
      ++i;
    } else if (c == '}') {
      if (depth == sectionDepth) sectionDepth = -1;
      --depth;
      ++i;
    } else if (inSection && c != '=' && c != ';' && c != ',' && c != '[' && c != ']') {
      return false;  // an operator, a sign, a fraction: no sound keycodes section has them
    } else {
      ++i;
    }
  }
  return found;
}

}  // namespace forms::wayland
