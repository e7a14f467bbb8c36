// The single-pass parser: a byte-class state machine. Each byte is classified, and the pair (state,
// class) decides the effect. Runs of bytes that are simply collected (values, text, names) are copied
// in one go, and plain tags (name, blank-separated name="value" pairs) are read in one loop; that is
// the same machine, only faster: whatever the fast paths do not recognise goes through Step.
//
// This file holds that main loop and its fast paths with their SIMD and table-driven run scanners, the
// element actions they share with Step, and the entry points. Step is in xml_parser_step.cpp; entity
// decoding and blank normalisation are in xml_parser_text.cpp; the byte classes, states and TParser
// itself in xml_parser_internal.h.

#include "foundation/xml_parser_internal.h"

#include "foundation/file_read.h"

#include <istream>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

namespace xml_detail {

namespace {

const char* ScanRun(const char* p, const char* end, const std::array<bool, 256>& run) {
    while (p < end && run[static_cast<uint8_t>(*p)])
        ++p;
    return p;
}

bool IsNameStart(char c) {
    return kClass[static_cast<uint8_t>(c)] == cNameStart;
}

// The run of name bytes (letters, digits, ":", "_", "-", ".").
[[gnu::always_inline]] inline const char* ScanName(const char* p, const char* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i zero = _mm_setzero_si128();
        // x in [lo, lo + span] as unsigned bytes: x - lo, saturated down by span, is 0.
        const auto within = [&](__m128i x, char lo, char span) {
            const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
            return _mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(span)), zero);
        };
        const __m128i letter = within(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z' - 'a');
        const __m128i digitEtc =
            _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), within(v, '-', ':' - '-'));
        const __m128i name =
            _mm_or_si128(_mm_or_si128(letter, digitEtc), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
        const auto other = static_cast<unsigned>(_mm_movemask_epi8(name)) ^ 0xFFFFu;
        if (other != 0) return p + std::countr_zero(other);
        p += 16; // longer names finish below
    }
#endif
    while (p < end && kNameRun[static_cast<uint8_t>(*p)])
        ++p;
    return p;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The run of value bytes up to the closing quote or a byte the machine drops (LF, CR, tab). Sets
// `rewrite` when the run holds "&" or two adjacent blanks, the only things EndValue may change, so
// most values are looked at once.
[[gnu::always_inline]] inline const char* ScanValue(const char* p, const char* end, bool& rewrite) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t'), amp = _mm_set1_epi8('&'), blank = _mm_set1_epi8(' ');
    // 17 readable bytes: the second load looks one byte ahead for a blank pair.
    while (end - p >= 17) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, lf)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
        const __m128i odd = _mm_or_si128(_mm_cmpeq_epi8(v, amp),
                                         _mm_and_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(w, blank)));
        const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
        const auto odds = static_cast<unsigned>(_mm_movemask_epi8(odd));
        if (stops != 0) {
            const int n = std::countr_zero(stops);
            rewrite |= (odds & ((1u << n) - 1)) != 0; // a pair's second blank is never a stop byte
            return p + n;
        }
        rewrite |= odds != 0;
        p += 16;
    }
#endif
    for (; p < end && kValueRun[static_cast<uint8_t>(*p)]; ++p)
        rewrite |= *p == '&' || (*p == ' ' && p + 1 < end && p[1] == ' ');
    return p;
}

// Skips blanks, line breaks and tabs: the indentation between tags.
const char* SkipSpace(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i space = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, lf)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
        const auto other = static_cast<unsigned>(_mm_movemask_epi8(space)) ^ 0xFFFFu;
        if (other != 0) return p + std::countr_zero(other);
        p += 16;
    }
#endif
    while (p < end && IsSpace(*p))
        ++p;
    return p;
}

bool HoldsBlankOrLF(const char* p, const char* end) {
    for (; p < end; ++p)
        if (*p == ' ' || *p == '\n') return true;
    return false;
}

} // namespace

