# Script mode: writes the bytes of IN into the source OUT, as a resource
# registered under NAME (-DNAME=...) in C++, or as `const unsigned char
# SYMBOL[]` and `SYMBOL_size` (-DSYMBOL=...), which compiles as C or C++.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
if(DEFINED SYMBOL)
  # A plain array for programs without the forms layer (the benchmark's). The
  # declarations first give the definitions external linkage in C++ as well.
  file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; do not edit.\n"
  "extern const unsigned char ${SYMBOL}[];\nextern const unsigned long ${SYMBOL}_size;\n"
  "const unsigned char ${SYMBOL}[] = {\n${bytes}0};\n"
  "const unsigned long ${SYMBOL}_size = ${size};\n")
else()
  file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; do not edit.\n#include \"forms/embedded/resources.h\"\n"
  "namespace {\nconst unsigned char data[${size} + 1] = {\n${bytes}0};\n"
  "const forms::TResourceEntry entry{\"${NAME}\", data, ${size}};\n}\n")
endif()
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
