/*
 * Counts live guards per thread, so nested guards hold the state until the outermost one ends.
 */
#include "model/current_state.h"

namespace qv {

namespace {

thread_local int keepDepth = 0;

} // namespace

TKeepCurrentState::TKeepCurrentState() {
    ++keepDepth;
}

TKeepCurrentState::~TKeepCurrentState() {
    --keepDepth;
}

bool KeepingCurrentState() {
    return keepDepth > 0;
}

} // namespace qv