// The common paths of the transition table, taken without going through Step byte by byte. Sets
// `done` when it consumed something and the main loop should look at the state again; otherwise Step
// takes the byte at the returned position in the current state.
const char* TParser::FastPath(const char* p, const char* end, bool& done) {
    switch (state_) {
    case sText:
        return ReadText(p, end, done);
    case sInTag:
        return ReadAttributes(p, end, done);
    case sValue: {
        const char* q = ScanValue(p, end, valueRewrite_);
        TokAppend(p, static_cast<size_t>(q - p));
        p = q;
        if (p < end && *p == '"') {
            EndValue();
            state_ = sInTag;
            ++p;
            done = true;
        }
        return p;
    }
    case sElemName:
    case sAttrName:
    case sCloseName: {
        const char* q = ScanRun(p, end, kNameRun);
        TokAppend(p, static_cast<size_t>(q - p));
        p = q;
        if (p == end) return p;
        if (state_ == sAttrName && p + 1 < end && p[0] == '=' && p[1] == '"') {
            EndAttributeName();
            TokStart(p + 2, 0);
            state_ = sValue;
            done = true;
            return p + 2;
        }
        if (state_ == sElemName && *p == ' ') {
            EndElementName();
            state_ = sInTag;
            done = true;
            return p + 1;
        }
        return p;
    }
    default:
        return p;
    }
}

// An element body: its text, then the tag that ends the text run.
const char* TParser::ReadText(const char* p, const char* end, bool& done) {
    const TOpen& o = open_.back();
    if (!o.mayPreserve) {
        // Mostly indentation up to the next tag, with no text before it: nothing to collect.
        const char* q = SkipSpace(p, end);
        p = q < end && *q == '<' && text_.size() == o.textStart ? q : CollectPlainText(p, end);
    } else {
        for (;;) {
            const char* q = ScanRun(p, end, kTextRun);
            text_.append(p, static_cast<size_t>(q - p));
            p = q;
            if (p == end) break;
            if (*p == '\n')
                text_.append("\r\n", 2);
            else if (*p != '\r' && *p != '\t')
                break;
            ++p;
        }
    }
    if (end - p >= 2 && *p == '<') return ReadTagName(p, end, done);
    return p;
}

// "<" followed by a name start or "/": an opening or closing tag. The name is taken in one run; a
// blank after an opening name goes on with the attributes, a ">" opens or closes the element when
// that cannot fail.
const char* TParser::ReadTagName(const char* p, const char* end, bool& done) {
    if (IsNameStart(p[1])) {
        StartElement(false);
        const char* q = ScanName(p + 2, end);
        TokStart(p + 1, static_cast<size_t>(q - p - 1));
        done = true;
        if (q == end || (*q != ' ' && *q != '>')) {
            state_ = sElemName;
            return q;
        }
        NameElement({p + 1, static_cast<size_t>(q - p - 1)});
        state_ = sInTag;
        if (*q == ' ') return ReadAttributes(q + 1, end, done);
        if (!CanOpen()) return q; // Step reports the error
        PushOpen();
        return q + 1;
    }
    if (p[1] == '/') {
        StoreText();
        done = true;
        const char* q = ScanName(p + 2, end);
        if (q == p + 2) {
            state_ = sCloseStart;
            return q;
        }
        const std::string_view name(p + 2, static_cast<size_t>(q - p - 2));
        if (q < end && *q == '>' && ClosesInnermost(name)) {
            PopOpen();
            return q + 1;
        }
        TokStart(name.data(), name.size());
        state_ = sCloseName;
        return q;
    }
    return p;
}

// Between attributes: whole name="value" pairs are read while they are plain; the first unusual byte
// leaves the machine in the state the byte-by-byte walk would have reached there.
const char* TParser::ReadAttributes(const char* p, const char* end, bool& done) {
    for (;;) {
        // Blanks, line feeds, tabs and CRs are all skipped here; mostly it is a single blank.
        if (p < end && *p == ' ') ++p;
        if (p < end && IsSpace(*p)) p = SkipSpace(p, end);
        if (p == end || !IsNameStart(*p)) break;
        const char* q = ScanName(p + 1, end);
        done = true;
        if (end - q < 2 || q[0] != '=' || q[1] != '"') {
            TokStart(p, static_cast<size_t>(q - p));
            state_ = sAttrName;
            return q;
        }
        StartAttribute({p, static_cast<size_t>(q - p)});
        p = q + 2;
        bool rewrite = false;
        q = ScanValue(p, end, rewrite);
        if (q == end || *q != '"') {
            TokStart(p, static_cast<size_t>(q - p));
            valueRewrite_ = rewrite;
            state_ = sValue;
            return q;
        }
        SetValue({p, static_cast<size_t>(q - p)}, rewrite);
        p = q + 1;
    }
    if (end - p < 2) return p;
    if (p[0] == '/' && p[1] == '>') {
        tagElement_ = nullptr;
        state_ = ParentState();
        done = true;
        return p + 2;
    }
    if (p[0] == '>' && CanOpen()) {
        PushOpen();
        done = true;
        return p + 1;
    }
    return p;
}

