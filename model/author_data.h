#pragma once
// Who made a package or project: a name, an e-mail address and a web site.

#include "model/object_data.h"

#include <string>

namespace qv {

class TConfig;
class TKQXMLElement;

class TAuthorData : public TQVXObjectData {
public:
    TAuthorData(TQVXObject* owner, TCaption caption, TQVXObjectData* parent);

    // Attributes "name", "email" and "website"; empty ones are left out.
    void ExchangeAuthor(TKQXMLElement& element, bool loading);
    // Takes the configured default author.
    void CopyAuthor(const TConfig& config);

    std::string name, email, website;

    // Record behaviour.
    void CreateChildren() override;
};

} // namespace qv
