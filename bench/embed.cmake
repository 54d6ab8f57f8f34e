# Script mode: cmake -DIN=<file> -DOUT=<source> -DNAME=<symbol> -P embed.cmake
# writes the bytes of IN as `const unsigned char NAME[]` and `NAME_size`.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}" "extern const unsigned char ${NAME}[] = {${bytes}};\n"
                    "extern const unsigned long ${NAME}_size = ${size};\n")
