#pragma once
// English texts for the captions while a widget test runs without a studio (which would load a language):
// installed unless a lookup is already in place, removed again at the end.

#include "app/key_text.h"
#include "app/language.h"
#include "tests/support/test_env.h"

#include <memory>

namespace qvtest {

class TEnglishTexts {
public:
    TEnglishTexts() {
        if (qv::HasKeyTextLookup()) return;
        languages_.AddTable(std::make_unique<qv::TMainLanguageTable>());
        if (!languages_.LoadLanguageFile((SourceDir() / "languages/english.xml").string(), 0)) return;
        installed_ = true;
        qv::SetKeyTextLookup([this](const std::string& name) {
            return languages_.TextOfKey(languages_.Table(0).IndexOf(name));
        });
    }
    ~TEnglishTexts() {
        if (installed_) qv::SetKeyTextLookup({});
    }
    TEnglishTexts(const TEnglishTexts&) = delete;
    TEnglishTexts& operator=(const TEnglishTexts&) = delete;

private:
    qv::TKQMultiLanguageManager languages_;
    bool installed_ = false;
};

} // namespace qvtest
