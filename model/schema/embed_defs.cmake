# Writes OUT, a C++ source holding each file of DEFS (paths separated by "|")
# as a byte array, so the built-in definitions need no files at run time.
string(REPLACE "|" ";" DEFS "${DEFS}")
set(body "")
set(table "")
set(count 0)
foreach(def ${DEFS})
  get_filename_component(name ${def} NAME)
  file(READ ${def} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char def${count}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${name}\", def${count}, sizeof def${count} - 1},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from model/schema/defs/*.asn1 by embed_defs.cmake; do not edit.
#include \"model/schema/builtin.h\"

namespace varnel::schema {
namespace {
${body}}  // namespace

const EmbeddedDefinition embedded_definitions[] = {
${table}};
const std::size_t embedded_definition_count = ${count};

}  // namespace varnel::schema
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
