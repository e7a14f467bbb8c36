/*
 * Turns text rules into chains of byte checks and uses them to cut a byte buffer into tokens by
 * longest match. LoadRules parses each line into a TKQTokenRule holding a name, a pattern, an
 * optional numeric tag and a skip flag. Each rule turns its pattern into a linked list of checks
 * (literal, char class, case-insensitive text, reference, repeat, optional), either through
 * PrepareAll or lazily on its first Match. Reference checks reach other rules through the owning
 * scanner's FindRule, and a per-rule depth counter stops re-entry. NextToken tries every rule at
 * the stream position, keeps the longest match and steps over skip rules. The scanner keeps raw
 * pointers to the grammar scans built on it and invalidates them whenever its rules change.
 */
#include "script/token_scan.h"

#include "script/grammar_scan.h"
#include "script/script_resources.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// Maps a numeric code to a message template whose %1 and %2 marks are filled in later; codes from
// 200 up belong to grammar scanning, and an unknown code yields no text at all.
const char* ErrorTextOf(int code) {
    switch (code) {
    case 101:
        return "Invalid char class character: %1 in rule \"%2\".";
    case 102:
        return "Char '^' only allowed at the beginning of a char class rule.";
    case 103:
        return "Internal error while evaluating char class, consult author.";
    case 104:
        return "Reference rule not found: %1.";
    case 105:
        return "Invalid char in Literal text, char '%1' in text \"%2\".";
    case 106:
        return "Char class rule is too short to be valid.";
    case 107:
        return "Reference rule is too short to be valid.";
    case 108:
        return "Case insensitive rule is too short to be valid.";
    case 109:
        return "Literal text rule is too short to be valid.";
    case 110:
        return "Internal error, consult author.";
    case 111:
        return "Char class rule is not terminated.";
    case 112:
        return "Reference rule is not terminated.";
    case 113:
        return "Literal text rule is not terminated.";
    case 114:
        return "invalid character %1  on col: %2.";
    // Our own: a rule that reaches itself through references would recurse without end.
    case 115:
        return "Rule \"%1\" refers to itself.";
    case 201:
        return "Rule \"%1\" has no definition.";
    case 202:
        return "Invalid reference \"%1\" in rule \"%2\".";
    case 203:
        return "Can not prepare without a token scan object.";
    case 204:
        return "No ACCEPT reduction in grammar, Grammar is invalid.";
    case 205:
        return "Too many ACCEPT reductions in grammar, Grammar is invalid.";
    case 206:
        return "Can't parse, failed to prepare data.";
    case 207:
        return "Invalid input.";
    case 208:
        return "Unexpected end of script.";
    case 209:
        return "Unexpected token, \"%1\".";
    // Our own: a grammar whose first symbols lead back to their rule through other rules.
    case 210:
        return "Rule \"%1\" is left recursive through other rules.";
    default:
        return "";
    }
}

// Replaces every occurrence of %1 with args[0], then %2 with args[1], and so on, one full pass
// over the text per argument; for example "Rule \"%1\" refers to itself." with {"digit"} becomes
// Rule "digit" refers to itself.
std::string Fill(std::string text, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string mark = "%" + std::to_string(i + 1);
        std::string out;
        size_t from = 0, at;
        while ((at = text.find(mark, from)) != std::string::npos) {
            out.append(text, from, at - from);
            out += args[i];
            from = at + mark.size();
        }
        out.append(text, from, std::string::npos);
        text = std::move(out);
    }
    return text;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Precondition: c already passed IsHex, which every caller checks first; for any other byte the
// result means nothing.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

} // namespace

// The prefix is chosen by code range: 200 and above is labelled GrammarScan, anything lower
// TokenScan, so code 104 with {"digit"} gives "TokenScan: Reference rule not found: digit.".
std::string FormatScanError(int code, const std::vector<std::string>& args) {
    return std::string(code >= 200 ? "GrammarScan: " : "TokenScan: ") + Fill(ErrorTextOf(code), args);
}

