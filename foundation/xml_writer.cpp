// The writer: a fixed layout, CR LF line ends, one blank of indent per level. It walks the tree with
// its own stack, so any depth is written without recursion.

#include "foundation/safe_write.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "foundation/xml_internal.h"
#include "foundation/xml_packed_write.h"

#include <optional>
#include <unordered_set>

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

// What Pack would take out of the subtree of one element, found without changing the tree: the
// elements it would drop (those that end up without attributes, text and children) and, below that
// element, every attribute with an empty value.
class TPackView {
public:
    explicit TPackView(const TKQXMLElement& root);
    bool Dropped(const TKQXMLElement& e) const { return !dropped_.empty() && dropped_.count(&e) != 0; }
    const TKQXMLElement& Root() const { return root_; }

private:
    const TKQXMLElement& root_;
    std::unordered_set<const TKQXMLElement*> dropped_;
};

TPackView::TPackView(const TKQXMLElement& root) : root_(root) {
    // Post-order, as Pack goes: an element is judged after all its children.
    const TKQXMLElement* n = root.FirstChild();
    while (n && n->FirstChild())
        n = n->FirstChild();
    while (n) {
        const TKQXMLElement* next = nullptr;
        if (n->Next()) {
            next = n->Next();
            while (next->FirstChild())
                next = next->FirstChild();
        } else if (n->Owner() != &root) {
            next = static_cast<const TKQXMLElement*>(n->Owner());
        }
        bool empty = n->Text().empty();
        for (const TKQXMLAttribute* a = n->FirstAttribute(); empty && a; a = a->Next())
            empty = a->Value().empty();
        for (const TKQXMLElement* c = n->FirstChild(); empty && c; c = c->Next())
            empty = Dropped(*c);
        if (empty) dropped_.insert(n);
        n = next;
    }
}

class TWriter {
public:
    // With `pack`, its element's subtree is written as Pack would leave it. With `sink`, the text is
    // handed over in pieces of about `kPiece` bytes while it is written.
    explicit TWriter(std::string& out, const TPackView* pack = nullptr, const TWriteSink* sink = nullptr)
        : out_(out), pack_(pack), sink_(sink) {}
    void Write(const TKQXMLElement& root, int level);
    // Hands what is left to the sink; false once the sink failed.
    bool Flush() {
        if (!sink_) return true;
        if (ok_ && !out_.empty()) ok_ = (*sink_)(out_);
        out_.clear();
        return ok_;
    }
    bool Ok() const { return ok_; }

private:
    struct TFrame {
        const TKQXMLElement* element;
        const TKQXMLElement* nextChild;
        int level;
        bool inlined;      // written inside preserved text: no indent, no line end around it
        bool closeOwnLine; // the closing tag stands on its own line
        bool childrenInline;
        bool packed; // inside the packed subtree
    };
    static constexpr size_t kPiece = size_t{1} << 20;
    bool Open(const TKQXMLElement& e, int level, bool inlined, bool packed, TFrame& frame);
    void Close(const TFrame& frame);
    int Attributes(const TKQXMLElement& e, bool packed);
    // The first child from `c` on that the pack keeps.
    const TKQXMLElement* Kept(const TKQXMLElement* c, bool packed) const {
        if (packed)
            while (c && pack_->Dropped(*c))
                c = c->Next();
        return c;
    }

    std::string& out_;
    const TPackView* pack_;
    const TWriteSink* sink_;
    bool ok_ = true;
    std::vector<TFrame> stack_;
    std::string escaped_;
    std::vector<std::string_view> lines_;
};

void TWriter::Write(const TKQXMLElement& root, int level) {
    TFrame frame{};
    if (!Open(root, level, false, pack_ && &pack_->Root() == &root, frame)) return;
    stack_.push_back(frame);
    while (!stack_.empty()) {
        if (sink_ && out_.size() >= kPiece && !Flush()) {
            stack_.clear();
            return;
        }
        TFrame& top = stack_.back();
        if (const TKQXMLElement* child = top.nextChild) {
            top.nextChild = Kept(child->Next(), top.packed);
            const int childLevel = top.level + 1;
            const bool inlined = top.childrenInline;
            const bool packed = top.packed;
            if (Open(*child, childLevel, inlined, packed, frame)) stack_.push_back(frame);
        } else {
            Close(top);
            stack_.pop_back();
        }
    }
}

int TWriter::Attributes(const TKQXMLElement& e, bool packed) {
    int written = 0;
    for (const TKQXMLAttribute* a = e.FirstAttribute(); a; a = a->Next()) {
        if (a->Name().empty() || (packed && a->Value().empty())) continue;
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
bool TWriter::Open(const TKQXMLElement& e, int level, bool inlined, bool packed, TFrame& frame) {
    const char* eol = inlined ? "" : "\r\n";
    if (!inlined) out_.append(static_cast<size_t>(level), ' ');
    if (e.IsDeclaration()) {
        out_ += "<?";
        out_ += e.Name();
        // "<?xml?>" would not read back: the name would end at "?".
        if (Attributes(e, packed) == 0) out_ += ' ';
        out_ += "?>";
        out_ += eol;
        return false;
    }
    const bool preserve = e.IsPreserve();
    const TKQXMLElement* firstChild = Kept(e.FirstChild(), packed);
    const bool hasChildren = firstChild != nullptr;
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
    Attributes(e, packed);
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
    frame = {&e,       firstChild, level, inlined, !preserve && (hasChildren || lines_.size() >= 2),
             preserve, packed};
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

namespace {

// Writes the top-level elements of `doc` as WriteTo does, the subtree of `packed` as Pack would leave it.
bool WritePacked(const TKQXMLBase& doc, const TKQXMLElement* packed, std::string& out,
                 const TWriteSink* sink) {
    std::optional<xml_detail::TPackView> view;
    if (packed) view.emplace(*packed);
    xml_detail::TWriter writer(out, view ? &*view : nullptr, sink);
    if (!doc.IsDocument()) {
        writer.Write(static_cast<const TKQXMLElement&>(doc), 0);
    } else {
        for (const TKQXMLElement* c = doc.FirstChild(); c && writer.Ok(); c = c->Next())
            writer.Write(*c, 0);
    }
    return writer.Flush();
}

} // namespace

std::string PackedText(const TKQXMLBase& doc, const TKQXMLElement* packed) {
    std::string out;
    WritePacked(doc, packed, out, nullptr);
    return out;
}

bool SavePackedToFile(const TKQXMLBase& doc, const TKQXMLElement* packed, const std::string& path,
                      std::string* error) {
    return SafeWriteFileFrom(
        path,
        [&](const TWriteSink& sink) {
            std::string piece;
            return WritePacked(doc, packed, piece, &sink);
        },
        error);
}

} // namespace qv
