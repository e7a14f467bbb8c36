/*
 * Keeps an author's name, e-mail and website as three string values under a category record,
 * exchanges them as XML attributes and can take them from the configuration.
 */
#include "model/author_data.h"

#include "app/config.h"
#include "app/message_keys.h"
#include "foundation/xml_document.h"
#include "model/xml_omit.h"

namespace qv {

TAuthorData::TAuthorData(TQVXObject* owner, TCaption caption, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, std::move(caption), parent) {}

void TAuthorData::CreateChildren() {
    AddValue(mkName, &name);
    AddValue(mkEMail, &email);
    AddValue(mkWebsite, &website);
}

void TAuthorData::ExchangeAuthor(TKQXMLElement& e, bool loading) {
    e.ExchangeStr("name", "", true, loading, name);
    e.ExchangeStr("email", "", true, loading, email);
    e.ExchangeStr("website", "", true, loading, website);
    // Only when saving, and after all three are exchanged, the attributes that came out empty are
    // left out of the element.
    if (!loading)
        for (std::string_view a : {"name", "email", "website"})
            OmitIfEmpty(e, a);
}

void TAuthorData::CopyAuthor(const TConfig& config) {
    name = config.authorName;
    email = config.authorEmail;
    website = config.authorWebsite;
}

} // namespace qv
