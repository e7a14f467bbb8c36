// The single-part actor generator: names first (an invalid one refuses everything), then per file or
// sub-model a part, its passive centre point and the actor on it.

#include "rig/single_part_actor.h"

#include "app/language.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "rig/actors.h"
#include "rig/parts.h"

namespace qv {

TSinglePartFile InspectSinglePartFile(TLDLibrary& library, const std::string& file) {
    TSinglePartFile out;
    // For an empty file the library is not asked, and the result is "not loaded".
    const TLDContent* content = file.empty() ? nullptr : library.GetContent(file);
    out.loaded = content != nullptr;
    // A plain single-part file reports only that it loaded, with no sub-models.
    if (!out.loaded || !IsMultiPartFile(file)) return out;
    out.multiPart = true;
    // The main model's FILE name comes first, followed by the names the library lists as the
    // content's sub-models.
    out.subModels.push_back(MultiPartMainName(file));
    std::vector<std::pair<std::string, TLDContent*>> subs;
    library.ListSubModels(content, subs);
    for (const auto& s : subs)
        out.subModels.push_back(s.first);
    return out;
}

bool IsValidObjectName(const std::string& name) {
    // The colon check runs on the untrimmed name; Trim only decides whether the name is blank.
    return !Trim(name).empty() && name.find(':') == std::string::npos;
}

bool SinglePartActorReady(const TSinglePartActorChoice& choice) {
    if (choice.file.empty() || Trim(choice.centerName).empty()) return false;
    return choice.useSubModels ? !choice.subModels.empty() : !Trim(choice.name).empty();
}

std::vector<std::string> SinglePartActorNames(const TSinglePartActorChoice& choice) {
    const std::string name = Trim(choice.name);
    if (!choice.useSubModels) return {name};
    std::vector<std::string> names;
    for (const std::string& sub : choice.subModels)
        names.push_back(name + UpperFirst(FileNameNoExt(sub)));
    return names;
}

TSinglePartActorResult GenerateSinglePartActors(const TSinglePartActorChoice& choice, TQVXPackage& package) {
    TSinglePartActorResult result;
    auto* parts = dynamic_cast<TParts*>(package.Container(TStdContainer::Parts));
    TActors* actors = ActorsOf(package);
    // A missing Parts or Actors container reports the same mandatory-fields message as an
    // incomplete choice.
    if (!parts || !actors || !SinglePartActorReady(choice)) {
        result.problems.push_back(KeyText(mkAllFieldsAreMandatory));
        return result;
    }
    const std::vector<std::string> names = SinglePartActorNames(choice);
    const std::string centerName = Trim(choice.centerName);
    // Every invalid name is collected, so all problems are reported together; nothing is added
    // unless every name passes.
    for (const std::string& name : names)
        if (!IsValidObjectName(name))
            result.problems.push_back(FormatMsg(KeyText(mkInvalidObjectName), {name}));
    if (!IsValidObjectName(centerName))
        result.problems.push_back(FormatMsg(KeyText(mkInvalidObjectName), {centerName}));
    if (!result.problems.empty()) return result;

    for (size_t i = 0; i < names.size(); ++i) {
        // The name is made unique among the actors and is given to the part as well.
        const std::string name = actors->UniqueChildName(names[i], nullptr, true);
        std::string file = choice.file;
        // The main model's part uses the file alone; each other chosen section appends "?" and the
        // section name.
        if (choice.useSubModels && !SameText(choice.subModels[i], choice.mainModel))
            file += "?" + choice.subModels[i];
        TPart& part = parts->AddPart(file, &name);
        // The point is added before the actor, which is built on this part and this point.
        TPartPoint& centre = part.Points().AddPoint(centerName, choice.centerPos, true);
        TActor* actor = actors->AddActor(&part, &centre, name);
        // On failure the loop stops: the actors made earlier stay in the package and in
        // result.actors, and ok stays false.
        if (!actor) {
            result.problems.push_back(FormatMsg(KeyText(mkCouldNotLoadFile), {file}));
            return result;
        }
        // AddActor numbers a taken name its own way; the generator's rule holds.
        actor->SetName(actors->UniqueChildName(name, actor, true));
        result.actors.push_back(actor);
    }
    result.ok = true;
    return result;
}

} // namespace qv
