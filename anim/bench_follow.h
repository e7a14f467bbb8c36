#pragma once
// A package for measuring the object and reference actions: characters of one actor following a leader,
// and a short sequence written once for a stand-in character that many sequence references play for the
// followers through item maps. `qvx anim bench-package --follow` writes it; its animation is "Bench".

#include <string>

namespace qv {

struct TBenchFollowShape {
    int followers = 20;  // characters following the leader
    int references = 50; // sequence references, each mapping the stand-in onto a follower
    int joints = 8;      // joints of the actor
    int referenceChannels = 10;
    int32_t lengthMs = 10000;
};

// The package's text (structure version of the program).
std::string BenchFollowPackageText(const TBenchFollowShape& shape = {});

} // namespace qv