// Only warning codes 201, 202 and 999 have text, and any other code yields the bare prefix; 999
// ignores placeholders and lists every argument quoted and comma separated.
std::string FormatScanWarning(int code, const std::vector<std::string>& args) {
    std::string text;
    if (code == 201) {
        text = "Shift Reduce conflict, will shift (State: %1; Rule \"name: %2, definition %3\")";
    } else if (code == 202) {
        text = "Reduce Reduce conflict, will do first reduce (Rule \"name: %1, definition %2\")";
    } else if (code == 999) {
        text = "Debug msg: ";
        for (size_t i = 0; i < args.size(); ++i)
            text += (i ? ", \"" : "\"") + args[i] + "\"";
        return "GrammarScan: " + text;
    }
    return "GrammarScan: " + Fill(text, args);
}

// Takes a leading tag word such as "!12!" off the line and returns its number by dropping the
// word's first and last characters; "!12! digit [0-9]" gives 12 and leaves "digit [0-9]". It
// returns -1 when the line does not start with '!', and 0 when the word is too short or its inside
// does not parse.
int TakeRuleTag(std::string& line) {
    line = Trim(line);
    if (line.empty() || line[0] != '!') return -1;
    const size_t blank = line.find_first_of(" \t");
    std::string word = line.substr(0, blank);
    line = blank == std::string::npos ? std::string() : Trim(std::string_view(line).substr(blank));
    if (word.size() < 2) return 0;
    int32_t tag = 0;
    return TryStrToInt(word.substr(1, word.size() - 2), tag) ? tag : 0;
}

// ---- Checks ----

void TKQTokenCheck::Init(const std::string& text) {
    // The outcome is kept in valid_, and TKQTokenRule::Prepare reads it through Valid() to stop
    // building a chain at the first bad element.
    valid_ = Prepare(text);
}

bool TKQTokenCheck::Prepare(const std::string& text) {
    text_ = text;
    return true;
}

// The base check matches anywhere and consumes nothing. The repeat and optional wrappers keep this
// base Prepare, so their text is the operator character itself, which ComputeFirst reads back.
bool TKQTokenCheck::Match(const unsigned char*, size_t, size_t&) const {
    return true;
}

