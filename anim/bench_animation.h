#pragma once
// A large animation made of every generated action kind, for measuring evaluation: analogue and binary
// variables (half the analogue ones start each frame from rest) driven by actions spread over channels,
// the calculating kinds reading variables other actions write, and optionally script actions. The benchmarks and `qvx anim
// bench-package` build the same one.

#include <cstdint>

namespace qv {

class TAnimation;

struct TBenchAnimationShape {
    int analogue = 160, binary = 40, channels = 20, actionsPerChannel = 20;
    int32_t spacingMs = 500; // between the actions of a channel; the sequence is as long as a channel
    // Script actions, each non-stop on a channel of its own, reading and writing two analogue variables
    // and a binary one.
    int scripts = 0;
};

// Fills an empty animation and makes the new sequence its main sequence.
void FillBenchAnimation(TAnimation& animation, const TBenchAnimationShape& shape = {});

} // namespace qv
