/*
 * Builds the suggestion database tree (database, packages, parts, points) and ties each part's
 * points to the LDraw content its file names. The class descriptors give each level its name
 * record and behaviour in the object tree. Counts are summed downward: the database adds up over
 * packages and their parts, and a package adds up over its parts. A part finds its content by
 * lookupFolder and lookupName in a library. AttachPoints registers every child point's definition
 * there and records the library in attachedTo, and DetachPoints or the destructor takes them out
 * again. Part and point renames pass the base name rules first and then must be unique among
 * siblings.
 */
#include "sugdb/sugdb_objects.h"

#include "app/key_text.h"
#include "app/message_keys.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "model/model_services.h"

namespace qv {

namespace {

// Each record pairs a name text with a message key, and the kClass descriptors below reach it
// through nameRecord.
const TNameRecord kDBName{"suggestionDB", mkSugDB};
const TNameRecord kPackageName{"suggestionDBPackage", mkSugDBPack};
const TNameRecord kPartName{"SuggestionDBPart", mkSugDBPart};
const TNameRecord kPointName{"SuggestionDBPoint", mkSugDBPoint};

// Refuses a name another child of the same parent bears.
bool UniqueAmongSiblings(const TQVXObject& object, const std::string& text, IErrorReceiver* receiver) {
    // Without a parent there are no siblings to clash with, so any name passes.
    const TQVXObject* parent = object.Parent();
    if (!parent || !parent->FindChildByName(text, &object, true)) return true;
    const std::string error = KeyText(mkObjectNameMustBeUnique);
    // The error goes through the object manager when ModelServices has one, and otherwise straight
    // to the receiver; with neither, nothing is reported but the name is still refused.
    if (IObjectManager* objects = ModelServices().objects)
        objects->ReportError(receiver, error);
    else if (receiver)
        receiver->ReportError(error);
    return false;
}

} // namespace

// Packages keep their load order, parts and points their file order.
const TQVXClassInfo TSuggestionDB::kClass{.className = "TSuggestionDB",
                                          .base = &TQVXObject::kClass,
                                          .nameRecord = &kDBName,
                                          .hasData = false,
                                          .sortChildren = false};
const TQVXClassInfo TSuggestionDBPackage::kClass{.className = "TSuggestionDBPackage",
                                                 .base = &TQVXObject::kClass,
                                                 .nameRecord = &kPackageName,
                                                 .hasData = false,
                                                 .sortChildren = false};
// A part opens the suggestion part editing window (registered by the user interface); a double click
// on a point opens its part's.
const TQVXClassInfo TSuggestionDBPart::kClass{.className = "TSuggestionDBPart",
                                              .base = &TQVXObject::kClass,
                                              .nameRecord = &kPartName,
                                              .windowFrameClass = "TfrmeSugDBPartWindow",
                                              .hasData = false,
                                              .sortChildren = false};
const TQVXClassInfo TSuggestionDBPoint::kClass{.className = "TSuggestionDBPoint",
                                               .base = &TQVXObject::kClass,
                                               .nameRecord = &kPointName,
                                               .hasData = false,
                                               .openAncestorWindow = true};

// Yields nullptr for a child that is not a package; InfoCounts dereferences the result unchecked,
// so every child of the database must be a package.
TSuggestionDBPackage* TSuggestionDB::Package(int i) const {
    return dynamic_cast<TSuggestionDBPackage*>(ChildAt(i));
}

// Example: one package whose parts hold 1 and 2 points, and a second package whose single part
// holds 3, give {packages 2, parts 3, points 6}.
TInfoCounts TSuggestionDB::InfoCounts() const {
    int parts = 0, points = 0;
    for (int i = 0; i < PackageCount(); ++i) {
        const TSuggestionDBPackage* p = Package(i);
        parts += p->PartCount();
        for (int j = 0; j < p->PartCount(); ++j)
            points += p->Part(j)->PointCount();
    }
    return {{mkInfoPackageCount, PackageCount()}, {mkInfoPartCount, parts}, {mkInfoInfoCount, points}};
}

// A new package with no display name shows the translated temporary name in angle brackets.
std::string TSuggestionDBPackage::GetName() const {
    return displayName.empty() ? "<" + KeyText(mkSugDBPackTmpName) + ">" : displayName;
}

TSuggestionDBPart* TSuggestionDBPackage::Part(int i) const {
    return dynamic_cast<TSuggestionDBPart*>(ChildAt(i));
}

// relativeToLDraw wins even with an empty baseDir, which gives just the LDraw folder: "C:/LDraw"
// with "parts/" gives "C:/LDraw/parts/". Otherwise a non-empty baseDir is used as it stands, and
// only then the package file's folder, or "" for a package never saved.
std::string TSuggestionDBPackage::BaseFolder(const std::string& ldrawDir) const {
    const std::string dir = NormalizeSeparators(base.baseDir);
    if (base.relativeToLDraw) return WithSeparator(WithSeparator(ldrawDir) + dir);
    if (!dir.empty()) return WithSeparator(dir);
    return fileName.empty() ? std::string() : FolderOfPath(fileName);
}

TInfoCounts TSuggestionDBPackage::InfoCounts() const {
    int points = 0;
    for (int j = 0; j < PartCount(); ++j)
        points += Part(j)->PointCount();
    return {{mkInfoPartCount, PartCount()}, {mkInfoInfoCount, points}};
}

// Removes this part's point definitions from the library they were attached to, so its content
// keeps none of them once the part is gone.
TSuggestionDBPart::~TSuggestionDBPart() {
    if (attachedTo) DetachPoints(*attachedTo);
}

// Static, so callers can label a point count without having a part.
int TSuggestionDBPart::PointsCountKey() {
    return mkInfoInfoCount;
}

// The base rules run first and uniqueness only when they pass, so at most one error is reported
// per attempt.
bool TSuggestionDBPart::ValidateName(const std::string& text, IErrorReceiver* receiver) {
    return TQVXObject::ValidateName(text, receiver) && UniqueAmongSiblings(*this, text, receiver);
}

TSuggestionDBPoint* TSuggestionDBPart::Point(int i) const {
    return dynamic_cast<TSuggestionDBPoint*>(ChildAt(i));
}

TLDContent* TSuggestionDBPart::Content(TLDLibrary& library) const {
    if (lookupName.empty()) return nullptr;
    return library.FindContent(lookupFolder, lookupName);
}

// Content that is found but is only a placeholder is not returned; GetContent is then asked for
// folder plus name joined into one path, which loads it.
TLDContent* TSuggestionDBPart::LoadContent(TLDLibrary& library) const {
    if (lookupName.empty()) return nullptr;
    if (TLDContent* c = Content(library); c && !c->Placeholder()) return c;
    return library.GetContent(lookupFolder + lookupName);
}

void TSuggestionDBPart::AttachPoints(TLDLibrary& library) {
    // Nothing is attached, and attachedTo stays unchanged, without a lookup name or without a file
    // found on disk.
    if (lookupName.empty() || ldrawFile.empty()) return;
    // Not read now: a placeholder is read when a model or a window first needs it.
    TLDContent* content = Content(library);
    // Content the library does not hold yet gets a placeholder, so the points can attach before
    // the file is read.
    if (!content) content = library.CreatePlaceholder(lookupFolder, lookupName);
    if (!content) return;
    for (int i = 0; i < PointCount(); ++i) {
        TPointDef* def = &Point(i)->Def();
        // Removing before adding keeps one entry per definition even when AttachPoints runs again
        // on the same content.
        content->RemovePointDef(def); // never twice
        content->AddPointDef(def);
    }
    // Recorded so the destructor knows which library to detach from.
    attachedTo = &library;
}

void TSuggestionDBPart::DetachPoints(TLDLibrary& library) {
    // Content the library has freed since is not found, so there is nothing to remove, yet
    // attachedTo is still cleared.
    if (TLDContent* content = Content(library))
        for (int i = 0; i < PointCount(); ++i)
            content->RemovePointDef(&Point(i)->Def());
    attachedTo = nullptr;
}

bool TSuggestionDBPoint::ValidateName(const std::string& text, IErrorReceiver* receiver) {
    return TQVXObject::ValidateName(text, receiver) && UniqueAmongSiblings(*this, text, receiver);
}

} // namespace qv
