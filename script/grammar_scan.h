#pragma once
// The grammar scanner: reads a grammar rule text, builds LR parse tables for it (the canonical LR(0)
// collection with look-ahead sets computed from the grammar in the manner of SLR(1), with the
// approximations below) and parses the tokens of a token scanner bottom-up, calling each rule's handler
// when it reduces by that rule.
//
// Grammar symbols: -1 end of input; 0..16382 a rule (nonterminal) by the index of the first rule of its
// name; 16383 + i token rule i (terminal).

#include "script/token_scan.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

constexpr int kGrammarTerminalBase = 16383;

// One symbol of a reduced phrase: its bytes in the stream and its symbol (for a reduced nonterminal the
// index of the rule that produced it).
struct TKQPhraseSpan {
    int64_t start = 0;
    int64_t length = 0;
    int symbol = 0;
};

class TKQGrammarRule;
// Called on each reduction: the rule, one span per symbol of its definition, the stream, the continue flag
// (clear it to stop the parse with failure) and the fetch-next flag (set it to drop the look-ahead).
using TKQGrammarHandler = std::function<void(TKQGrammarRule& rule, const std::vector<TKQPhraseSpan>& spans,
                                             TKQTextStream& stream, bool& cont, bool& fetchNext)>;
using TKQHandlerLookup = std::function<TKQGrammarHandler(int tag)>;

class TKQGrammarRule {
public:
    TKQGrammarRule(std::string name, std::string definition, int tag, TKQGrammarHandler handler);
    const std::string& Name() const { return name_; }
    const std::string& Definition() const { return definition_; }
    int Tag() const { return tag_; }
    const std::vector<int>& Symbols() const { return symbols_; }
    bool Resolved() const { return resolved_; }
    TKQGrammarHandler handler;

private:
    friend class TKQGrammarScan;
    std::string name_, definition_;
    int tag_;
    bool resolved_ = false;
    std::vector<int> symbols_;
};

// The figures of a built table.
struct TKQGrammarStats {
    int columns = 0, nonterminals = 0, terminals = 0, items = 0, states = 0, accepts = 0, conflicts = 0;
};

class TKQGrammarScan {
public:
    enum TCellKind : uint16_t { ckError = 0, ckGoto = 1, ckShift = 2, ckReduce = 3, ckAccept = 4 };
    struct TCell {
        uint16_t kind = ckError;
        uint16_t value = 0;
    };

    explicit TKQGrammarScan(TKQTokenScan* tokens);
    ~TKQGrammarScan();
    TKQGrammarScan(const TKQGrammarScan&) = delete;
    TKQGrammarScan& operator=(const TKQGrammarScan&) = delete;

    int LoadRules(const std::vector<std::string>& lines, const TKQHandlerLookup& lookup = {},
                  const TKQGrammarHandler& defaultHandler = {});
    int LoadRulesFromResource(const std::string& name, const TKQHandlerLookup& lookup = {},
                              const TKQGrammarHandler& defaultHandler = {});

    bool Prepare();
    bool Prepared() const { return prepared_; }
    void Invalidate() { prepared_ = false; }
    // The token scanner is going away.
    void DetachTokenScan() {
        tokens_ = nullptr;
        prepared_ = false;
    }

    // Parses from `start`; `length` -1 means to the end, otherwise tokens ending beyond start + length
    // count as the end of input.
    bool Parse(TKQTextStream& stream, int64_t start = 0, int64_t length = -1);
    // Joins the lines with CR LF and parses them.
    bool ParseLines(const std::vector<std::string>& lines);

    int RuleCount() const { return static_cast<int>(rules_.size()); }
    TKQGrammarRule& Rule(int index) const { return *rules_[static_cast<size_t>(index)]; }
    int IndexOfRule(const std::string& name) const;
    // The tag of a rule (0..16382) or of a token rule (16383 + i); -1 otherwise.
    int TagOfSymbol(int symbol) const;
    TKQTokenScan* TokenScan() const { return tokens_; }

    TKQScanHandler onError;
    TKQScanHandler onWarning;
    std::function<void()> onAccept;

    // The table, for tests and dumps.
    const TKQGrammarStats& Stats() const { return stats_; }
    const std::vector<int>& Columns() const { return columns_; }
    const TCell& Cell(int state, int column) const {
        return table_[static_cast<size_t>(state) * columns_.size() + static_cast<size_t>(column)];
    }
    // The kernel items of a state as (rule, dot) pairs.
    std::vector<std::pair<int, int>> StateKernel(int state) const;
    // The distinct conflicts of the last build: (state, rule, kind 201 or 202).
    struct TConflict {
        int state, rule, code, value;
    };
    const std::vector<TConflict>& Conflicts() const { return conflicts_; }

private:
    struct TState {
        std::vector<int> kernel, items;
    };
    void Error(int code, std::vector<std::string> args, int64_t position = -1,
               const TKQTextStream* stream = nullptr);
    void Warn(int code, std::vector<std::string> args);
    bool Resolve(TKQGrammarRule& rule);
    bool FindIndirectLeftRecursion();
    void BuildTables();
    int ColumnOf(int symbol) const;
    int ItemOf(int rule, int dot) const { return itemStart_[static_cast<size_t>(rule)] + dot; }
    int CreateState(const std::vector<int>& kernel, bool& created);
    void Closure(TState& state, int item);
    void ProcessState(int s);
    void EnterLookAhead(int c, int a, int row);
    void EnterFirst(int x, int a, int row);
    void CollectFirst(int x, std::vector<int>& out);
    void EnterAction(int a, int symbol, int row, bool accept);
    TCell& MutableCell(int state, int column) {
        return table_[static_cast<size_t>(state) * columns_.size() + static_cast<size_t>(column)];
    }
    bool IsTerminal(int symbol) const { return symbol >= kGrammarTerminalBase; }

    TKQTokenScan* tokens_;
    std::vector<std::unique_ptr<TKQGrammarRule>> rules_;
    bool prepared_ = false;
    std::vector<int> columns_, firstOfName_, itemStart_, itemRule_, itemDot_;
    std::vector<int> colOfRule_, colOfToken_;
    std::vector<TState> states_;
    std::vector<TCell> table_;
    std::vector<uint8_t> visited_, firstDone_;
    std::vector<std::vector<int>> firstSets_;
    std::vector<TConflict> conflicts_;
    TKQGrammarStats stats_;
    std::vector<TKQPhraseSpan> spans_; // reused by Parse
};

} // namespace qv
