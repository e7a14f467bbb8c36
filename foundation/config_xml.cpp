/*
 * Implements the settings-file base. Load and LoadDefaults rebuild the document and its root
 * element and then run the subclass's Exchange in loading mode. Save runs Exchange in writing mode
 * into the live document and writes a packed copy of it to the file. Each static helper maps one
 * setting to one attribute of an element and returns at once on a null element, so an Exchange
 * routine can pass a lookup's result straight through without checking it.
 */
#include "foundation/config_xml.h"

#include "foundation/numconv.h"
#include "foundation/xml_internal.h"

#include <utility>

namespace qv {

TKQConfigXML::TKQConfigXML(std::string fileName, std::string rootName)
    : fileName_(std::move(fileName)), rootName_(std::move(rootName)) {}

TKQConfigXML::~TKQConfigXML() = default;

bool TKQConfigXML::Load(int* errorCode) {
    // root_ points into doc_, so it is cleared before the document is emptied and never refers to
    // discarded content.
    root_ = nullptr;
    doc_.Clear(); // stale content must not win over the file
    const int rc = doc_.LoadFromFile(fileName_);
    if (rc != kXmlOk) {
        doc_.Clear();
        doc_.AddDeclaration(); // so a later save still writes a complete file
    }
    // The root exists even after a failed parse. Exchange runs only after a good one, so after a
    // failure the settings keep whatever values they already held.
    root_ = doc_.FindOrAddChild(rootName_);
    if (errorCode) *errorCode = rc;
    if (rc != kXmlOk) return false;
    return Exchange(true);
}

bool TKQConfigXML::Save() {
    // root_ stays null until Load or LoadDefaults has run, so an object that was never loaded
    // writes nothing.
    if (!root_) return false;
    Exchange(false);
    // Pack works on a copy, so doc_ itself is left as Exchange filled it.
    TKQXMLDoc copy;
    copy.Assign(doc_);
    copy.Pack();
    return copy.SaveToFile(fileName_);
}

bool TKQConfigXML::LoadDefaults() {
    root_ = nullptr;
    doc_.Clear();
    doc_.AddDeclaration();
    root_ = doc_.FindOrAddChild(rootName_);
    return Exchange(true);
}

void TKQConfigXML::ExchangeStr(TAt at, std::string_view def, bool loading, std::string& value) {
    if (at.element) at.element->ExchangeStr(at.attr, def, false, loading, value);
}

void TKQConfigXML::ExchangeInt(TAt at, int32_t def, bool loading, int32_t& value) {
    if (at.element) at.element->ExchangeInt(at.attr, def, false, loading, value);
}

void TKQConfigXML::ExchangeInt64(TAt at, int64_t def, bool loading, int64_t& value) {
    if (at.element) at.element->ExchangeInt64(at.attr, def, false, loading, value);
}

void TKQConfigXML::ExchangeFloat(TAt at, double def, bool loading, double& value, int decimals) {
    if (at.element) at.element->ExchangeFloat(at.attr, def, false, loading, value, decimals);
}

void TKQConfigXML::ExchangeBool(TAt at, bool def, bool loading, bool& value) {
    auto [e, attr] = at;
    if (!e) return;
    if (!loading) {
        e->SetAttribute(attr, value ? "true" : "false");
        return;
    }
    const std::string_view s = e->GetAttribute(attr);
    // Any text other than "true" in some case loads false, so "yes" or "1" reads as false.
    value = s.empty() ? def : xml_detail::SameTextIgnoreCase(s, "true");
}

void TKQConfigXML::ExchangeColor(TAt at, uint32_t def, bool loading, uint32_t& value) {
    auto [e, attr] = at;
    if (!e) return;
    if (!loading) {
        // For example, 255 is written as "0x000000FF".
        e->SetAttribute(attr, "0x" + IntToHex(value, 8));
        return;
    }
    const std::string_view s = e->GetAttribute(attr);
    if (s.empty()) {
        value = def;
        return;
    }
    uint32_t v = 0;
    // The first two characters are dropped without being checked. Text of two characters or fewer,
    // or digits that fail to parse, loads 0 rather than the default.
    value = TryHexToUInt(s.size() > 2 ? s.substr(2) : std::string_view{}, v) ? v : 0;
}

void TKQConfigXML::ExchangeStrings(TKQXMLElement* parent, std::string_view listName, bool loading,
                                   std::vector<std::string>& list, std::string_view itemName,
                                   std::string_view itemAttr) {
    if (!parent) return;
    std::vector<TKQXMLElement*> items;
    if (loading) {
        // The list is emptied first, so a missing list element loads as an empty list.
        list.clear();
        if (TKQXMLElement* listElement = parent->FindChild(listName)) {
            listElement->ChildrenNamed(itemName, items);
            for (TKQXMLElement* item : items) {
                const std::string_view v = item->GetAttribute(itemAttr);
                if (!v.empty()) list.emplace_back(v);
            }
        }
        return;
    }
    TKQXMLElement* listElement = parent->FindOrAddChild(listName);
    listElement->ChildrenNamed(itemName, items);
    // Saving trims surplus items from the end and appends missing ones, so existing items keep
    // their place and any other attributes. With 5 items and a list of 3, the last two are removed
    // and the first three are overwritten.
    while (items.size() > list.size()) {
        listElement->Remove(items.back());
        items.pop_back();
    }
    while (items.size() < list.size())
        items.push_back(listElement->AddElement(itemName));
    for (size_t i = 0; i < list.size(); ++i)
        items[i]->SetAttribute(itemAttr, list[i]);
}

TKQXMLElement* TKQConfigXML::FindOrAddChild(TKQXMLElement* parent, std::string_view name,
                                            std::string_view attrValue, std::string_view attrName) {
    // A null parent means the root; if there is no root either, the result is null.
    TKQXMLBase* owner = parent ? static_cast<TKQXMLBase*>(parent) : root_;
    if (!owner) return nullptr;
    if (attrName.empty()) return owner->FindOrAddChild(name);
    // A match needs both the element name and the attribute value.
    if (TKQXMLElement* e = owner->FindChildByAttribute(name, attrName, attrValue)) return e;
    TKQXMLElement* e = owner->AddElement(name);
    if (e) e->SetAttribute(attrName, attrValue);
    return e;
}

} // namespace qv
