// Any input: parse (keeping whatever was read before an error), write, parse the written text again.
// The second reading must succeed, equal the first tree and write the same bytes: files the program
// writes must read back unchanged, save after save.

#include "foundation/xml_document.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& first, const std::string& second) {
    std::fprintf(stderr, "xml_fuzz: %s\n--- first ---\n%s\n--- second ---\n%s\n", what, first.c_str(),
                 second.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TKQXMLDoc doc;
    doc.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string first = doc.ToString();

    qv::TKQXMLDoc again;
    const int rc = again.Parse(first);
    const std::string second = again.ToString();
    if (rc != qv::kXmlOk) Fail(qv::XmlErrorText(rc), first, second);
    if (second != first) Fail("second write differs", first, second);
    if (!again.Equals(doc)) Fail("trees differ", first, second);

    qv::TKQXMLDoc copy;
    copy.Assign(again);
    if (!copy.Equals(doc)) Fail("copy differs", first, copy.ToString());
    copy.Pack();
    (void)copy.ToString();
    return 0;
}
