/*
 * Loads and saves what a sequence window remembers as attributes of its XML element, and turns the
 * remembered selection into objects of a sequence and back. InitState and a load both pass the
 * time step through ClampTimeStep, with the package settings' default step as the fallback. A save
 * writes at most one selection name, and ResolveSelection looks that name up across every channel
 * of the sequence.
 */
#include "anim/sequence_window_state.h"

#include "anim/seq_layout.h"
#include "anim/sequences.h"
#include "foundation/xml_document.h"
#include "model/xml_omit.h"

namespace qv {

void TSequenceWindowState::InitState() {
    TQVXWindowState::InitState();
    timeStep = ClampTimeStep(settings.SeqDefTimeStep());
}

void TSequenceWindowState::Exchange(bool loading) {
    TQVXWindowState::Exchange(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeBool("showAaInfo", true, true, loading, showInfo);
    e->ExchangeBool("thinChannels", false, true, loading, thinChannels);
    e->ExchangeBool("batchAA", false, true, loading, batchAdd);
    e->ExchangeInt("timeStep", settings.SeqDefTimeStep(), true, loading, timeStep);
    if (loading) {
        timeStep = ClampTimeStep(timeStep);
        curAction = std::string(e->GetAttribute("curAction"));
        curChannel = std::string(e->GetAttribute("curChannel"));
        return;
    }
    for (const char* attr : {"showAaInfo", "thinChannels", "batchAA", "timeStep"})
        OmitIfEmpty(*e, attr);
    // Only one of the two names is written: an action's name says its channel too.
    e->RemoveAttribute("curAction");
    // Both names are removed before one is written, so a name from an earlier save never stays
    // beside the new one; with nothing selected neither is written.
    e->RemoveAttribute("curChannel");
    if (!curAction.empty())
        e->SetAttribute("curAction", curAction);
    else if (!curChannel.empty())
        e->SetAttribute("curChannel", curChannel);
}

TSeqSelection TSequenceWindowState::ResolveSelection(const TSequence& sequence) const {
    const TChannels& channels = sequence.Channels();
    for (int c = 0; c < channels.Count(); ++c) {
        TChannel* channel = channels.At(c);
        // While an action name is stored only actions are searched and any channel name is
        // ignored; the first action with that exact name, in channel order, wins.
        if (!curAction.empty()) {
            const TAniActions& actions = channel->Actions();
            for (int i = 0; i < actions.Count(); ++i)
                if (actions.At(i)->GetName() == curAction) return {channel, actions.At(i)};
        } else if (!curChannel.empty() && channel->GetName() == curChannel) {
            return {channel, nullptr};
        }
    }
    return {};
}

void TSequenceWindowState::StoreSelection(TSeqSelection selection) {
    curAction = selection.action ? selection.action->GetName() : std::string();
    // A selected action clears the channel name, so the state holds an action name, a channel name
    // or neither; a selection with neither gives two empty names.
    curChannel = selection.action || !selection.channel ? std::string() : selection.channel->GetName();
}

std::unique_ptr<TQVXWindowState> MakeSequenceWindowState(IObjectWindow* window) {
    return std::make_unique<TSequenceWindowState>(window);
}

} // namespace qv
