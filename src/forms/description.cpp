// The parser of window descriptions (the format is shown in description.h).
#include "forms/description.h"

#include <cctype>

#include "forms/errors.h"

namespace forms {
namespace {

// The root is at depth 0, so 17 levels are accepted. The limit bounds the recursion in Object().
constexpr int kMaxDepth = 16;

// A recursive-descent parser that goes once through the text. Its methods share the position and
// line number, and each leaves the position just after what it consumed; errors leave by
// exception.
class Parser {
 public:
  Parser(std::string_view text, std::string_view source) : s_(text), source_(source) {}

  TDescObject File() {
    SkipBlank();
    TDescObject root = Object(0);
    SkipBlank();
    if (pos_ < s_.size()) Fail("unexpected text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EDescriptionError(std::string(source_) + ", line " + std::to_string(line_) + ": " + what);
  }

  bool AtEnd() const { return pos_ >= s_.size(); }
  // The '\0' at the end matches no letter, digit or punctuation the callers test for, so most
  // loops stop there without a separate check.
  char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }

  // Skips spaces, and with them line breaks and comments when `lines` is set.
  void Skip(bool lines) {
    // A comment is skipped up to its line break but not over it, so the next pass counts that
    // line.
    while (!AtEnd()) {
      const char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (lines && c == '\n') {
        ++pos_;
        ++line_;
      } else if (lines && c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (!AtEnd() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  void SkipBlank() { Skip(true); }
  void SkipSpaces() { Skip(false); }

  // Only spaces may follow on the same line, so a comment has to stand on a line of its own. Blank
  // lines and comments after it are skipped too.
  void EndOfLine() {
    SkipSpaces();
    if (!AtEnd() && Peek() != '\n') Fail("unexpected text at the end of the line");
    SkipBlank();
  }

  // The cast is needed because a negative char is not a valid argument to the character class
  // functions.
  static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IdentChar(char c) { return IdentStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

  // An identifier; with `dotted`, a property path such as Font.Name.
  std::string Ident(const char* what, bool dotted = false) {
    SkipSpaces();
    if (!IdentStart(Peek())) Fail(std::string("expected ") + what);
    const std::size_t start = pos_;
    // A dot is taken only when a name follows it: "Font.Name" is one word, while "Font." stops
    // before the dot.
    while (!AtEnd() && (IdentChar(Peek()) ||
                        (dotted && Peek() == '.' && pos_ + 1 < s_.size() && IdentStart(s_[pos_ + 1]))))
      ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  void Expect(char c, const char* what) {
    SkipSpaces();
    if (Peek() != c) Fail(std::string("expected ") + what);
    ++pos_;
  }

  // Reads one object from its header to its matching 'end', calling itself for children.
  // Properties and children may be mixed; each kind keeps its order in the text.
  TDescObject Object(int depth) {
    if (depth > kMaxDepth) Fail("objects nested too deeply");
    TDescObject obj;
    obj.line = line_;
    if (Ident("'object'") != "object") Fail("expected 'object'");
    obj.name = Ident("an object name");
    Expect(':', "':' after the object name");
    obj.className = Ident("a class name");
    EndOfLine();
    for (;;) {
      if (AtEnd()) Fail("'end' missing for object " + obj.name);
      // Taken before the value is read, since binary data may run over several lines and the
      // property should report where it starts.
      const int line = line_;
      std::string word = Ident("a property, 'object' or 'end'", true);
      if (word == "end") {
        EndOfLine();
        return obj;
      }
      if (word == "object") {
        // Step back over the keyword so that the nested call can read it itself. This works
        // because Ident stops right after the word.
        pos_ -= word.size();
        obj.children.push_back(Object(depth + 1));
        // The earlier children were compared when they were added, so only the newest needs
        // checking. Names are compared among siblings only.
        for (std::size_t i = 0; i + 1 < obj.children.size(); ++i)
          if (obj.children[i].name == obj.children.back().name)
            Fail("a second object named " + obj.children.back().name);
        continue;
      }
      for (const auto& p : obj.properties)
        if (p.name == word) Fail("property " + word + ": stored twice");
      Expect('=', "'=' after the property name");
      TDescProperty prop{word, Value(word), line};
      obj.properties.push_back(std::move(prop));
      EndOfLine();
    }
  }

  // The first character decides the kind. An identifier turns into binary data if a brace follows
  // on the same line, and its name stays in `text` as the graphic class.
  TValue Value(const std::string& prop) {
    SkipSpaces();
    TValue v;
    const char c = Peek();
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      v.kind = TValue::Kind::Integer;
      v.integer = Integer(prop);
    } else if (c == '\'') {
      v.kind = TValue::Kind::String;
      v.text = String(prop);
    } else if (c == '[') {
      v.kind = TValue::Kind::Set;
      ++pos_;
      SkipSpaces();
      // An empty set is allowed, but a comma must be followed by another member, so "[a,]" fails.
      if (Peek() != ']') {
        for (;;) {
          v.items.push_back(Ident("a set member"));
          SkipSpaces();
          if (Peek() == ']') break;
          Expect(',', "',' or ']' in the set");
        }
      }
      ++pos_;
    } else if (IdentStart(c)) {
      v.kind = TValue::Kind::Identifier;
      v.text = Ident("a value");
      SkipSpaces();
      if (Peek() == '{') {
        v.kind = TValue::Kind::Binary;
        v.bytes = Binary(prop);
      }
    } else if (c == '{') {
      v.kind = TValue::Kind::Binary;
      v.bytes = Binary(prop);
    } else {
      Fail("property " + prop + ": expected a value");
    }
    return v;
  }

  std::int64_t Integer(const std::string& prop) {
    const bool negative = Peek() == '-';
    if (negative) ++pos_;
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail("property " + prop + ": expected digits");
    std::int64_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) {
      // Up to this limit, 922337203685477579, multiplying by ten and adding a 9 still fits in 64
      // bits, so the next step cannot overflow.
      if (n > (INT64_MAX - 9) / 10) Fail("property " + prop + ": number too large");
      n = n * 10 + (s_[pos_++] - '0');
    }
    // A letter, digit or underscore right after the digits makes the value malformed, as in
    // "12px".
    if (IdentChar(Peek())) Fail("property " + prop + ": malformed number");
    return negative ? -n : n;
  }

  // A doubled quote stands for one quote, so 'it''s' yields it's. There are no other escapes, and
  // a string must end on its own line.
  std::string String(const std::string& prop) {
    std::string out;
    ++pos_;  // the opening quote
    for (;;) {
      if (AtEnd() || Peek() == '\n') Fail("property " + prop + ": unterminated string");
      const char c = s_[pos_++];
      if (c != '\'') {
        out += c;
      } else if (Peek() == '\'') {
        out += '\'';
        ++pos_;
      } else {
        return out;
      }
    }
  }

  std::vector<std::uint8_t> Binary(const std::string& prop) {
    std::vector<std::uint8_t> out;
    ++pos_;  // the opening brace
    // Holds the first digit of a byte until the second arrives, or -1 when none is waiting. The
    // two may be separated by spaces or a line break.
    int high = -1;
    for (;;) {
      if (AtEnd()) Fail("property " + prop + ": '}' missing");
      const char c = s_[pos_++];
      if (c == '}') break;
      if (c == '\n') {
        // Line breaks are consumed here and not by Skip, so they must be counted here to keep
        // later error messages right.
        ++line_;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                          : -1;
      if (d < 0) Fail("property " + prop + ": binary data holds a character that is not hexadecimal");
      if (high < 0) {
        high = d;
      } else {
        // For "4D" the held digit is 4 and d is 13, giving 4 * 16 + 13 = 77.
        out.push_back(std::uint8_t(high << 4 | d));
        high = -1;
      }
    }
    if (high >= 0) Fail("property " + prop + ": binary data ends in half a byte");
    return out;
  }

  // Both are views into the caller's memory, which must outlive the parser.
  std::string_view s_;
  std::string_view source_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

// `source` serves only to label errors. The names and values in the result are copies, so the text
// need not be kept afterwards.
TDescObject ParseDescription(std::string_view text, std::string_view source) {
  return Parser(text, source).File();
}

}  // namespace forms
