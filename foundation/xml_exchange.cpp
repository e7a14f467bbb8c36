// The typed exchange operations of TKQXMLElement: one routine both loads and saves a value.

#include "foundation/numconv.h"
#include "foundation/xml_document.h"
#include "foundation/xml_internal.h"

#include <cstring>
#include <type_traits>

namespace qv {

namespace {

// Bit for bit the same: the same text then, without formatting either (-0 and 0 may read differently).
template <typename T> bool Identical(const T& a, const T& b) {
    // Floating-point values are compared byte for byte, so -0.0 and 0.0 count as different and a
    // NaN counts as identical to a NaN with the same bits, whereas == would call it unequal.
    if constexpr (std::is_floating_point_v<T>)
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    else
        return a == b;
}

// Loading: missing or empty gives the default, otherwise `read`. Saving: the formatted value, or an
// empty attribute when omitting defaults and the text equals the default's text.
template <typename T, typename Format, typename Read>
void ExchangeValue(TKQXMLElement& e, std::string_view attr, const T& def, bool omitDefault, bool loading,
                   T& value, Format format, Read read) {
    if (loading) {
        const std::string_view s = e.GetAttribute(attr);
        // An attribute that is present but empty also loads as the default. Text that does not
        // parse gives whatever `read` returns, which is not the default.
        value = s.empty() ? def : read(s);
        return;
    }
    // When the value is bit-identical to the default, the empty attribute is written without
    // formatting either one.
    if (omitDefault && Identical(value, def)) {
        e.SetAttribute(attr, std::string_view{});
        return;
    }
    std::string text = format(value);
    // This catches values that differ from the default but format to the same text, for instance
    // two doubles that agree to the given number of decimals.
    if (omitDefault && text == format(def)) text.clear();
    e.SetAttribute(attr, text);
}

// Exactly `count` items are written, and missing entries are padded with 0. For example, values
// {3} with count 2 gives "3, 0". A short defaults span therefore compares as if it were
// zero-padded.
std::string JoinInts(std::span<const int32_t> values, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ", ";
        out += IntToStr(i < values.size() ? values[i] : 0);
    }
    return out;
}

} // namespace

void TKQXMLElement::ExchangeStr(std::string_view attr, std::string_view def, bool omitDefault, bool loading,
                                std::string& value) {
    if (loading) {
        const std::string_view s = GetAttribute(attr);
        value = s.empty() ? std::string(def) : std::string(s);
        return;
    }
    // An empty value is also written as an empty attribute, and that attribute loads back as
    // `def`, not as "".
    SetAttribute(attr, omitDefault && value == def ? std::string_view{} : std::string_view(value));
}

void TKQXMLElement::ExchangeInt(std::string_view attr, int32_t def, bool omitDefault, bool loading,
                                int32_t& value) {
    ExchangeValue(
        *this, attr, def, omitDefault, loading, value, [](int32_t v) { return IntToStr(v); },
        [](std::string_view s) { return StrToIntDef(s, 0); });
}

void TKQXMLElement::ExchangeInt64(std::string_view attr, int64_t def, bool omitDefault, bool loading,
                                  int64_t& value) {
    ExchangeValue(
        *this, attr, def, omitDefault, loading, value, [](int64_t v) { return IntToStr(v); },
        [](std::string_view s) { return StrToInt64Def(s, 0); });
}

void TKQXMLElement::ExchangeFloat(std::string_view attr, double def, bool omitDefault, bool loading,
                                  double& value, int decimals) {
    ExchangeValue(
        *this, attr, def, omitDefault, loading, value,
        [decimals](double v) { return FloatToStrF(v, decimals); },
        [](std::string_view s) { return StrToFloatDef(s, 0.0); });
}

void TKQXMLElement::ExchangeBool(std::string_view attr, bool def, bool omitDefault, bool loading, bool& value,
                                 std::string_view falseText, std::string_view trueText) {
    ExchangeValue(
        *this, attr, def, omitDefault, loading, value,
        [&](bool v) { return std::string(v ? trueText : falseText); },
        [&](std::string_view s) { return s == trueText; });
}

void TKQXMLElement::ExchangeHex(std::string_view attr, uint32_t def, bool omitDefault, bool loading,
                                uint32_t& value) {
    ExchangeValue(
        *this, attr, def, omitDefault, loading, value, [](uint32_t v) { return IntToHex(v, 8); },
        [](std::string_view s) {
            uint32_t v = 0;
            // The value is saved as 8 hex digits, and unparsable text loads as 0.
            return TryHexToUInt(s, v) ? v : 0u;
        });
}

void TKQXMLElement::ExchangeIntArray(std::string_view attr, std::span<const int32_t> defaults,
                                     bool omitDefault, bool loading, std::vector<int32_t>& values) {
    // The caller's vector fixes the item count, and loading never resizes it.
    const size_t count = values.size();
    if (!loading) {
        std::string text = JoinInts(values, count);
        if (omitDefault && text == JoinInts(defaults, count)) text.clear();
        SetAttribute(attr, text);
        return;
    }
    std::vector<std::string_view> items;
    const std::string_view s = GetAttribute(attr);
    // A string is split at every comma, so "1,,2" gives three items and a trailing comma gives a
    // final empty item, because `pos` can reach s.size(). An empty attribute gives no items.
    for (size_t pos = 0; !s.empty() && pos <= s.size();) {
        size_t comma = s.find(',', pos);
        if (comma == std::string_view::npos) comma = s.size();
        items.push_back(s.substr(pos, comma - pos));
        pos = comma + 1;
    }
    // Items beyond `count` are ignored. Missing ones take the default or 0. For example, "5,6"
    // with count 3 and defaults {1,2,3} gives 5, 6, 3.
    for (size_t i = 0; i < count; ++i) {
        if (i < items.size())
            values[i] = StrToIntDef(items[i], 0);
        else
            values[i] = i < defaults.size() ? defaults[i] : 0;
    }
}

void TKQXMLElement::ExchangeText(bool loading, std::string& value, bool preserveWhenSet,
                                 bool clearPreserveWhenEmpty) {
    if (loading) {
        value = std::string(Text());
        return;
    }
    SetText(value);
    // Preserve is switched on only for non-empty text and off only for empty text. In every other
    // case it is left as it was.
    if (!value.empty() && preserveWhenSet) SetPreserve(true);
    if (value.empty() && clearPreserveWhenEmpty) SetPreserve(false);
}

void TKQXMLElement::ExchangeLines(bool loading, std::vector<std::string>& lines) {
    if (loading) {
        std::vector<std::string_view> parts;
        xml_detail::SplitLines(Text(), parts);
        // SplitLines treats a final break as ending the last line, so the CR LF written after each
        // line on save does not add an extra line on load.
        lines.assign(parts.begin(), parts.end());
        return;
    }
    // Every line ends with CR LF, so a trailing empty line survives the split on load.
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    SetText(text);
    // Without preserve the parser folds line breaks into single blanks, which would merge the
    // lines. An empty list writes empty text with preserve off.
    SetPreserve(!lines.empty());
}

} // namespace qv
