# Compiles text resources (rule texts) into a C++ source, so the core finds them without a file system.
# Usage: cmake -DOUT=file.cpp -DFILES="a.txt|b.txt" -P gen_text_resources.cmake
# Each resource is named after its file without the extension.
set(body "")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(f IN LISTS FILES)
    get_filename_component(name "${f}" NAME_WE)
    file(READ "${f}" text)
    string(APPEND body "    {\"${name}\", R\"qvres(${text})qvres\"},\n")
endforeach()
set(text "// Generated from resources/ at build time; do not edit.\n#include \"script/script_resources.h\"\n\nnamespace qv {\n\nconst TTextResource kTextResources[] = {\n${body}};\nconst int kTextResourceCount = static_cast<int>(sizeof kTextResources / sizeof kTextResources[0]);\n\n} // namespace qv\n")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE "${OUT}" "${text}")
