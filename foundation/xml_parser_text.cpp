// The parser's value and text rewriting: entity references, blank pairs in attribute values, and the
// blank normalisation of element text.

#include "foundation/xml_parser_internal.h"

namespace qv::xml_detail {

namespace {

// Decodes the six entity references in one left-to-right pass ("&amp;lt;" reads as "&lt;").
void DecodeEntities(std::string_view in, std::string& out) {
    static constexpr struct {
        std::string_view name;
        char ch;
    } kEntities[] = {{"amp;", '&'},   {"lt;", '<'},   {"gt;", '>'},
                     {"apos;", '\''}, {"quot;", '"'}, {"nbsp;", ' '}};
    out.clear();
    size_t i = 0;
    while (i < in.size()) {
        const size_t amp = in.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(in.substr(i));
            break;
        }
        out.append(in.substr(i, amp - i));
        i = amp + 1;
        char decoded = '&';
        for (const auto& e : kEntities) {
            if (in.substr(i, e.name.size()) == e.name) {
                decoded = e.ch;
                i += e.name.size();
                break;
            }
        }
        out += decoded;
    }
}

// Text without xml:space "preserve": runs of blanks and line breaks become one blank, none at the ends.
void NormaliseText(std::string_view in, std::string& out) {
    out.clear();
    bool gap = false;
    for (char c : in) {
        if (c == ' ' || c == '\r' || c == '\n') {
            gap = !out.empty();
            continue;
        }
        if (gap) out += ' ';
        gap = false;
        out += c;
    }
}

// Attribute values: every pair of adjacent blanks becomes one blank, left to right.
bool HalveBlankPairs(std::string_view in, std::string& out) {
    if (in.find("  ") == std::string_view::npos) return false;
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        if (in[i] == ' ' && i + 1 < in.size() && in[i + 1] == ' ') ++i;
    }
    return true;
}

bool NeedsRewrite(std::string_view s) {
    return s.find('&') != std::string_view::npos || s.find("  ") != std::string_view::npos;
}

} // namespace

void TParser::SetRewrittenValue(std::string_view s) {
    bool entity = false, pair = false;
    for (size_t i = 0; i < s.size(); ++i) {
        entity |= s[i] == '&';
        pair |= s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ';
    }
    if (entity) {
        DecodeEntities(s, decoded_);
        s = decoded_;
    }
    // "&nbsp;" may have made new pairs, so look again after decoding.
    if ((pair || entity) && HalveBlankPairs(s, normalised_)) s = normalised_;
    SetValue(s, false);
}

void TParser::EndValue() {
    // A value read in one piece was checked while it was scanned; one that a dropped byte split is
    // looked at whole, as a blank pair may form across the gap.
    const std::string_view s = Token();
    SetValue(s, tokCopied_ ? NeedsRewrite(s) : valueRewrite_);
}

void TParser::StoreText() {
    if (open_.empty()) return;
    const TOpen& o = open_.back();
    std::string_view s(text_.data() + o.textStart, text_.size() - o.textStart);
    if (s.empty()) return;
    if (s.find('&') != std::string_view::npos) {
        DecodeEntities(s, decoded_);
        s = decoded_;
    }
    if (!(o.mayPreserve && o.element->IsPreserve())) {
        NormaliseText(s, normalised_);
        s = normalised_;
    }
    TKQXMLStr& dst = o.element->text_;
    if (!dst.Empty()) dst.Reset();
    dst.p_ = StoreString(s, false);
}

} // namespace qv::xml_detail
