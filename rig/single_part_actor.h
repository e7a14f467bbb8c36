#pragma once
// The single-part actor generator: a prop (a brick, a tool, a vehicle) becomes an actor of one part with
// one passive centre point, from a single LDraw file or from each chosen sub-model of a multi-part file.
// The dialog gathers the choices; everything here runs without widgets.

#include "foundation/vector_math.h"

#include <string>
#include <vector>

namespace qv {

class TActor;
class TLDLibrary;
class TQVXPackage;

// What a chosen file offers: whether it loads, and for a multi-part file its sections in file order
// (the first one is the file's main model).
struct TSinglePartFile {
    bool loaded = false;
    bool multiPart = false;
    std::vector<std::string> subModels{};
};
TSinglePartFile InspectSinglePartFile(TLDLibrary& library, const std::string& file);

struct TSinglePartActorChoice {
    std::string file{}; // absolute
    // With sub-models: one actor per chosen section and `name` is their prefix.
    bool useSubModels = false;
    std::vector<std::string> subModels{}; // the chosen sections
    std::string mainModel{};              // the file's first section: its part uses the file itself
    std::string name{};
    std::string centerName = "center";
    TVec3 centerPos{};
};

// A name an object may bear: not blank, and no ":" (it joins the names of a path).
bool IsValidObjectName(const std::string& name);
// Whether Generate may be pressed: a file, a name (or at least one chosen sub-model) and a centre name.
bool SinglePartActorReady(const TSinglePartActorChoice& choice);
// The actors' names before they are made unique: the name, or per sub-model the prefix followed by the
// sub-model's name without extension, first letter capitalised.
std::vector<std::string> SinglePartActorNames(const TSinglePartActorChoice& choice);

struct TSinglePartActorResult {
    bool ok = false;
    std::vector<TActor*> actors{};
    std::vector<std::string> problems{}; // in the user's language, ready to show
};
// Adds per chosen file or sub-model a part, its centre point and an actor to `package`. Invalid names
// refuse the whole generation before anything is added.
TSinglePartActorResult GenerateSinglePartActors(const TSinglePartActorChoice& choice, TQVXPackage& package);

} // namespace qv
