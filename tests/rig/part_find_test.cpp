// Finding parts by names that only resemble theirs.

#include "tests/rig/rig_fixture.h"

namespace qv::test {

struct TFindCase {
    const char* wanted;
    bool ignoreCase, fuzzy;
    const char* found; // nullptr: none
};

TEST_F(RigBench, FindByNameTriesExactThenPrefixThenInsideThenContainingThenWords) {
    TQVXPackage& package = NewPackage();
    TParts& parts = PartsOf(package);
    for (const char* name : {"Head", "Arm", "Left Arm Upper", "Torso", "Leg Left", "Hips"}) {
        const std::string n = name;
        parts.AddPart("/lib/" + n + ".dat", &n);
    }
    const TFindCase cases[] = {
        {"Head", false, false, "Head"},
        {"head", false, false, nullptr},
        {"head", true, false, "Head"},
        {"HeadBand", true, false, nullptr},
        {"HeadBand", true, true, "Head"},         // a part name that starts the wanted name
        {"Torso2", false, true, "Torso"},         // the longest such name
        {"Left Arm", false, true, "Arm"},         // a part name inside the wanted name, the latest
        {"Upper", false, true, "Left Arm Upper"}, // the wanted name inside a part name
        {"Left Leg", false, true, "Leg Left"},    // the most shared words
        {"Nose", false, true, nullptr},
        {"", false, true, nullptr},
    };
    for (const TFindCase& c : cases) {
        const TPart* p = parts.FindByName(c.wanted, c.ignoreCase, c.fuzzy);
        EXPECT_EQ(p ? p->GetName() : std::string("(none)"), c.found ? c.found : "(none)") << c.wanted;
    }
}

} // namespace qv::test
