#pragma once
// The codes of the object manager's deferred messages. The numbers are stable: package items store
// theirs as the code that deletes them.

namespace qv {

enum TDeferredCode : int {
    dcCloseWindow = 0,
    dcProcessUpdates = 1,
    dcClosePackage = 2,
    dcDeletePart = 3,
    dcDeletePartPoint = 4,
    dcDeletePartBone = 5,
    dcCloseSuggestionPackage = 6,
    dcDeleteSuggestionEntry = 7,
    dcDeleteSuggestionEntry2 = 8,
    dcDeleteActor = 9,
    dcDeleteJoint = 10,
    dcDeleteSpring = 11,
    dcDeleteAnimation = 12,
    dcDeleteCharacter = 13,
    dcDeleteCamera = 14,
    dcDeleteLight = 15,
    dcDeleteMonitor = 16,
    dcDeleteMonitorCamera = 17,
    dcDeleteControlPanel = 18,
    dcDeleteControlGroup = 19,
    dcDeleteControl = 20,
    dcDeleteSequence = 21,
    dcDeleteChannel = 22,
    dcDeleteAnimationAction = 23,
    dcDeleteVariable = 24,
    dcDeleteSequenceMapping = 25,
    dcDeleteScriptVariable = 26,
    dcReloadLDraw = 27,
    dcShowErrors = 28,
    dcCount
};

// The codes that delete one item through the container that owns it.
constexpr bool IsDeletionCode(int code) {
    return (code >= dcDeletePart && code <= dcDeletePartBone) ||
           (code >= dcDeleteSuggestionEntry && code <= dcDeleteScriptVariable);
}

// Update requests of the object manager (bits; ufTreeEntry = 8 is in model_services.h).
enum : unsigned {
    ufRebuildTree = 1,
    ufObjectsChanged = 2,
    ufSelectObject = 4,
    ufEndInspectorEdit = 16,
    ufLiveValues = 32,
};

} // namespace qv
