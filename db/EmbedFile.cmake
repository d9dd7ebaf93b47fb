# Turns a file into a C++ source defining `std::string_view <FUNCTION>()`
# holding its bytes unchanged. Run as: cmake -DINPUT=.. -DOUTPUT=.. -DFUNCTION=.. -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(LENGTH "${hex}" hexLength)
math(EXPR length "${hexLength} / 2")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace kl {\n\n"
"namespace {\nconst char kBytes[] = {${bytes} '\\0'};\n}  // namespace\n\n"
"std::string_view ${FUNCTION}() { return std::string_view(kBytes, ${length}); }\n\n}  // namespace kl\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