bool TKQTokenCheckCharClass::Prepare(const std::string& text) {
    std::fill(std::begin(member_), std::end(member_), false);
    negate_ = false;
    text_.clear();
    std::string set;
    int rangeStart = -1;
    bool pendingRange = false;
    const auto fail = [&](int code, std::vector<std::string> args) {
        std::fill(std::begin(member_), std::end(member_), false);
        text_.clear();
        owner_.ReportError(code, std::move(args));
        return false;
    };
    // Returns the index to continue from. A range is inclusive and is filled from start up to end,
    // so "0-9" adds ten bytes, while a reversed range such as "z-a" adds nothing.
    const auto add = [&](unsigned char c, size_t next) {
        // A byte followed by a hyphen starts a range; the next byte produced ends it.
        if (pendingRange) {
            for (int b = rangeStart; b <= c; ++b)
                set += static_cast<char>(b);
            pendingRange = false;
            return next;
        }
        if (next < text.size() && text[next] == '-') {
            rangeStart = c;
            pendingRange = true;
            return next + 1;
        }
        set += static_cast<char>(c);
        return next;
    };
    size_t i = 0;
    if (!text.empty() && text[0] == '^') {
        negate_ = true;
        i = 1;
    }
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            // A backslash that ends the body has nothing to escape and is reported as an invalid
            // character.
            if (i + 1 >= text.size()) return fail(101, {"\\", text});
            const char e = text[i + 1];
            if (e == '\\' || e == '^' || e == '-' || e == '[' || e == ']') {
                i = add(static_cast<unsigned char>(e), i + 2);
            } else if (e == 't') {
                i = add(9, i + 2);
            } else if (e == 'n') {
                // \n is stored as byte 13 only; Match consumes a following LF along with it, so
                // this member also eats a CR LF pair.
                i = add(13, i + 2);
            } else if (e == 'x' && i + 2 < text.size() && IsHex(text[i + 2])) {
                int v = HexValue(text[i + 2]);
                size_t j = i + 3;
                // At most two hex digits are read, so "\x414" is byte 0x41 followed by an ordinary
                // '4'.
                if (j < text.size() && IsHex(text[j])) v = v * 16 + HexValue(text[j++]);
                i = add(static_cast<unsigned char>(v), j);
            } else {
                return fail(101, {std::string("\\") + e, text});
            }
        } else if (c == '^') {
            // An unescaped ^ is accepted only at index 0, where it negates; anywhere else it is
            // error 102.
            return fail(102, {});
        } else if (c == '-' || c == '[' || c == ']') {
            return fail(101, {std::string(1, c), text});
        } else {
            i = add(static_cast<unsigned char>(c), i + 1);
        }
    }
    // Sorting by unsigned value gives text_ a canonical listing of the members, with any
    // duplicates kept.
    std::sort(set.begin(), set.end(),
              [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    for (char c : set)
        member_[static_cast<unsigned char>(c)] = true;
    text_ = set;
    return true;
}

// A byte passes when its membership differs from negate_, so for "^a" every byte except 'a'
// passes. A CR directly followed by LF is consumed as one two-byte unit, which matters for negated
// classes such as line-content rules.
bool TKQTokenCheckCharClass::Match(const unsigned char* data, size_t size, size_t& pos) const {
    if (pos >= size) return false;
    const unsigned char c = data[pos];
    if (member_[c] == negate_) return false;
    pos += (c == 13 && pos + 1 < size && data[pos + 1] == 10) ? 2 : 1;
    return true;
}

// Unescapes \" \n and \t, with \n expanding to the two bytes CR LF so a literal newline matches
// the same pair the char class treats as one unit. Any other escape, a doubled backslash included,
// reports 105 and clears the text.
bool TKQTokenCheckLitteral::Prepare(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) break; // a final backslash is dropped
        const char e = text[++i];
        if (e == '"') {
            out += '"';
        } else if (e == 'n') {
            out += "\r\n";
        } else if (e == 't') {
            out += '\t';
        } else {
            owner_.ReportError(105, {std::string("\\") + e, text});
            text_.clear();
            return false;
        }
    }
    text_ = out;
    return true;
}

// The comparison is exact byte for byte, and pos does not move when fewer than n bytes remain; an
// empty literal succeeds and consumes nothing.
bool TKQTokenCheckLitteral::Match(const unsigned char* data, size_t size, size_t& pos) const {
    const size_t n = text_.size();
    if (pos > size || size - pos < n) return false;
    if (std::memcmp(data + pos, text_.data(), n) != 0) return false;
    pos += n;
    return true;
}

// The pattern is upper-cased once here, while Match folds only ASCII a to z in the input, so case
// is ignored just for ASCII letters.
bool TKQTokenCheckCaseInsensitive::Prepare(const std::string& text) {
    text_ = UpperCase(text);
    return true;
}

bool TKQTokenCheckCaseInsensitive::Match(const unsigned char* data, size_t size, size_t& pos) const {
    const size_t n = text_.size();
    if (pos > size || size - pos < n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = data[pos + i];
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        if (c != static_cast<unsigned char>(text_[i])) return false;
    }
    pos += n;
    return true;
}

// The reference is resolved by name at prepare time. The TKQTokenRule constructor lower-cases rule
// names and FindRule compares exactly, so a mixed-case reference such as {Digit} does not resolve
// and reports 104.
bool TKQTokenCheckReference::Prepare(const std::string& text) {
    text_ = text;
    rule_ = owner_.FindRule(text);
    if (!rule_) {
        owner_.ReportError(104, {text});
        return false;
    }
    return true;
}

