#pragma once
// The studio's suggestion database: made after the library packages at start-up, its node hung below
// the library in the object tree, its packages loaded from the configured list (a first start adds the
// packages of the data folder and the ones the program ships), freed before the object tree.

namespace qv {

class TApplicationSpine;
struct TConfirmInfo;
class TSuggestionDBManager;

void RegisterSuggestionDBSteps(TApplicationSpine& spine);
// The running studio's database manager; none before start-up made it and after shut-down.
TSuggestionDBManager* StudioSuggestionDB();
// Whether suggestion mode has anything to offer: a database with at least one package.
bool StudioSuggestionsAvailable();
// Before the program closes: the modified suggestion packages are saved after their questions, in the
// series `confirm`; false when the user cancelled or a save did not happen.
bool SaveModifiedSuggestionPackages(TConfirmInfo* confirm);

} // namespace qv
