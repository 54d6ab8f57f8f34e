// Outside values in the program's lines: whatever they hold, one line, and
// nothing a terminal would act on.
#include <gtest/gtest.h>

#include "forms/messages.h"

namespace {

TEST(Messages, OutsideValuesAreQuotedWithControlCharactersEscaped) {
  struct Case {
    const char* value;
    const char* quoted;
  };
  const Case cases[] = {
      {":0", "\":0\""},
      {"a\nsmaylokhod: forged", "\"a\\nsmaylokhod: forged\""},
      {"\x1b[2J\x07\t\r", "\"\\e[2J\\x07\\t\\x0d\""},
      {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {"\x7f", "\"\\x7f\""},
      {"\xc2\x9b" "31m", "\"\\x9b31m\""},                // CSI, a C1 control, in UTF-8
      {"\xd0\xa1\xc2\xa0\xc3\xa9", "\"\xd0\xa1\xc2\xa0\xc3\xa9\""},  // letters and a no-break space stay
  };
  for (const Case& c : cases) EXPECT_EQ(forms::Quoted(c.value), c.quoted) << c.value;
}

}  // namespace
