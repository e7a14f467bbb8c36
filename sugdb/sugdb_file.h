#pragma once
// The suggestion package file (.qsp): an XML document with the package's base folder, note and author,
// and its parts with their points. Reading fills a package's objects and reports what it had to mend
// (duplicate names); writing builds the document from the objects, so comparing two writes tells
// whether a package changed.

#include "foundation/vector_math.h"

#include <string>
#include <vector>

namespace qv {

class TKQXMLDoc;
class TSuggestionDBPackage;

inline constexpr const char* kSugDBRoot = "QuarvenithSuggestionDBPackage";
inline constexpr const char* kSugDBExtension = "qsp";

// "x, y, z" with 4 decimals; a missing component reads as 0.
std::string SugDBPositionText(const TVec3& v);
TVec3 SugDBPositionFromText(const std::string& text);
// The upper-left 3 x 3 of the matrix, row after row, 9 values with 4 decimals; empty for the identity
// (at 4 decimals). Reading: anything but 9 values is the identity.
std::string SugDBOrientationText(const TMatrix4& m);
TMatrix4 SugDBOrientationFromText(const std::string& text);

// Builds the package's parts and points from `doc` (replacing the package's children) and takes its
// settings; names made unique within the file and within each part, one warning line per rename.
// False when the document has no package root.
bool ReadSugDBPackage(const TKQXMLDoc& doc, TSuggestionDBPackage& package,
                      std::vector<std::string>& warnings);
// The package as a document (root, its settings, parts and points).
void WriteSugDBPackage(const TSuggestionDBPackage& package, TKQXMLDoc& doc);
// The same as text, for comparisons.
std::string SugDBPackageText(const TSuggestionDBPackage& package);

} // namespace qv
