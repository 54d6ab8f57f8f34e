// The quoting of outside values in the program's lines on stderr.
#include "forms/messages.h"

namespace forms {

std::string Escaped(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    // U+0080..U+009F in UTF-8 (C2 80..C2 9F): C1 controls, CSI among them.
    const bool c1 =
        c == 0xc2 && i + 1 < value.size() && (static_cast<unsigned char>(value[i + 1]) & 0xe0) == 0x80;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 0x1b) {
      out += "\\e";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else if (c1) {
      const auto d = static_cast<unsigned char>(value[++i]);
      out += {'\\', 'x', kHex[d >> 4], kHex[d & 15]};
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string Quoted(std::string_view value) {
  std::string out(1, '"');
  out += Escaped(value);
  out += '"';
  return out;
}

}  // namespace forms
