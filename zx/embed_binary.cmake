# Writes the bytes of INPUT as a C++ array NAME in the header OUTPUT (run with cmake -P).
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "#pragma once\n// Made by the build from ${INPUT}.\nnamespace vistrel {\ninline constexpr unsigned char ${NAME}[] = {${bytes}};\n}\n")
