#include "anim/bench_follow.h"

#include "model/package.h"

#include <algorithm>
#include <sstream>

namespace qv {

namespace {

// Every character uses the actor Fig and starts each frame from rest.
std::string Character(const std::string& name) {
    return "    <Character name=\"" + name + "\" actorName=\"Fig\" init2Rest=\"true\"/>\n";
}

// Joint names are 1-based, so Joint(0) is "J1", matching the points P1, P2, ….
std::string Joint(int j) {
    return "J" + std::to_string(j + 1);
}

} // namespace

std::string BenchFollowPackageText(const TBenchFollowShape& shape) {
    // The shape is clamped: at least one follower, one joint and one reference channel, no
    // negative reference count, and a main sequence of at least 1000 ms.
    const int followers = std::max(1, shape.followers), joints = std::max(1, shape.joints);
    const int references = std::max(0, shape.references), refChannels = std::max(1, shape.referenceChannels);
    const int32_t length = std::max<int32_t>(1000, shape.lengthMs);
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<QuarvenithPackage strucVer=\""
      << kPackageStrucVer << "\">\n <Parts>\n  <Part name=\"Body\" fileName=\"body.dat\">\n   <Points>\n"
      << "    <Point name=\"Center\" passive=\"true\" position=\"0.0000, 0.0000, 0.0000\"/>\n";
    for (int j = 0; j < joints; ++j)
        x << "    <Point name=\"P" << j + 1 << "\" position=\"" << j * 4 << ".0000, 0.0000, 0.0000\"/>\n";
    x << "   </Points>\n  </Part>\n  <Part name=\"Limb\" fileName=\"limb.dat\">\n   <Points>\n"
      << "    <Point name=\"Base\" position=\"0.0000, 0.0000, 0.0000\"/>\n   </Points>\n  </Part>\n "
         "</Parts>\n"
      << " <Actors>\n  <Actor name=\"Fig\" mainPart=\"Body\" centerPoint=\"Center\">\n   <Joints>\n";
    for (int j = 0; j < joints; ++j)
        x << "    <Joint name=\"" << Joint(j) << "\" fromPoint=\"P" << j + 1
          << "\" toPart=\"Limb\" toPoint=\"Base\"/>\n";
    x << "   </Joints>\n  </Actor>\n </Actors>\n <Animations>\n  <animation name=\"Bench\">\n   "
         "<Characters>\n"
      << Character("Leader") << Character("Stand-in");
    for (int f = 0; f < followers; ++f)
        x << Character("F" + std::to_string(f + 1));
    x << "   </Characters>\n   <sequences>\n    <sequence name=\"Main\" duration=\"" << length
      << "\" nonStop=\"false\">\n     <channels>\n";
    // The leader turns every joint back and forth.
    x << "      <channel name=\"Lead\">\n       <aniActions>\n";
    for (int j = 0; j < joints; ++j)
        x << "        <aniActionFreqGen name=\"Swing " << j + 1 << "\" target=\"Leader.joint." << Joint(j)
          << ".angle.y\" value=\"" << 20 + j << ".0000\" interval=\"" << 1000 + 100 * j << "\"/>\n";
    x << "       </aniActions>\n      </channel>\n";
    for (int f = 0; f < followers; ++f)
        x << "      <channel name=\"Follow " << f + 1 << "\">\n       <aniActions>\n"
          << "        <aniActionObjFollow name=\"Follow " << f + 1 << "\" target=\"F" << f + 1
          << "\" source=\"Leader\"/>\n       </aniActions>\n      </channel>\n";
    // The references, spread over their channels, each one run of the wave for one follower.
    const int perChannel = (references + refChannels - 1) / refChannels;
    // Spreads a channel's references evenly over the main sequence: 10000 ms / 5 = 2000 ms between
    // offsets. perChannel is 0 only when there are no references.
    const int32_t span = perChannel > 0 ? length / perChannel : length;
    int made = 0;
    for (int c = 0; c < refChannels && made < references; ++c) {
        x << "      <channel name=\"Wave " << c + 1 << "\">\n       <aniActions>\n";
        // made counts across channels, so the reference with index m maps follower m % followers +
        // 1. With 20 followers, the 21st reference maps F1 again.
        for (int k = 0; k < perChannel && made < references; ++k, ++made)
            x << "        <aniActionSeqRef name=\"Wave " << made + 1 << "\" offset=\"" << k * span
              << "\" sequence=\"Wave\">\n         <Mappings>\n"
              << "          <Mapping from=\"F" << made % followers + 1 << "\" to=\"Stand-in\"/>\n"
              << "         </Mappings>\n        </aniActionSeqRef>\n";
        x << "       </aniActions>\n      </channel>\n";
    }
    x << "     </channels>\n    </sequence>\n    <sequence name=\"Wave\" duration=\"1000\" "
         "nonStop=\"false\">\n"
      << "     <channels>\n";
    for (int j = 0; j < joints; ++j)
        x << "      <channel name=\"" << Joint(j) << "\">\n       <aniActions>\n"
          << "        <aniActionMoveTo name=\"Raise " << j + 1 << "\" target=\"Stand-in.joint." << Joint(j)
          << ".angle.x\" value=\"" << 10 * (j + 1) << ".0000\" duration=\"1000\"/>\n"
          << "       </aniActions>\n      </channel>\n";
    x << "     </channels>\n    </sequence>\n   </sequences>\n   <Playback sequence=\"Main\" fps=\"25\"/>\n"
      << "  </animation>\n </Animations>\n</QuarvenithPackage>\n";
    return x.str();
}

} // namespace qv
