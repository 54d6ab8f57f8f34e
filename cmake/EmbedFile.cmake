# Script mode: writes IN as a byte array registered under NAME into OUT.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
string(MAKE_C_IDENTIFIER "${NAME}" id)
file(WRITE "${OUT}.tmp"
"// Generated from ${IN}; do not edit.\n#include \"forms/linux/resources.h\"\n"
"namespace {\nconst unsigned char data[${size} + 1] = {\n${bytes}0};\n"
"const forms::TResourceEntry entry{\"${NAME}\", data, ${size}};\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
