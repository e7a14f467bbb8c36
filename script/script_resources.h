#pragma once
// The script language's rule texts ("rsSCRIPTTOKENRULES", "rsSCRIPTGRAMMARRULES"), written in
// resources/script/ and compiled into the program.

#include <string>
#include <vector>

namespace qv {

struct TTextResource {
    const char* name;
    const char* text;
};
extern const TTextResource kTextResources[];
extern const int kTextResourceCount;

// The named text as lines; nullptr when there is no resource of that name.
const std::vector<std::string>* ScriptResourceLines(const std::string& name);

} // namespace qv
