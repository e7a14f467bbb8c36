#pragma once
// The rule-driven token scanner (lexer). A rule text names each token kind and gives its pattern in a
// small notation: "lit" literal bytes, [class] one byte of a class, <word> a word in any case, {rule} another
// rule, and a postfix +, * or ? on the element before it. Matching is greedy and never backtracks; the
// next token is the rule whose match ends furthest, the earlier rule on a tie. Skip rules (blanks,
// comments) are consumed silently.

#include "foundation/text_stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TKQTokenScan;
class TKQGrammarScan;

// An error or warning of either scanner: its code, the byte position and stream it concerns (none for
// rule-compiling errors) and the arguments of its text.
struct TKQScanReport {
    int code = 0;
    int64_t position = -1;
    const TKQTextStream* stream = nullptr;
    std::vector<std::string> args;
};
using TKQScanHandler = std::function<void(const TKQScanReport&)>;

// "TokenScan: " (codes below 200) or "GrammarScan: " and the code's text with %1... filled.
std::string FormatScanError(int code, const std::vector<std::string>& args);
// The grammar scanner's warnings 201, 202 and 999, with the "GrammarScan: " prefix.
std::string FormatScanWarning(int code, const std::vector<std::string>& args);

// One element of a compiled pattern; checks form a singly linked chain.
class TKQTokenCheck {
public:
    TKQTokenCheck(TKQTokenScan& owner) : owner_(owner) {}
    virtual ~TKQTokenCheck() = default;
    // Compiles the element text; the base keeps it unchanged.
    virtual bool Prepare(const std::string& text);
    // Tries to match at `pos` in the `size` bytes at `data`; on success `pos` is past the matched bytes.
    virtual bool Match(const unsigned char* data, size_t size, size_t& pos) const;
    // Runs Prepare (virtual calls do not dispatch from constructors, so creation is two steps).
    void Init(const std::string& text);

    bool Valid() const { return valid_; }
    const std::string& Text() const { return text_; }
    std::unique_ptr<TKQTokenCheck> next;

protected:
    TKQTokenScan& owner_;
    bool valid_ = false;
    std::string text_;
};

class TKQTokenCheckWithNOT : public TKQTokenCheck {
public:
    using TKQTokenCheck::TKQTokenCheck;
    bool Negate() const { return negate_; }

protected:
    bool negate_ = false;
};

class TKQTokenCheckCharClass : public TKQTokenCheckWithNOT {
public:
    using TKQTokenCheckWithNOT::TKQTokenCheckWithNOT;
    bool Prepare(const std::string& text) override;
    bool Match(const unsigned char* data, size_t size, size_t& pos) const override;
    bool Contains(unsigned char c) const { return member_[c]; }

private:
    bool member_[256] = {};
};

class TKQTokenCheckLitteral : public TKQTokenCheck {
public:
    using TKQTokenCheck::TKQTokenCheck;
    bool Prepare(const std::string& text) override;
    bool Match(const unsigned char* data, size_t size, size_t& pos) const override;
};

class TKQTokenCheckCaseInsensitive : public TKQTokenCheck {
public:
    using TKQTokenCheck::TKQTokenCheck;
    bool Prepare(const std::string& text) override;
    bool Match(const unsigned char* data, size_t size, size_t& pos) const override;
};

class TKQTokenRule;
class TKQTokenCheckReference : public TKQTokenCheck {
public:
    using TKQTokenCheck::TKQTokenCheck;
    bool Prepare(const std::string& text) override;
    bool Match(const unsigned char* data, size_t size, size_t& pos) const override;

private:
    TKQTokenRule* rule_ = nullptr;
};

class TKQTokenCheckWithSubCheck : public TKQTokenCheck {
public:
    using TKQTokenCheck::TKQTokenCheck;
    std::unique_ptr<TKQTokenCheck> sub;
};

class TKQTokenCheckRepeat : public TKQTokenCheckWithSubCheck {
public:
    TKQTokenCheckRepeat(TKQTokenScan& owner, bool atLeastOne)
        : TKQTokenCheckWithSubCheck(owner), atLeastOne_(atLeastOne) {}
    bool Match(const unsigned char* data, size_t size, size_t& pos) const override;

private:
    bool atLeastOne_;
};

class TKQTokenCheckOptional : public TKQTokenCheckWithSubCheck {
public:
    using TKQTokenCheckWithSubCheck::TKQTokenCheckWithSubCheck;
    bool Match(const unsigned char* data, size_t size, size_t& pos) const override;
};

class TKQTokenRule {
public:
    TKQTokenRule(TKQTokenScan& owner, std::string name, std::string pattern, int tag, bool skip);
    const std::string& Name() const { return name_; }
    const std::string& Pattern() const { return pattern_; }
    int Tag() const { return tag_; }
    bool Skip() const { return skip_; }
    bool Prepared() const { return prepared_; }
    // Compiles the pattern; the rule counts as prepared even when that failed (it then matches nothing).
    void Prepare();
    bool Match(const unsigned char* data, size_t size, size_t& pos);
    void SetSkip(bool skip);
    // The first byte of any match is one of these (after Prepare); used to skip rules quickly.
    bool CanStartWith(unsigned char c) const { return first_[c]; }

private:
    bool Fail(int code, std::vector<std::string> args);
    void ComputeFirst();
    TKQTokenScan& owner_;
    std::string name_, pattern_;
    int tag_;
    bool skip_, prepared_ = false;
    std::unique_ptr<TKQTokenCheck> checks_;
    bool first_[256] = {};
    int depth_ = 0; // guards rules that refer back to themselves
    friend class TKQTokenCheckReference;
    friend class TKQTokenScan;
};

class TKQTokenScan {
public:
    TKQTokenScan() = default;
    ~TKQTokenScan();
    TKQTokenScan(const TKQTokenScan&) = delete;
    TKQTokenScan& operator=(const TKQTokenScan&) = delete;

    // Replaces the rules with those of the lines; returns how many were created.
    int LoadRules(const std::vector<std::string>& lines);
    // The named rule text of the program's resources; 0 when there is none.
    int LoadRulesFromResource(const std::string& name);
    void PrepareAll();
    void Clear();

    int RuleCount() const { return static_cast<int>(rules_.size()); }
    TKQTokenRule& Rule(int index) const { return *rules_[static_cast<size_t>(index)]; }
    int IndexOfRule(const std::string& name) const;
    TKQTokenRule* FindRule(const std::string& name) const;

    // The next token from the stream's position. End of input: true with rule none and index -1.
    // On failure the stream stands on the offending byte (start = that position, length 0).
    bool NextToken(TKQTextStream& stream, TKQTokenRule*& rule, int& length, int64_t& start, int& index);

    bool skipInvalid = false;
    TKQScanHandler onError;
    void ReportError(int code, std::vector<std::string> args) const;

    void RegisterDependent(TKQGrammarScan* g);
    void UnregisterDependent(TKQGrammarScan* g);
    void InvalidateDependents();

private:
    std::vector<std::unique_ptr<TKQTokenRule>> rules_;
    std::vector<TKQGrammarScan*> dependents_;
};

// Splits a rule line's leading "!NNN!" tag off `line` (trimmed); -1 without one, 0 when not a number.
int TakeRuleTag(std::string& line);

} // namespace qv
