# Writes the C++ source that holds the program's PNG pictures (see PngResources.h).
#   cmake -DOUTPUT=file.cpp "-DRESOURCES=id=path|id=path" -P EmbedPng.cmake
set(arrays "")
set(table "")
set(count 0)
string(REPLACE "|" ";" resources "${RESOURCES}")
foreach(item IN LISTS resources)
  string(REPLACE "=" ";" parts "${item}")
  list(GET parts 0 id)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" length)
  if(length EQUAL 0)
    message(FATAL_ERROR "EmbedPng: ${path} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "// ${path}\nconst uint8_t kPng${id}[] = {\n    ${bytes}\n};\n")
  string(APPEND table "    {${id}, kPng${id}, sizeof kPng${id}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "EmbedPng: no pictures")
endif()
set(text "// Written by imaging/EmbedPng.cmake from PNG_RESOURCES in imaging/CMakeLists.txt; do not edit.
#include \"imaging/PngResources.h\"

namespace imaging {
namespace {

${arrays}
}  // namespace

extern const cPngResource kPngResources[] = {
${table}};
extern const size_t kPngResourceCount = ${count};

}  // namespace imaging
")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
