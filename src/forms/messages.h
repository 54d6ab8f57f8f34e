// Outside values in the program's lines on stderr (platform.h's
// ProgramLine): quoted so that none can forge a line.
#pragma once
#include <string>
#include <string_view>

namespace forms {

// `value` with its control characters (C0, DEL and C1) escaped as \n, \t,
// \e or \xHH, and its quotes and backslashes as \" and \\: a name from the
// environment or the system can neither start a second line nor reach the
// terminal as an escape sequence.
std::string Escaped(std::string_view value);
// The same in double quotes.
std::string Quoted(std::string_view value);

}  // namespace forms
