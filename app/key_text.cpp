/*
 * Keeps one process-wide lookup in a function-local static; TextOfKeyOr uses the fallback when the
 * lookup is unset or returns empty text.
 */
#include "app/key_text.h"

namespace qv {

namespace {
TKeyTextLookup& Lookup() {
    static TKeyTextLookup lookup;
    return lookup;
}
} // namespace

void SetKeyTextLookup(TKeyTextLookup lookup) {
    Lookup() = std::move(lookup);
}
bool HasKeyTextLookup() {
    return static_cast<bool>(Lookup());
}

std::string TextOfKeyOr(const std::string& key, const std::string& fallback) {
    if (!Lookup()) return fallback;
    std::string text = Lookup()(key);
    return text.empty() ? fallback : text;
}

} // namespace qv