// Delegates to the target rule, whose depth_ guard makes re-entry through itself fail instead of
// recursing.
bool TKQTokenCheckReference::Match(const unsigned char* data, size_t size, size_t& pos) const {
    return rule_->Match(data, size, pos);
}

// Greedy: the sub check is applied as often as it matches, and pos advances only over passes that
// succeeded, so "[0-9]+" on "42x" consumes two bytes and stops at x. A '+' (atLeastOne_) fails on
// zero passes, while '*' always succeeds; once pos reaches size the sub is no longer tried.
bool TKQTokenCheckRepeat::Match(const unsigned char* data, size_t size, size_t& pos) const {
    if (!sub) return false;
    int count = 0;
    while (pos < size) {
        size_t p = pos;
        if (!sub->Match(data, size, p)) break;
        // A pass that consumed nothing would succeed for ever: stop there.
        if (p == pos) {
            ++count;
            break;
        }
        pos = p;
        ++count;
    }
    return !atLeastOne_ || count > 0;
}

// An optional check always succeeds when it has a sub, and moves pos only when that sub matched; a
// '?' with nothing before it has no sub and fails.
bool TKQTokenCheckOptional::Match(const unsigned char* data, size_t size, size_t& pos) const {
    if (!sub) return false;
    size_t p = pos;
    if (sub->Match(data, size, p)) pos = p;
    return true;
}

// ---- Rules ----

TKQTokenRule::TKQTokenRule(TKQTokenScan& owner, std::string name, std::string pattern, int tag, bool skip)
    : owner_(owner), name_(LowerCase(name)), pattern_(std::move(pattern)), tag_(tag), skip_(skip) {}

// Reports the error and drops the chain; a rule without checks never matches, and because
// prepared_ stays set it is not rebuilt until SetSkip clears that flag.
bool TKQTokenRule::Fail(int code, std::vector<std::string> args) {
    owner_.ReportError(code, std::move(args));
    checks_.reset();
    return false;
}

// Parses the pattern left to right into "..." literals, [...] classes, {...} references and <...>
// case-insensitive text, each followed optionally by + * or ? that wraps the element just before
// it; blanks between elements are ignored. prepared_ is set before parsing, so a broken pattern is
// not parsed again on every Match.
void TKQTokenRule::Prepare() {
    checks_.reset();
    prepared_ = true;
    std::fill(std::begin(first_), std::end(first_), false);
    std::vector<std::unique_ptr<TKQTokenCheck>> chain;
    const std::string& p = pattern_;
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        std::unique_ptr<TKQTokenCheck> check;
        // The operator takes the last built check out of the chain as its sub, so operators nest:
        // "[a]+?" makes an optional around a repeat. With nothing before it, the sub stays null
        // and the wrapper never matches.
        if (c == '+' || c == '*' || c == '?') {
            std::unique_ptr<TKQTokenCheckWithSubCheck> wrap;
            if (c == '?')
                wrap = std::make_unique<TKQTokenCheckOptional>(owner_);
            else
                wrap = std::make_unique<TKQTokenCheckRepeat>(owner_, c == '+');
            if (!chain.empty()) {
                wrap->sub = std::move(chain.back());
                chain.pop_back();
            }
            wrap->Init(std::string(1, c));
            check = std::move(wrap);
            ++i;
        } else {
            char close;
            int unterminated, tooShort;
            switch (c) {
            case '"':
                close = '"', unterminated = 113, tooShort = 109;
                break;
            case '[':
                close = ']', unterminated = 111, tooShort = 106;
                break;
            case '{':
                close = '}', unterminated = 112, tooShort = 107;
                break;
            case '<':
                close = '>', unterminated = 110, tooShort = 108;
                break;
            default:
                // Any other character outside an element is error 114, with a 1-based column; an
                // 'x' at index 0 reports column 1.
                Fail(114, {std::string(1, c), std::to_string(i + 1)});
                return;
            }
            size_t j = i + 1;
            bool closed = false;
            for (; j < p.size(); ++j) {
                // A backslash skips the next character so that an escaped closer like \" or \]
                // does not end the element; the escape itself is decoded later by the check's own
                // Prepare.
                if (p[j] == '\\') {
                    ++j;
                    continue;
                }
                if (p[j] == close) {
                    closed = true;
                    break;
                }
            }
            if (!closed) {
                Fail(unterminated, {});
                return;
            }
            const std::string element = Trim(std::string_view(p).substr(i, j - i + 1));
            i = j + 1;
            // The element includes both delimiters, so a length under three means an empty body
            // such as "" or [].
            if (element.size() < 3) {
                Fail(tooShort, {});
                return;
            }
            const std::string inner = element.substr(1, element.size() - 2);
            switch (c) {
            case '"':
                check = std::make_unique<TKQTokenCheckLitteral>(owner_);
                break;
            case '[':
                check = std::make_unique<TKQTokenCheckCharClass>(owner_);
                break;
            case '{':
                check = std::make_unique<TKQTokenCheckReference>(owner_);
                break;
            default:
                check = std::make_unique<TKQTokenCheckCaseInsensitive>(owner_);
                break;
            }
            check->Init(inner);
        }
        // A failed check has already reported its error; the partly built chain is discarded and
        // the rule is left without checks.
        if (!check->Valid()) {
            checks_.reset();
            return;
        }
        chain.push_back(std::move(check));
    }
    // Linking from the back turns the vector into a singly linked list headed by checks_, in which
    // each check owns its next one.
    for (size_t k = chain.size(); k-- > 0;) {
        chain[k]->next = std::move(checks_);
        checks_ = std::move(chain[k]);
    }
    ComputeFirst();
}

