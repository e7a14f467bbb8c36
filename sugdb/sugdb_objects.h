#pragma once
// The suggestion database as the object tree shows it: the database node, its packages (one per .qsp
// file), their parts (one LDraw file each) and the parts' points. A point owns the point definition it
// attaches to its part's LDraw content while its package is loaded, so every view of that file can
// show it and the part window can take it over as a point of a rigged part.

#include "foundation/vector_math.h"
#include "ldraw/ld_content.h"
#include "model/qvx_object.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

class TSuggestionDBManager;
class TSuggestionDBPackage;
class TSuggestionDBPart;
class TLDLibrary;

using TInfoCounts = std::vector<std::pair<int, int>>; // message key of the count, the count

class TSuggestionDB : public TQVXObject {
    QV_OBJECT_CLASS
public:
    TSuggestionDBManager* Manager() const { return manager_; }
    void SetManager(TSuggestionDBManager* manager) { manager_ = manager; }
    int PackageCount() const { return ChildCount(); }
    TSuggestionDBPackage* Package(int i) const;
    // Packages; parts in all packages; points in all parts.
    TInfoCounts InfoCounts() const;

private:
    TSuggestionDBManager* manager_ = nullptr;
};

// Where a package's part file names start.
struct TSugDBBase {
    bool relativeToLDraw = true;
    std::string baseDir = "parts/"; // with a trailing "/"
};

class TSuggestionDBPackage : public TQVXObject {
    QV_OBJECT_CLASS
public:
    std::string GetName() const override;
    std::string* NoteField() override { return &note; }

    TSuggestionDB* Database() const { return dynamic_cast<TSuggestionDB*>(Parent()); }
    int PartCount() const { return ChildCount(); }
    TSuggestionDBPart* Part(int i) const;
    // The folder the parts' file names are relative to, with "/": the LDraw folder followed by baseDir
    // (relative to LDraw), baseDir itself, or the package file's folder when baseDir is empty.
    std::string BaseFolder(const std::string& ldrawDir) const;
    TInfoCounts InfoCounts() const;

    std::string fileName;    // full path; empty for a new package
    std::string displayName; // the file name without folder and extension
    std::string note;
    std::string authorName, authorEmail, authorWebsite;
    TSugDBBase base;
    std::string savedText; // the package as last loaded or saved (see IsModified)
};

class TSuggestionDBPart : public TQVXObject {
    QV_OBJECT_CLASS
public:
    ~TSuggestionDBPart() override;
    std::string GetName() const override { return name; }
    std::string* NoteField() override { return &note; }
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override;

    TSuggestionDBPackage* Package() const { return dynamic_cast<TSuggestionDBPackage*>(Parent()); }
    int PointCount() const { return ChildCount(); }
    class TSuggestionDBPoint* Point(int i) const;
    TInfoCounts InfoCounts() const { return {{PointsCountKey(), PointCount()}}; }
    static int PointsCountKey();

    // The LDraw content this part describes: looked up (not loaded) in `library`; none when it is not
    // loaded (the library may have freed it since).
    TLDContent* Content(TLDLibrary& library) const;
    // Loads the content when needed.
    TLDContent* LoadContent(TLDLibrary& library) const;
    void AttachPoints(TLDLibrary& library);
    void DetachPoints(TLDLibrary& library);

    std::string name, note;
    bool ignoreSubParts = false;
    std::string fileName;     // relative to the package's base folder, as stored
    std::string ldrawFile;    // the full path on disk, empty when not found
    std::string lookupFolder; // where the library knows the content: the folder and the name
    std::string lookupName;   // ("s\3001s01.dat" in the parts folder for a file in parts/s/)
    TLDLibrary* attachedTo = nullptr;
};

class TSuggestionDBPoint : public TQVXObject, public IPointDefOwner {
    QV_OBJECT_CLASS
public:
    TSuggestionDBPoint() : def_(this) {}
    std::string GetName() const override { return name; }
    std::string* NoteField() override { return &note; }
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override;
    std::string PointDefName() const override { return name; }

    TSuggestionDBPart* Part() const { return dynamic_cast<TSuggestionDBPart*>(Parent()); }
    TPointDef& Def() { return def_; }
    const TPointDef& Def() const { return def_; }

    std::string name, note;

private:
    TPointDef def_;
};

} // namespace qv
