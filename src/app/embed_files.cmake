# Writes a C++ file holding the bytes of some files, for the program to
# carry them: cmake -DFOLDER=... -DFILES="a;b" -DOUTPUT=... -P embed_files.cmake
# The array's name and header are those of app/bundled_scenario.h.
string(REPEAT "[0-9a-f]" 32 sixteen_bytes)
set(text "// Written at build time by src/app/embed_files.cmake from ${FOLDER}.\n")
string(APPEND text "#include \"app/bundled_scenario.h\"\n\nnamespace psse {\n\nnamespace {\n\n")
set(index 0)
set(entries "")
foreach(name IN LISTS FILES)
  file(READ "${FOLDER}/${name}" hex HEX)
  # Each byte a literal of its own, so that no escape runs into the next
  # character; sixteen a line.
  string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\"\\\\x\\1\"" hex "${hex}")
  string(APPEND text "constexpr char file_${index}[] =\n\"\"${hex};\n\n")
  string(APPEND entries "    {\"${name}\", {file_${index}, sizeof file_${index} - 1}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "constexpr bundled_file files[] = {\n${entries}};\n\n}  // namespace\n\n")
string(APPEND text "std::span<const bundled_file> bundled_scenario() { return files; }\n\n")
string(APPEND text "}  // namespace psse\n")
file(WRITE "${OUTPUT}" "${text}")
