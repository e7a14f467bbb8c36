/*
 * Builds an LR parse table from grammar rules written as text over the terminals of a token
 * scanner, and runs a shift-reduce parse with it. LoadRules turns lines into rules. Prepare
 * resolves each definition into symbol numbers: a name is the index of its first rule, and a
 * terminal is kGrammarTerminalBase plus its token rule index. It then refuses indirect left
 * recursion and builds columns, dotted items, states and actions, with reductions taking their
 * look-aheads from where the rule's name is used. Parse prepares on first use, drives the table
 * and calls a rule's handler at each reduction; problems go out through onError and onWarning as
 * numeric codes.
 */
#include "script/grammar_scan.h"

#include "script/script_resources.h"

#include "foundation/text_utils.h"

#include <algorithm>
#include <exception>

namespace qv {

// Names are upper-cased here, so IndexOfRule, which compares exactly, matches only upper-case
// words. The definition text is kept as written until Resolve.
TKQGrammarRule::TKQGrammarRule(std::string name, std::string definition, int tag, TKQGrammarHandler h)
    : handler(std::move(h)), name_(UpperCase(name)), definition_(std::move(definition)), tag_(tag) {}

// Registers with the token scanner as a dependent and unregisters in the destructor. A null
// scanner is accepted here, but Prepare refuses it with error 203.
TKQGrammarScan::TKQGrammarScan(TKQTokenScan* tokens) : tokens_(tokens) {
    if (tokens_) tokens_->RegisterDependent(this);
}

TKQGrammarScan::~TKQGrammarScan() {
    if (tokens_) tokens_->UnregisterDependent(this);
}

// Reports go out only through the callbacks; with none set they are dropped.
void TKQGrammarScan::Error(int code, std::vector<std::string> args, int64_t position,
                           const TKQTextStream* stream) {
    if (onError) onError(TKQScanReport{code, position, stream, std::move(args)});
}

// Warnings carry position -1 and no stream.
void TKQGrammarScan::Warn(int code, std::vector<std::string> args) {
    if (onWarning) onWarning(TKQScanReport{code, -1, nullptr, std::move(args)});
}

// Each non-blank line that is not a // comment gives one rule: an optional tag taken by
// TakeRuleTag, the name up to the first blank or tab, and the rest as definition. A name of |
// repeats the previous rule's name, so "EXPR EXPR plus num" followed by "| num" gives two EXPR
// rules. Lines without a blank are skipped. Loading replaces all rules and marks the tables
// unprepared.
int TKQGrammarScan::LoadRules(const std::vector<std::string>& lines, const TKQHandlerLookup& lookup,
                              const TKQGrammarHandler& defaultHandler) {
    rules_.clear();
    prepared_ = false;
    std::string previous;
    for (const std::string& raw : lines) {
        std::string line = Trim(raw);
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        const int tag = TakeRuleTag(line);
        const size_t blank = line.find_first_of(" \t");
        if (blank == std::string::npos) continue;
        std::string name = line.substr(0, blank);
        const std::string definition = Trim(std::string_view(line).substr(blank));
        if (name == "|") name = previous;
        if (name.empty() || definition.empty()) continue;
        previous = name;
        // The tag picks a handler through lookup. With no lookup, or no handler for that tag, the
        // default handler is used.
        TKQGrammarHandler handler = lookup ? lookup(tag) : TKQGrammarHandler();
        if (!handler) handler = defaultHandler;
        rules_.push_back(std::make_unique<TKQGrammarRule>(name, definition, tag, std::move(handler)));
    }
    return RuleCount();
}

int TKQGrammarScan::LoadRulesFromResource(const std::string& name, const TKQHandlerLookup& lookup,
                                          const TKQGrammarHandler& defaultHandler) {
    const std::vector<std::string>* lines = ScriptResourceLines(name);
    if (!lines) return 0;
    return LoadRules(*lines, lookup, defaultHandler);
}

// The first rule with a name is also that name's symbol number everywhere else; -1 when no rule
// has the name.
int TKQGrammarScan::IndexOfRule(const std::string& name) const {
    for (size_t i = 0; i < rules_.size(); ++i)
        if (rules_[i]->Name() == name) return static_cast<int>(i);
    return -1;
}

// Symbols below kGrammarTerminalBase are rule indexes, and those at or above it are token rule
// indexes shifted by it. Any symbol out of range gives -1.
int TKQGrammarScan::TagOfSymbol(int symbol) const {
    if (symbol >= 0 && symbol < kGrammarTerminalBase && symbol < RuleCount()) return Rule(symbol).Tag();
    if (symbol >= kGrammarTerminalBase && tokens_ && symbol - kGrammarTerminalBase < tokens_->RuleCount())
        return tokens_->Rule(symbol - kGrammarTerminalBase).Tag();
    return -1;
}

// A word whose first byte is above 96 is looked up among the token rules, and any other word among
// the rule names. An empty definition gives error 201 and an unknown word 202, leaving the rule
// unresolved. A resolved rule always has at least one symbol.
bool TKQGrammarScan::Resolve(TKQGrammarRule& rule) {
    const std::string def = Trim(rule.definition_);
    if (def.empty()) {
        Error(201, {rule.Name()});
        return false;
    }
    std::vector<std::string> words;
    SplitText(def, " ", words);
    std::vector<int> symbols;
    for (const std::string& w : words) {
        if (w.empty()) continue;
        int symbol;
        if (static_cast<unsigned char>(w[0]) > 96) {
            const int i = tokens_->IndexOfRule(w);
            symbol = i < 0 ? -1 : kGrammarTerminalBase + i;
        } else {
            symbol = IndexOfRule(w);
        }
        if (symbol < 0) {
            Error(202, {w, rule.Name()});
            return false;
        }
        symbols.push_back(symbol);
    }
    rule.symbols_ = std::move(symbols);
    rule.resolved_ = true;
    return true;
}

// A rule whose first symbol leads back to its own name through other rules would make the first sets
// recurse without end; such grammars are refused. Direct left recursion is the normal case and fine.
bool TKQGrammarScan::FindIndirectLeftRecursion() {
    const int n = RuleCount();
    for (int x = 0; x < n; ++x) {
        // Only names are tested, each through its first rule. The walk follows the leading
        // nonterminal of every rule of a name, skipping direct self-reference, and seen stops a
        // name from being followed twice.
        if (firstOfName_[static_cast<size_t>(x)] != x) continue;
        std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
        std::vector<int> todo;
        const auto follow = [&](int name) {
            for (int r = 0; r < n; ++r) {
                if (firstOfName_[static_cast<size_t>(r)] != name) continue;
                const int s = Rule(r).symbols_[0];
                if (IsTerminal(s) || s == name) continue;
                todo.push_back(s);
            }
        };
        follow(x);
        while (!todo.empty()) {
            const int s = todo.back();
            todo.pop_back();
            if (s == x) {
                Error(210, {Rule(x).Name()});
                return true;
            }
            if (seen[static_cast<size_t>(s)]) continue;
            seen[static_cast<size_t>(s)] = 1;
            follow(s);
        }
    }
    return false;
}

// Every call rebuilds from the rules, and prepared_ stays false until all checks pass. Rules must
// be resolved before the recursion check reads their first symbols, and that check must come
// before BuildTables, whose first sets would otherwise recurse without end. Exactly one accept
// cell must result: none gives 204 and several give 205.
bool TKQGrammarScan::Prepare() {
    prepared_ = false;
    if (!tokens_) {
        Error(203, {});
        return false;
    }
    if (rules_.empty()) {
        Error(204, {});
        return false;
    }
    for (auto& r : rules_)
        if (!r->resolved_ && !Resolve(*r)) return false;
    firstOfName_.assign(rules_.size(), 0);
    for (size_t i = 0; i < rules_.size(); ++i)
        firstOfName_[i] = IndexOfRule(rules_[i]->Name());
    if (FindIndirectLeftRecursion()) return false;
    BuildTables();
    if (stats_.accepts == 0) {
        Error(204, {});
        return false;
    }
    if (stats_.accepts > 1) {
        Error(205, {});
        return false;
    }
    prepared_ = true;
    return true;
}

// Column 0 is the end of input (symbol -1); a symbol that never got a column gives -1.
int TKQGrammarScan::ColumnOf(int symbol) const {
    if (symbol == -1) return 0;
    if (IsTerminal(symbol)) {
        const size_t i = static_cast<size_t>(symbol - kGrammarTerminalBase);
        return i < colOfToken_.size() ? colOfToken_[i] : -1;
    }
    return static_cast<size_t>(symbol) < colOfRule_.size() ? colOfRule_[static_cast<size_t>(symbol)] : -1;
}

// Columns, items, states and actions are built in that order, each step using the previous one:
// CreateState sizes rows by the column count, and the reductions read the state kernels.
void TKQGrammarScan::BuildTables() {
    const size_t n = rules_.size();
    stats_ = {};
    conflicts_.clear();
    // Columns: the end of input, then per rule its own name (first rule of a name) and its symbols.
    columns_.assign(1, -1);
    colOfRule_.assign(n, -1);
    colOfToken_.assign(static_cast<size_t>(tokens_->RuleCount()), -1);
    const auto addColumn = [&](int symbol) {
        if (ColumnOf(symbol) >= 0) return;
        const int col = static_cast<int>(columns_.size());
        columns_.push_back(symbol);
        if (IsTerminal(symbol)) {
            colOfToken_[static_cast<size_t>(symbol - kGrammarTerminalBase)] = col;
            ++stats_.terminals;
        } else {
            colOfRule_[static_cast<size_t>(symbol)] = col;
            ++stats_.nonterminals;
        }
    };
    for (size_t r = 0; r < n; ++r) {
        // A name gets its column at its first rule, followed by every symbol used in the
        // definition, each symbol once. With rules GOAL EXPR and EXPR num the columns are end,
        // GOAL, EXPR, num.
        if (firstOfName_[r] == static_cast<int>(r)) addColumn(static_cast<int>(r));
        for (int s : rules_[r]->symbols_)
            addColumn(s);
    }
    stats_.columns = static_cast<int>(columns_.size());
    // Items: every rule with every dot position.
    itemStart_.assign(n, 0);
    itemRule_.clear();
    itemDot_.clear();
    // Items of one rule are numbered consecutively, so item + 1 is the same rule with the dot one
    // symbol further on; ProcessState relies on this.
    for (size_t r = 0; r < n; ++r) {
        itemStart_[r] = static_cast<int>(itemRule_.size());
        for (size_t d = 0; d <= rules_[r]->symbols_.size(); ++d) {
            itemRule_.push_back(static_cast<int>(r));
            itemDot_.push_back(static_cast<int>(d));
        }
    }
    stats_.items = static_cast<int>(itemRule_.size());
    // States, depth first from the kernel {(0, 0)}.
    states_.clear();
    table_.clear();
    bool created = false;
    // Rule 0 is the start rule. State 0 comes from its item with the dot at the start, and
    // ProcessState builds every reachable state from there.
    CreateState({ItemOf(0, 0)}, created);
    ProcessState(0);
    stats_.states = static_cast<int>(states_.size());
    // Reductions.
    visited_.assign(n, 0);
    firstSets_.assign(n, {});
    firstDone_.assign(n, 0);
    for (size_t j = 0; j < states_.size(); ++j) {
        int r = -1;
        // Closure items always have the dot at 0 and every resolved rule has a symbol, so only
        // kernel items can be complete. r holds the lowest-numbered complete rule met so far, and
        // visited_ is cleared before each look-ahead entry.
        for (int item : states_[j].kernel) {
            const int rule = itemRule_[static_cast<size_t>(item)];
            if (itemDot_[static_cast<size_t>(item)] == static_cast<int>(Rule(rule).symbols_.size()) &&
                (r < 0 || rule < r))
                r = rule;
            if (r >= 0) {
                std::fill(visited_.begin(), visited_.end(), 0);
                EnterLookAhead(r, r, static_cast<int>(j));
            }
        }
    }
}

// States are matched by kernel as a set (same size, every item present), so item order does not
// matter. A new state appends a row of columns_.size() cells to table_ and then gets its closure.
int TKQGrammarScan::CreateState(const std::vector<int>& kernel, bool& created) {
    for (size_t s = 0; s < states_.size(); ++s) {
        const auto& k = states_[s].kernel;
        if (k.size() != kernel.size()) continue;
        bool same = true;
        for (int item : kernel)
            if (std::find(k.begin(), k.end(), item) == k.end()) {
                same = false;
                break;
            }
        if (same) {
            created = false;
            return static_cast<int>(s);
        }
    }
    created = true;
    states_.push_back(TState{kernel, {}});
    table_.resize(table_.size() + columns_.size());
    const size_t s = states_.size() - 1;
    for (int item : kernel)
        Closure(states_[s], item);
    return static_cast<int>(s);
}

// Adds the item and, when the dot stands before a nonterminal, the dot-0 item of every rule of
// that name. The presence check at the top stops the recursion through rules that lead back to
// themselves.
void TKQGrammarScan::Closure(TState& state, int item) {
    if (std::find(state.items.begin(), state.items.end(), item) != state.items.end()) return;
    state.items.push_back(item);
    const auto& symbols = Rule(itemRule_[static_cast<size_t>(item)]).symbols_;
    const size_t dot = static_cast<size_t>(itemDot_[static_cast<size_t>(item)]);
    if (dot >= symbols.size() || IsTerminal(symbols[dot])) return;
    const int x = symbols[dot];
    for (size_t r = 0; r < rules_.size(); ++r) {
        if (firstOfName_[r] != x) continue;
        const int other = ItemOf(static_cast<int>(r), 0);
        if (other != item) Closure(state, other);
    }
}

// Collects the distinct symbols after a dot, then for each one builds the kernel of items advanced
// over it and fills the cell: shift for a terminal, goto for a nonterminal, with the target state
// as uint16_t. New states are processed only after every cell of this one, depth first.
void TKQGrammarScan::ProcessState(int s) {
    std::vector<int> symbols;
    {
        const TState& st = states_[static_cast<size_t>(s)];
        for (int item : st.items) {
            const auto& def = Rule(itemRule_[static_cast<size_t>(item)]).symbols_;
            const size_t dot = static_cast<size_t>(itemDot_[static_cast<size_t>(item)]);
            if (dot >= def.size()) continue;
            if (std::find(symbols.begin(), symbols.end(), def[dot]) == symbols.end())
                symbols.push_back(def[dot]);
        }
    }
    std::vector<int> createdStates;
    for (int symbol : symbols) {
        std::vector<int> kernel;
        for (int item : states_[static_cast<size_t>(s)].items) {
            const auto& def = Rule(itemRule_[static_cast<size_t>(item)]).symbols_;
            const size_t dot = static_cast<size_t>(itemDot_[static_cast<size_t>(item)]);
            if (dot < def.size() && def[dot] == symbol) kernel.push_back(item + 1);
        }
        bool created = false;
        const int target = CreateState(kernel, created);
        if (created) createdStates.push_back(target);
        TCell& cell = MutableCell(s, ColumnOf(symbol));
        cell.kind = IsTerminal(symbol) ? ckShift : ckGoto;
        cell.value = static_cast<uint16_t>(target);
    }
    for (int t : createdStates)
        ProcessState(t);
}

// Enters reductions by rule a in row for the look-aheads of c's name d. Wherever d is used, the
// look-ahead is the terminal after it, the first set of the nonterminal after it, or end of input
// when d ends the rule. With GOAL EXPR, EXPR EXPR plus num and EXPR num, reducing EXPR num gets
// end of input and plus. A name used nowhere is the start, so its end-of-input cell becomes accept
// if still empty. Rules whose first use of d is their last symbol pass on their own follow, each
// once through visited_.
void TKQGrammarScan::EnterLookAhead(int c, int a, int row) {
    const int d = firstOfName_[static_cast<size_t>(c)];
    bool found = false;
    for (const auto& p : rules_) {
        const auto& def = p->symbols_;
        for (size_t k = 0; k < def.size(); ++k) {
            if (def[k] != d) continue;
            found = true;
            if (k + 1 == def.size())
                EnterAction(a, -1, row, false);
            else if (IsTerminal(def[k + 1]))
                EnterAction(a, def[k + 1], row, false);
            else
                EnterFirst(def[k + 1], a, row);
        }
    }
    if (!found) {
        EnterAction(a, -1, row, true);
        return;
    }
    for (size_t k = 0; k < rules_.size(); ++k) {
        const auto& def = rules_[k]->symbols_;
        const auto first = std::find(def.begin(), def.end(), d);
        if (first == def.end() || first + 1 != def.end() || visited_[k]) continue;
        visited_[k] = 1;
        EnterLookAhead(static_cast<int>(k), a, row);
    }
}

void TKQGrammarScan::EnterFirst(int x, int a, int row) {
    // Every entry of a first set is a reduction by the same rule a, so the set can be worked out once per
    // build and entered in any order with the same cells and conflicts.
    std::vector<int>& set = firstSets_[static_cast<size_t>(x)];
    if (!firstDone_[static_cast<size_t>(x)]) {
        CollectFirst(x, set);
        firstDone_[static_cast<size_t>(x)] = 1;
    }
    for (int t : set)
        EnterAction(a, t, row, false);
}

// Gathers the leading terminals of every rule of x without duplicates. A rule starting with x
// itself is skipped with warning 999, and other leading nonterminals are followed; that ends
// because Prepare refused indirect left recursion.
void TKQGrammarScan::CollectFirst(int x, std::vector<int>& out) {
    for (size_t r = 0; r < rules_.size(); ++r) {
        if (firstOfName_[r] != x) continue;
        const int s = rules_[r]->symbols_[0];
        if (IsTerminal(s)) {
            if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
        } else if (s == x) {
            Warn(999, {"Stack overflow prevented", rules_[r]->Name(), rules_[r]->Definition()});
        } else {
            CollectFirst(s, out);
        }
    }
}

// An empty cell (ckError) takes the reduction or accept, and only a new accept is counted.
// Entering the same rule again is ignored. Otherwise the cell keeps what it holds, so a shift
// beats a reduction and an earlier reduction beats a later one. A conflict is then recorded: 201
// over a shift, whose value is a state, or 202 over another reduction. The same value, rule and
// code in any row warns only once.
void TKQGrammarScan::EnterAction(int a, int symbol, int row, bool accept) {
    const int col = ColumnOf(symbol);
    if (col < 0) return;
    TCell& cell = MutableCell(row, col);
    if (cell.kind == ckError) {
        cell.kind = accept ? ckAccept : ckReduce;
        cell.value = static_cast<uint16_t>(a);
        if (accept) ++stats_.accepts;
        return;
    }
    if ((cell.kind == ckReduce || cell.kind == ckAccept) && cell.value == a) return;
    const int code = cell.kind == ckShift ? 201 : 202;
    for (const TConflict& c : conflicts_)
        if (c.value == cell.value && c.rule == a && c.code == code) return;
    conflicts_.push_back(TConflict{row, a, code, cell.value});
    ++stats_.conflicts;
    const TKQGrammarRule& ra = Rule(a);
    if (code == 201)
        Warn(201, {std::to_string(cell.value), ra.Name(), ra.Definition()});
    else
        Warn(202, {Rule(cell.value).Name(), ra.Name() + ", definition " + ra.Definition()});
}

std::vector<std::pair<int, int>> TKQGrammarScan::StateKernel(int state) const {
    std::vector<std::pair<int, int>> out;
    for (int item : states_[static_cast<size_t>(state)].kernel)
        out.emplace_back(itemRule_[static_cast<size_t>(item)], itemDot_[static_cast<size_t>(item)]);
    return out;
}

// Each line, the last included, is followed by CR LF, and the whole text is parsed from position
// 0.
bool TKQGrammarScan::ParseLines(const std::vector<std::string>& lines) {
    TKQTextStream stream;
    for (const std::string& l : lines) {
        stream.WriteText(l);
        stream.WriteText("\r\n");
    }
    stream.Seek(0);
    return Parse(stream, 0, -1);
}

// Prepares on demand and reports 206 as well when that fails. Text past start + length is not
// read: a token reaching beyond it counts as end of input with length 0.
bool TKQGrammarScan::Parse(TKQTextStream& stream, int64_t start, int64_t length) {
    if (!prepared_ && !Prepare()) {
        Error(206, {});
        return false;
    }
    const int64_t limit = length < 0 ? INT64_MAX : start + length;
    stream.Seek(static_cast<size_t>(start));
    struct TEntry {
        int state;
        int64_t start, length, end;
        int symbol;
    };
    std::vector<TEntry> stack;
    stack.reserve(64);
    // The bottom entry holds state 0 and symbol -1. Every entry records its symbol and the span of
    // text it covers.
    stack.push_back(TEntry{0, start, 0, start, -1});
    bool fetch = true, cont = true;
    TKQTokenRule* rule = nullptr;
    int tokLen = 0, tokIndex = -1, la = -1;
    int64_t tokStart = 0;
    const size_t width = columns_.size();
    for (;;) {
        if (fetch) {
            if (!tokens_->NextToken(stream, rule, tokLen, tokStart, tokIndex)) {
                Error(207, {}, static_cast<int64_t>(stream.Position()), &stream);
                return false;
            }
            // la is the lookahead symbol. It is -1 for end of input: when NextToken gives no rule
            // or the token crosses the limit.
            la = (!rule || tokStart + tokLen > limit) ? -1 : kGrammarTerminalBase + tokIndex;
            if (la == -1) tokLen = 0;
            fetch = false;
        }
        const int col = ColumnOf(la);
        // A token whose terminal appears in no definition has no column and is reported with its
        // token rule name.
        if (col < 0) {
            Error(209, {rule ? rule->Name() : std::string()}, static_cast<int64_t>(stream.Position()),
                  &stream);
            return false;
        }
        const TCell cell = table_[static_cast<size_t>(stack.back().state) * width + static_cast<size_t>(col)];
        switch (cell.kind) {
        case ckError: {
            const std::string text =
                stream.CopyText(static_cast<size_t>(tokStart), static_cast<size_t>(tokLen));
            // An error cell at end of input gives 208 without a position; any other gives 209 with
            // the token text and its position.
            if (text.empty())
                Error(208, {});
            else
                Error(209, {text}, tokStart, &stream);
            return false;
        }
        case ckGoto:
            return false;
        case ckShift:
            stack.push_back(TEntry{cell.value, tokStart, tokLen, tokStart + tokLen, la});
            fetch = true;
            break;
        // Pops one entry per symbol of the rule, and the span runs from the first popped entry's
        // start to the last one's end. spans_ is filled before the pop, since the entries are gone
        // after it, and only for rules with a handler.
        case ckReduce: {
            TKQGrammarRule& r = Rule(cell.value);
            const size_t k = r.symbols_.size();
            const size_t base = stack.size() - k;
            const int64_t spanStart = stack[base].start, spanEnd = stack.back().end;
            if (r.handler) {
                spans_.resize(k);
                for (size_t i = 0; i < k; ++i)
                    spans_[i] =
                        TKQPhraseSpan{stack[base + i].start, stack[base + i].length, stack[base + i].symbol};
            }
            stack.resize(base);
            // The goto comes from the state now on top, in the column of the rule's name. It is
            // pushed even when the handler stops the parse.
            const TCell go =
                table_[static_cast<size_t>(stack.back().state) * width +
                       static_cast<size_t>(colOfRule_[static_cast<size_t>(firstOfName_[cell.value])])];
            if (r.handler) {
                try {
                    // The handler may clear cont to stop the parse, which then returns false, or
                    // set fetch so the next pass reads a new token. An exception from the handler
                    // counts as stopping.
                    r.handler(r, spans_, stream, cont, fetch);
                } catch (const std::exception&) {
                    cont = false;
                }
            }
            stack.push_back(TEntry{go.value, spanStart, spanEnd - spanStart, spanEnd, cell.value});
            if (!cont) return false;
            break;
        }
        // Accept returns true through onAccept without reducing, so the accepting rule's handler
        // does not run.
        case ckAccept:
            if (onAccept) onAccept();
            return true;
        default:
            return false;
        }
    }
}

} // namespace qv
