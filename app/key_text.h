#pragma once
// User texts are looked up by message key once the language tables are loaded. Until then (and in the
// headless tool) callers get the English fallback they pass.

#include <functional>
#include <string>

namespace qv {

using TKeyTextLookup = std::function<std::string(const std::string& key)>;

// Installs the lookup of the language tables (an empty function removes it).
void SetKeyTextLookup(TKeyTextLookup lookup);
bool HasKeyTextLookup();
// The text of `key`, or `fallback` when no language is loaded or the key has no text.
std::string TextOfKeyOr(const std::string& key, const std::string& fallback);

} // namespace qv