// Which bytes can begin a match that consumes something: a conservative superset (every byte when a
// reference or an empty-capable start makes it hard to tell), so a quick test can pass rules over.
void TKQTokenRule::ComputeFirst() {
    std::fill(std::begin(first_), std::end(first_), false);
    const auto all = [&] { std::fill(std::begin(first_), std::end(first_), true); };
    for (const TKQTokenCheck* c = checks_.get(); c; c = c->next.get()) {
        const TKQTokenCheck* k = c;
        bool canBeEmpty = false;
        // For a wrapper the sub decides the byte set. '?' and '*' may match nothing, so the checks
        // after them can also supply the first byte, while '+' cannot.
        if (auto* w = dynamic_cast<const TKQTokenCheckWithSubCheck*>(c)) {
            k = w->sub.get();
            if (!k) return; // never matches
            auto* r = dynamic_cast<const TKQTokenCheckRepeat*>(c);
            canBeEmpty = !r || r->Text() == "*";
        }
        // For a negated class, the bytes marked are the non-members.
        if (auto* cls = dynamic_cast<const TKQTokenCheckCharClass*>(k)) {
            for (int b = 0; b < 256; ++b)
                if (cls->Contains(static_cast<unsigned char>(b)) != cls->Negate()) first_[b] = true;
        } else if (auto* lit = dynamic_cast<const TKQTokenCheckLitteral*>(k)) {
            if (lit->Text().empty())
                canBeEmpty = true;
            else
                first_[static_cast<unsigned char>(lit->Text()[0])] = true;
        } else if (auto* ci = dynamic_cast<const TKQTokenCheckCaseInsensitive*>(k)) {
            if (ci->Text().empty()) {
                canBeEmpty = true;
            } else {
                const unsigned char u = static_cast<unsigned char>(ci->Text()[0]);
                first_[u] = true;
                // The pattern is stored upper-cased, so the lower-case form of a letter is marked
                // too; "<if>" marks both 'I' and 'i'.
                if (u >= 'A' && u <= 'Z') first_[u + 32] = true;
            }
        } else {
            all();
            return;
        }
        if (!canBeEmpty) return;
    }
    all(); // the whole chain may match nothing: leave the decision to Match
}

