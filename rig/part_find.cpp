// Finding a part by a name that may only resemble it (the joint dialog pre-selects parts named like
// the points it connects: point "Left Arm" finds part "Left Arm Upper").

#include "foundation/text_utils.h"
#include "rig/parts.h"

namespace qv {

namespace {

std::string Folded(const std::string& s, bool ignoreCase) {
    return ignoreCase ? LowerCase(s) : s;
}

// The last position of `what` in `text`, or npos (an empty `what` is never found).
size_t LastPosition(const std::string& text, const std::string& what) {
    return what.empty() ? std::string::npos : text.rfind(what);
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words, raw;
    SplitText(s, " ", raw, false);
    for (std::string& w : raw)
        if (!(w = Trim(w)).empty()) words.push_back(w);
    return words;
}

int SharedWords(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    int n = 0;
    for (const std::string& w : a)
        for (const std::string& v : b)
            if (w == v) {
                ++n;
                break;
            }
    return n;
}

} // namespace

TPart* TParts::FindByName(const std::string& name, bool ignoreCase, bool fuzzy) const {
    const std::string wanted = Folded(name, ignoreCase);
    for (int i = 0; i < Count(); ++i)
        if (Folded(At(i)->GetName(), ignoreCase) == wanted) return At(i);
    if (!fuzzy || wanted.empty()) return nullptr;

    // The longest part name that starts the wanted name.
    TPart* best = nullptr;
    size_t bestLength = 0;
    for (int i = 0; i < Count(); ++i) {
        const std::string part = Folded(At(i)->GetName(), ignoreCase);
        if (!part.empty() && wanted.rfind(part, 0) == 0 && part.size() > bestLength) {
            best = At(i);
            bestLength = part.size();
        }
    }
    if (best) return best;

    // A part name inside the wanted name, then the wanted name inside a part name: the latest wins.
    for (bool partInWanted : {true, false}) {
        size_t bestAt = 0;
        for (int i = 0; i < Count(); ++i) {
            const std::string part = Folded(At(i)->GetName(), ignoreCase);
            const size_t at = partInWanted ? LastPosition(wanted, part) : LastPosition(part, wanted);
            if (at != std::string::npos && (!best || at > bestAt)) {
                best = At(i);
                bestAt = at;
            }
        }
        if (best) return best;
    }

    // The most words in common.
    const std::vector<std::string> wantedWords = Words(wanted);
    int bestShared = 0;
    for (int i = 0; i < Count(); ++i) {
        const int shared = SharedWords(wantedWords, Words(Folded(At(i)->GetName(), ignoreCase)));
        if (shared > bestShared) {
            best = At(i);
            bestShared = shared;
        }
    }
    return best;
}

} // namespace qv
