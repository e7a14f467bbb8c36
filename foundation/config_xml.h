#pragma once
// Base of the settings files: one document, one root element, and one Exchange routine per class that
// both reads and writes every setting, so load and save cannot drift apart.
//
// Freeing a settings object does not save it: the owner calls Save explicitly, and only after a
// successful Load or LoadDefaults, so a file that failed to parse is never overwritten by accident.

#include "foundation/xml_document.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TKQConfigXML {
public:
    TKQConfigXML(std::string fileName, std::string rootName);
    virtual ~TKQConfigXML();
    TKQConfigXML(const TKQConfigXML&) = delete;
    TKQConfigXML& operator=(const TKQConfigXML&) = delete;

    // Reads (loading) or writes every setting through the helpers below; false on failure.
    virtual bool Exchange(bool loading) = 0;
    // Parses the file into a cleared document; on a parse error the document is cleared again. Either
    // way the root exists afterwards (so defaults can be read from it). `errorCode` receives the
    // parse result. False when the parse failed, otherwise the result of Exchange(loading).
    virtual bool Load(int* errorCode = nullptr);
    // Writes every setting into the loaded document (so unknown content survives), then saves a
    // packed copy through the safe-write helper. False without a root or when writing failed.
    virtual bool Save();
    // A new document holding only the declaration and the root; every setting takes its default.
    bool LoadDefaults();

    const std::string& FileName() const { return fileName_; }
    const std::string& RootName() const { return rootName_; }
    TKQXMLDoc& Doc() { return doc_; }
    TKQXMLElement* Root() const { return root_; }

    // Where a setting is stored: an attribute of an element.
    struct TAt {
        TKQXMLElement* element;
        std::string_view attr;
    };
    // Setting helpers, in the order of the element's own: where, default, loading, value, then any format.
    // Each does nothing without an element. Missing or empty attributes load the default.
    static void ExchangeStr(TAt at, std::string_view def, bool loading, std::string& value);
    static void ExchangeInt(TAt at, int32_t def, bool loading, int32_t& value);
    static void ExchangeInt64(TAt at, int64_t def, bool loading, int64_t& value);
    static void ExchangeFloat(TAt at, double def, bool loading, double& value, int decimals);
    // "true"/"false"; reading compares with "true" ignoring case.
    static void ExchangeBool(TAt at, bool def, bool loading, bool& value);
    // A colour or other 32-bit value: "0x" and 8 upper-case hexadecimal digits.
    static void ExchangeColor(TAt at, uint32_t def, bool loading, uint32_t& value);
    // A list element `listName` under `parent` whose `itemName` children hold one string each in the
    // attribute `itemAttr`. Loading keeps the non-empty values in order; saving reuses the items.
    static void ExchangeStrings(TKQXMLElement* parent, std::string_view listName, bool loading,
                                std::vector<std::string>& list, std::string_view itemName,
                                std::string_view itemAttr);

    // The first child `name` of `parent` (the root when none); with an attribute name, the first one
    // whose attribute equals `attrValue`, created with that attribute when missing.
    TKQXMLElement* FindOrAddChild(TKQXMLElement* parent, std::string_view name,
                                  std::string_view attrValue = {}, std::string_view attrName = {});

private:
    std::string fileName_;
    std::string rootName_;
    TKQXMLDoc doc_;
    TKQXMLElement* root_ = nullptr;
};

} // namespace qv