// Prepares lazily on first use, then runs the checks in chain order on a shared pos. On failure
// pos may already have moved, so NextToken and the repeat and optional wrappers work on a copy.
bool TKQTokenRule::Match(const unsigned char* data, size_t size, size_t& pos) {
    if (!prepared_) Prepare();
    if (!checks_ || depth_ > 0) return false; // a rule reached again through its own references fails
    ++depth_;
    bool ok = true;
    for (const TKQTokenCheck* c = checks_.get(); c && ok; c = c->next.get())
        ok = c->Match(data, size, pos);
    --depth_;
    return ok;
}

// Changing the flag marks the rule unprepared and tells every registered grammar scan to
// invalidate.
void TKQTokenRule::SetSkip(bool skip) {
    if (skip == skip_) return;
    skip_ = skip;
    prepared_ = false;
    owner_.InvalidateDependents();
}

// ---- Scanner ----

TKQTokenScan::~TKQTokenScan() {
    // Each registered grammar scan is told that this scanner is going away.
    for (TKQGrammarScan* g : dependents_)
        g->DetachTokenScan();
}

// A report carries the code and arguments, with -1 and null in the other fields; without an
// onError handler it is dropped.
void TKQTokenScan::ReportError(int code, std::vector<std::string> args) const {
    if (onError) onError(TKQScanReport{code, -1, nullptr, std::move(args)});
}

// Dependents are invalidated before the rules they may point at are destroyed.
void TKQTokenScan::Clear() {
    InvalidateDependents();
    rules_.clear();
}

// Each line that is not empty and not a // comment has the form "[!tag!] name pattern [!skip!]".
// For "!3! ws [ \t]+ !skip!" this gives tag 3, name ws, pattern "[ \t]+" and skip set. Lines
// lacking a blank between name and pattern are ignored silently, and rules are not prepared here.
int TKQTokenScan::LoadRules(const std::vector<std::string>& lines) {
    Clear();
    for (const std::string& raw : lines) {
        std::string line = Trim(raw);
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        const int tag = TakeRuleTag(line);
        bool skip = false;
        // Any last word ending in '!' is removed from the line, but only "!skip!" (any case) sets
        // the flag.
        if (!line.empty() && line.back() == '!') {
            const size_t blank = line.find_last_of(" \t");
            const std::string word = blank == std::string::npos ? line : line.substr(blank + 1);
            skip = SameText(word, "!skip!");
            line = blank == std::string::npos ? std::string() : Trim(std::string_view(line).substr(0, blank));
        }
        const size_t blank = line.find_first_of(" \t");
        if (blank == std::string::npos) continue;
        const std::string name = line.substr(0, blank), pattern = Trim(std::string_view(line).substr(blank));
        if (name.empty() || pattern.empty()) continue;
        rules_.push_back(std::make_unique<TKQTokenRule>(*this, name, pattern, tag, skip));
    }
    return RuleCount();
}

// A missing resource returns 0 and leaves the current rules untouched, because Clear runs only
// inside LoadRules.
int TKQTokenScan::LoadRulesFromResource(const std::string& name) {
    const std::vector<std::string>* lines = ScriptResourceLines(name);
    if (!lines) return 0;
    return LoadRules(*lines);
}

void TKQTokenScan::PrepareAll() {
    for (auto& r : rules_)
        r->Prepare();
    // A rule that reaches itself through references is refused: it would recurse without end. All rules
    // are judged before any is emptied, so every rule of a cycle is reported.
    std::vector<TKQTokenRule*> cyclic;
    for (auto& r : rules_) {
        // A depth-first walk over the rules reachable from r by reference, where seen stops
        // revisits; a cycle counts only when the walk returns to r itself, so a rule that merely
        // uses a cyclic rule is not refused.
        std::vector<const TKQTokenRule*> todo{r.get()}, seen;
        bool cycle = false;
        while (!todo.empty() && !cycle) {
            const TKQTokenRule* at = todo.back();
            todo.pop_back();
            if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
            seen.push_back(at);
            std::vector<const TKQTokenCheck*> checks;
            // The subs of wrappers are collected too, so a pattern like {x}+ still counts as a
            // reference to x.
            for (const TKQTokenCheck* c = at->checks_.get(); c; c = c->next.get()) {
                checks.push_back(c);
                if (auto* w = dynamic_cast<const TKQTokenCheckWithSubCheck*>(c); w && w->sub)
                    checks.push_back(w->sub.get());
            }
            for (const TKQTokenCheck* c : checks) {
                if (!dynamic_cast<const TKQTokenCheckReference*>(c)) continue;
                TKQTokenRule* target = FindRule(c->Text());
                if (target == r.get())
                    cycle = true;
                else if (target)
                    todo.push_back(target);
            }
        }
        if (cycle) cyclic.push_back(r.get());
    }
    for (TKQTokenRule* r : cyclic)
        r->Fail(115, {r->Name()});
}

