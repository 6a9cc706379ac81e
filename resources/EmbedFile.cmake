# Writes OUTPUT, a C++ source whose function FUNCTION returns the bytes of
# INPUT as they are: cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=... -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.new"
  "// Made by resources/EmbedFile.cmake from ${INPUT}.\n"
  "#include <string_view>\n"
  "namespace {\n"
  "const unsigned char kBytes[] = {${bytes} 0};\n"
  "}\n"
  "std::string_view ${FUNCTION}()\n"
  "{\n"
  "    return {reinterpret_cast<const char *>(kBytes), sizeof kBytes - 1};\n"
  "}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
