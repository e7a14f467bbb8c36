#pragma once
// What a sequence's window keeps between sessions: the panel's switches, its time step and the
// selection (an action by its name, else a channel by its name).

#include "anim/seq_navigation.h"
#include "app/core_settings.h"
#include "model/object_handle.h"
#include "model/object_states.h"

#include <memory>
#include <string>

namespace qv {

class TSequenceWindowState : public TQVXWindowState {
public:
    using TQVXWindowState::TQVXWindowState;

    // "showAaInfo", "thinChannels", "batchAA", "timeStep" (default: the settings' step) and either
    // "curAction" or "curChannel".
    void Exchange(bool loading) override;
    void InitState() override;

    bool showInfo = true, thinChannels = false, batchAdd = false;
    int32_t timeStep = 50;
    // Those of the sequence's package (TSequence::PrepareWindowState); their step is the default one.
    TCoreSettings settings;
    std::string curChannel, curAction;

    // The stored selection found in the sequence: the named action, else the named channel; nothing
    // when the name no longer exists.
    TSeqSelection ResolveSelection(const TSequence& sequence) const;
    // Remembers a selection by name.
    void StoreSelection(TSeqSelection selection);
};

std::unique_ptr<TQVXWindowState> MakeSequenceWindowState(IObjectWindow* window);

} // namespace qv