// The first rule with a given name wins, so a later duplicate can never be found by name.
int TKQTokenScan::IndexOfRule(const std::string& name) const {
    for (size_t i = 0; i < rules_.size(); ++i)
        if (rules_[i]->Name() == name) return static_cast<int>(i);
    return -1;
}

TKQTokenRule* TKQTokenScan::FindRule(const std::string& name) const {
    const int i = IndexOfRule(name);
    return i < 0 ? nullptr : rules_[static_cast<size_t>(i)].get();
}

// Longest match wins, and between equal lengths the earlier rule is kept because the comparison is
// strict. At end of data it returns true with a null rule and zero length, which signals end of
// input. With skipInvalid, bytes no rule matches are passed over one at a time; without it, it
// returns false with the stream back at begin.
bool TKQTokenScan::NextToken(TKQTextStream& stream, TKQTokenRule*& rule, int& length, int64_t& start,
                             int& index) {
    const auto* data = reinterpret_cast<const unsigned char*>(stream.Data());
    const size_t size = stream.Size();
    for (;;) {
        size_t pos = stream.Position();
        rule = nullptr;
        index = -1;
        length = 0;
        start = static_cast<int64_t>(pos);
        if (pos == size) return true;
        if (pos > size) return false;
        const size_t begin = pos;
        size_t at = pos;
        size_t bestEnd = at;
        int best = -1;
        for (;;) {
            const unsigned char c = data[at];
            for (size_t i = 0; i < rules_.size(); ++i) {
                TKQTokenRule& r = *rules_[i];
                // The first-byte filter is used only for prepared rules; an unprepared rule goes
                // on to Match, which prepares it.
                if (r.Prepared() && !r.CanStartWith(c)) continue;
                size_t p = at;
                // Requiring p > at means a zero-width match never becomes a token.
                if (r.Match(data, size, p) && p > at && p > bestEnd) {
                    bestEnd = p;
                    best = static_cast<int>(i);
                }
            }
            // The search stops at the last byte, so with skipInvalid and input "@@" that no rule
            // matches, the result is false and the stream returns to begin.
            if (best >= 0 || !skipInvalid || at + 1 >= size) break;
            ++at;
            bestEnd = at;
        }
        if (best < 0) {
            stream.Seek(begin);
            start = static_cast<int64_t>(begin);
            return false;
        }
        rule = rules_[static_cast<size_t>(best)].get();
        index = best;
        // The token starts after any skipped invalid bytes, so they are counted in neither start
        // nor length.
        start = static_cast<int64_t>(at);
        length = static_cast<int>(bestEnd - at);
        stream.Seek(bestEnd);
        if (!rule->Skip()) return true;
    }
}

// Registration does not check for duplicates, while UnregisterDependent removes every copy of the
// pointer.
void TKQTokenScan::RegisterDependent(TKQGrammarScan* g) {
    dependents_.push_back(g);
}

void TKQTokenScan::UnregisterDependent(TKQGrammarScan* g) {
    dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), g), dependents_.end());
}

void TKQTokenScan::InvalidateDependents() {
    for (TKQGrammarScan* g : dependents_)
        g->Invalidate();
}

} // namespace qv