void TParser::CopyFrom(const TKQXMLBase& src) {
    constexpr uint8_t kCopied =
        TKQXMLBase::kFlagDeclaration | TKQXMLBase::kFlagTrimLines | TKQXMLBase::kFlagForceOpenClose;
    CopyTree(src, root_, [this](const TKQXMLElement& s) {
        void* m = arena_ ? arena_->Alloc(sizeof(TKQXMLElement), alignof(TKQXMLElement)) : nullptr;
        TKQXMLElement* copy =
            m ? new (m)
                    TKQXMLElement(TKQXMLElement::TBare{TKQXMLBase::kFlagTrimLines | TKQXMLBase::kFlagSlab})
              : new TKQXMLElement();
        copy->flags_ = static_cast<uint8_t>((copy->flags_ & ~kCopied) | (s.flags_ & kCopied));
        copy->name_.p_ = StoreString(s.Name(), true);
        copy->text_.p_ = StoreString(s.Text(), false);
        tagElement_ = copy;
        for (const TKQXMLAttribute* a = s.firstAttr_; a; a = a->Next()) {
            StartAttribute(a->Name());
            attribute_->value_.p_ = StoreString(a->Value(), false);
        }
        return copy;
    });
    tagElement_ = nullptr;
    attribute_ = nullptr;
}

int TParser::Run(std::string_view input) {
    const char* p = input.data();
    const char* const end = p + input.size();
    inBegin_ = p;
    inEnd_ = end;
    in16_ = input.size() >= 16 ? input.size() - 15 : 0;
    while (p < end) {
        bool done = false;
        p = FastPath(p, end, done);
        if (done) continue;
        if (p == end) break;
        if (const int rc = Step(p++)) return Finish(rc);
    }
    return Finish(kXmlOk);
}

const char* TParser::CollectPlainText(const char* p, const char* end) {
    // Without xml:space the stored text is normalised: runs of blanks and line breaks become one blank
    // and the ends are trimmed. Collecting one blank per run (none at the start) gives the same text
    // without copying indentation. Tab and CR are dropped without separating anything.
    const size_t start = open_.back().textStart;
    while (p < end) {
        const char* q = SkipSpace(p, end);
        if (text_.size() > start && text_.back() != ' ' && HoldsBlankOrLF(p, q)) text_ += ' ';
        p = q;
        q = ScanRun(p, end, kWordRun);
        if (q == p) break;
        text_.append(p, static_cast<size_t>(q - p));
        p = q;
    }
    return p;
}

int TParser::Finish(int rc) {
    // An element whose tag was cut off (by the end of the file or an error) keeps the name read so far.
    if (state_ == sElemName) EndElementName();
    return rc;
}

void TParser::PushOpen() {
    open_.push_back({tagElement_, text_.size(), tagHasSpace_});
    tagElement_ = nullptr;
    state_ = sText;
}

void TParser::PopOpen() {
    text_.resize(open_.back().textStart);
    open_.pop_back();
    state_ = ParentState();
}

int TParser::CloseElement() {
    if (!ClosesInnermost(Token())) return kXmlTagMismatch;
    PopOpen();
    return kXmlOk;
}

void TParser::NewElement(bool declaration) {
    StartElement(declaration);
}

void TParser::EndElementName() {
    NameElement(Token());
}

void TParser::EndAttributeName() {
    StartAttribute(Token());
}

// Names are short: compare eight bytes at a time instead of calling memcmp.
bool TParser::SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return false;
    }
    unsigned diff = 0;
    for (; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The first min(8, size) bytes as one word, zero-padded. Names hold no zero byte, so for names of up to
// 8 bytes the word and the length identify the name.
uint64_t TParser::Head(std::string_view s) const {
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (Has16(s.data())) {
            std::memcpy(&word, s.data(), 8);
            return word & (~uint64_t{0} >> (64 - 8 * std::min<size_t>(s.size(), 8))); // size >= 1
        }
    }
    std::memcpy(&word, s.data(), std::min<size_t>(s.size(), 8));
    return word;
}

} // namespace xml_detail

int TKQXMLBase::Parse(std::string_view bytes) {
    // A declaration cannot hold elements.
    if (!IsDocument() && (flags_ & kFlagDeclaration)) return kXmlBadSlash;
    xml_detail::TParser parser(*this, bytes.size());
    return parser.Run(bytes);
}

int TKQXMLBase::Parse(std::istream& in) {
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return kXmlReadError;
    return Parse(bytes);
}

int TKQXMLBase::LoadFromFile(const std::string& path) {
    std::string bytes;
    if (!ReadRegularFile(path, bytes)) return kXmlReadError;
    return Parse(bytes);
}

} // namespace qv
