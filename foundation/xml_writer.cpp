// The writer: a fixed layout, CR LF line ends, one blank of indent per level. It walks the tree with
// its own stack, so any depth is written without recursion.

#include "foundation/safe_write.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "foundation/xml_internal.h"

namespace qv {

namespace xml_detail {

namespace {

// Text escapes "&" and "<" only.
void EscapeText(std::string_view in, std::string& out) {
    out.clear();
    for (char c : in) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
}

// Values escape "&" and the double quote. The reader halves every pair of adjacent blanks, so a blank
// that stands next to another one is written twice; a single blank stays single.
void AppendValue(std::string& out, std::string_view v) {
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == ' ' && ((i > 0 && v[i - 1] == ' ') || (i + 1 < v.size() && v[i + 1] == ' '))) {
            out += "  ";
        } else {
            out += c;
        }
    }
}

} // namespace

class TWriter {
public:
    explicit TWriter(std::string& out) : out_(out) {}
    void Write(const TKQXMLElement& root, int level);

private:
    struct TFrame {
        const TKQXMLElement* element;
        const TKQXMLElement* nextChild;
        int level;
        bool inlined;      // written inside preserved text: no indent, no line end around it
        bool closeOwnLine; // the closing tag stands on its own line
        bool childrenInline;
    };
    bool Open(const TKQXMLElement& e, int level, bool inlined, TFrame& frame);
    void Close(const TFrame& frame);
    int Attributes(const TKQXMLElement& e);

    std::string& out_;
    std::vector<TFrame> stack_;
    std::string escaped_;
    std::vector<std::string_view> lines_;
};

void TWriter::Write(const TKQXMLElement& root, int level) {
    TFrame frame{};
    if (!Open(root, level, false, frame)) return;
    stack_.push_back(frame);
    while (!stack_.empty()) {
        TFrame& top = stack_.back();
        if (const TKQXMLElement* child = top.nextChild) {
            top.nextChild = child->Next();
            const int childLevel = top.level + 1;
            const bool inlined = top.childrenInline;
            if (Open(*child, childLevel, inlined, frame)) stack_.push_back(frame);
        } else {
            Close(top);
            stack_.pop_back();
        }
    }
}

int TWriter::Attributes(const TKQXMLElement& e) {
    int written = 0;
    for (const TKQXMLAttribute* a = e.FirstAttribute(); a; a = a->Next()) {
        if (a->Name().empty()) continue;
        out_ += ' ';
        out_ += a->Name();
        out_ += "=\"";
        AppendValue(out_, a->Value());
        out_ += '"';
        ++written;
    }
    return written;
}

// Writes the opening part; true when children or a closing tag follow (then `frame` describes them).
bool TWriter::Open(const TKQXMLElement& e, int level, bool inlined, TFrame& frame) {
    const char* eol = inlined ? "" : "\r\n";
    if (!inlined) out_.append(static_cast<size_t>(level), ' ');
    if (e.IsDeclaration()) {
        out_ += "<?";
        out_ += e.Name();
        // "<?xml?>" would not read back: the name would end at "?".
        if (Attributes(e) == 0) out_ += ' ';
        out_ += "?>";
        out_ += eol;
        return false;
    }
    const bool preserve = e.IsPreserve();
    const bool hasChildren = e.FirstChild() != nullptr;
    EscapeText(e.Text(), escaped_);
    lines_.clear();
    if (!preserve) {
        xml_detail::SplitLines(escaped_, lines_);
        if (e.TrimLines())
            for (std::string_view& line : lines_)
                line = TrimView(line);
    }
    out_ += '<';
    out_ += e.Name();
    Attributes(e);
    if (!hasChildren && lines_.empty() && !preserve && !e.ForceOpenClose()) {
        out_ += "/>";
        out_ += eol;
        return false;
    }
    out_ += '>';
    const auto indentedLine = [&](std::string_view line) {
        out_.append(static_cast<size_t>(level) + 1, ' ');
        out_ += line;
        out_ += "\r\n";
    };
    if (preserve) {
        out_ += escaped_;
    } else if (lines_.size() == 1 && !hasChildren) {
        out_ += lines_[0];
    } else if (!lines_.empty()) {
        out_ += "\r\n";
        for (std::string_view line : lines_)
            indentedLine(line);
    } else if (hasChildren) {
        out_ += "\r\n";
    }
    // Children of a preserved element are written inline: indent and line ends around them would be
    // read back into its text and grow it on every save.
    frame = {&e, e.FirstChild(), level, inlined, !preserve && (hasChildren || lines_.size() >= 2), preserve};
    return true;
}

void TWriter::Close(const TFrame& frame) {
    if (frame.closeOwnLine) out_.append(static_cast<size_t>(frame.level), ' ');
    out_ += "</";
    out_ += frame.element->Name();
    out_ += '>';
    if (!frame.inlined) out_ += "\r\n";
}

} // namespace xml_detail

void TKQXMLBase::WriteTo(std::string& out, int level) const {
    xml_detail::TWriter writer(out);
    if (!IsDocument()) {
        writer.Write(static_cast<const TKQXMLElement&>(*this), level);
        return;
    }
    for (const TKQXMLElement* c = first_; c; c = c->Next())
        writer.Write(*c, level);
}

std::string TKQXMLBase::ToString() const {
    std::string out;
    WriteTo(out, 0);
    return out;
}

bool TKQXMLBase::SaveToFile(const std::string& path, std::string* error) const {
    return SafeWriteFile(path, ToString(), error);
}

} // namespace qv
