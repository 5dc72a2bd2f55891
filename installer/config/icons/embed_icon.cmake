# Writes a raw RGBA square image as the C data a stand-in program links in as its window icon.
# Run with -DINPUT=<file.rgba> -DSIDE=<pixels> -DOUTPUT=<file.c>.
file(READ ${INPUT} pixels HEX)
string(LENGTH "${pixels}" hex_length)
math(EXPR expected "${SIDE} * ${SIDE} * 4 * 2")
if(NOT hex_length EQUAL expected)
    message(FATAL_ERROR "${INPUT} holds ${hex_length} hex digits, expected ${expected}")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${pixels}")
file(WRITE ${OUTPUT}
    "/* Generated from the 32 px icon image; do not edit. */\n"
    "const unsigned int program_icon_side = ${SIDE};\n"
    "const unsigned char program_icon_rgba[] = {${bytes}};\n")
