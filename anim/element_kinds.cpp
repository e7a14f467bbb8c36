/*
 * Describes each element kind in one table indexed by kind number, so its rows must stay in
 * TAniElmKind order. Lookups past the table fall back to a fixed unknown entry.
 */
#include "anim/element_kinds.h"

#include "app/message_keys.h"

#include <array>

namespace qv {

namespace {

using VC = TAniValueClass;

// Names repeat across categories (angle, position, visible), so a name alone does not identify a
// kind.
const std::array<TAniElmKindInfo, kAniElmKindCount> kKinds{{
    {"angle", mkCharacterAngles, ecCharacter, VC::Analogue},
    {"position", mkCharacterPosition, ecCharacter, VC::Analogue},
    {"visible", mkCharacterVisible, ecCharacter, VC::Binary},
    {"recHide", mkCharacterRecuriveHide, ecCharacter, VC::Binary},
    {"angle", mkJointAngles, ecCharacter, VC::Analogue},
    {"movement", mkJointMovement, ecCharacter, VC::Analogue},
    {"visible", mkJointVisible, ecCharacter, VC::Binary},
    {"recHide", mkJointRecursiveHide, ecCharacter, VC::Binary},
    {"lookat", mkCameraLookAt, ecCamera, VC::Analogue},
    {"position", mkCameraPosition, ecCamera, VC::Analogue},
    {"roll", mkCameraRoll, ecCamera, VC::Analogue},
    {"distance", mkCameraDistance, ecCamera, VC::Analogue},
    {"angle", mkCameraAngles, ecCamera, VC::Analogue},
    {"active", mkLightActive, ecLight, VC::Binary},
    {"position", mkLightPosition, ecLight, VC::Analogue},
    {"pointAt", mkLightPointAt, ecLight, VC::Analogue},
    {"color", mkLightColor, ecLight, VC::Analogue},
    {"spotRadius", mkLightSpotRadius, ecLight, VC::Analogue},
    {"value", mkVariableValue, ecVariable, VC::Either},
}};

// Empty name and caption key -1, with the most permissive value class.
const TAniElmKindInfo kUnknownKind{"", -1, ecCharacter, VC::Either};

} // namespace

// For example, kind 11 gives "distance", camera, analogue, and any kind of 19 or more gives
// kUnknownKind.
const TAniElmKindInfo& AniElmKind(uint8_t kind) {
    return kind < kKinds.size() ? kKinds[kind] : kUnknownKind;
}

} // namespace qv
