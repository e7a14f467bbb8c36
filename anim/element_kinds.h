#pragma once
// The kinds of animation elements: the word a kind adds to an element's path, its caption, the item
// category that publishes it and whether its values are analogue or binary.

#include <cstdint>
#include <string_view>

namespace qv {

// Which kind of item publishes an element.
enum TAniElmCategory : uint8_t { ecCharacter = 0, ecLight = 1, ecCamera = 2, ecVariable = 3 };

enum class TAniValueClass : uint8_t { Analogue, Binary, Either };

struct TAniElmKindInfo {
    std::string_view name; // the word in element paths
    int captionKey;        // message key of the user-visible kind name
    uint8_t category;
    TAniValueClass valueClass;
};

// Kind numbers as files and element lists use them.
enum TAniElmKind : uint8_t {
    ekCharacterAngle = 0,
    ekCharacterPosition = 1,
    ekCharacterVisible = 2,
    ekCharacterRecHide = 3,
    ekJointAngle = 4,
    ekJointMovement = 5,
    ekJointVisible = 6,
    ekJointRecHide = 7,
    ekCameraLookAt = 8,
    ekCameraPosition = 9,
    ekCameraRoll = 10,
    ekCameraDistance = 11,
    ekCameraAngle = 12,
    ekLightActive = 13,
    ekLightPosition = 14,
    ekLightPointAt = 15,
    ekLightColor = 16,
    ekLightSpotRadius = 17,
    ekVariableValue = 18,
};
constexpr int kAniElmKindCount = 19;

// The kind's description; kinds out of range give an empty name and no caption.
const TAniElmKindInfo& AniElmKind(uint8_t kind);

} // namespace qv
