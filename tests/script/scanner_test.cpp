// The token scanner over the script rules, and the grammar tables built from the script grammar.

#include "script/grammar_scan.h"
#include "script/script_engine.h"
#include "script/script_resources.h"
#include "script/token_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qv;

// The token rule names of a text, "!" for a failure (with the position after it).
std::string Tokens(TKQTokenScan& scan, const std::string& text) {
    // The text is written first and the stream rewound to 0 so scanning starts at the first byte.
    TKQTextStream stream;
    stream.WriteText(text);
    stream.Seek(0);
    std::string out;
    // At most 100 tokens are read, so a scanner that never reports the end yields "..." instead of
    // looping forever.
    for (int guard = 0; guard < 100; ++guard) {
        TKQTokenRule* rule = nullptr;
        int length = 0, index = 0;
        int64_t start = 0;
        if (!scan.NextToken(stream, rule, length, start, index)) return out + "!@" + std::to_string(start);
        // A success with no rule is the end of the text when index is -1, marked "$", and
        // otherwise "?".
        if (!rule) return out + (index == -1 ? "$" : "?");
        out += rule->Name() + " ";
    }
    return out + "...";
}

struct TScriptScan : ::testing::Test {
    TKQTokenScan scan;
    std::vector<TKQScanReport> errors;
    void SetUp() override {
        // The error callback is set before loading so problems in the built-in rules land in
        // errors; 56 rules must load, and they are prepared before any scan.
        scan.onError = [this](const TKQScanReport& r) { errors.push_back(r); };
        ASSERT_EQ(scan.LoadRulesFromResource("rsSCRIPTTOKENRULES"), 56);
        scan.PrepareAll();
    }
};

TEST_F(TScriptScan, RulesAreTheLanguageTokensInOrder) {
    EXPECT_TRUE(errors.empty());
    // Rules 0 and 1 are skip rules: their matches produce no token, as the comment and CR LF cases
    // of the table show.
    EXPECT_EQ(scan.Rule(0).Name(), "ignore");
    EXPECT_TRUE(scan.Rule(0).Skip());
    EXPECT_TRUE(scan.Rule(1).Skip());
    EXPECT_FALSE(scan.Rule(2).Skip());
    EXPECT_EQ(scan.Rule(39).Name(), "to");
    EXPECT_EQ(scan.Rule(39).Tag(), 204);
    EXPECT_EQ(scan.Rule(50).Tag(), 203);
    EXPECT_EQ(scan.Rule(55).Name(), "sysconst");
    EXPECT_EQ(scan.IndexOfRule("identifier"), 54);
    EXPECT_EQ(scan.IndexOfRule("nothing"), -1);
}

TEST_F(TScriptScan, TokenTable) {
    struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"begin", "begin $"},
        {"BEGIN Begin", "begin begin $"},
        {"beginx", "identifier $"},
        {"1.5", "dbl $"},
        {"1..5", "int pointpoint int $"},
        {"1. ", "int point $"},
        {"..", "pointpoint $"},
        {":=", "becomes $"},
        {": =", "doublepoint equal $"},
        {"<=", "smallereq $"},
        {"<>", "notequal $"},
        {"+=", "plus_becomes $"},
        {"++", "plusplus $"},
        {"// all of it\r\nx", "identifier $"},
        {"/", "divide $"},
        {"/=", "divide_becomes $"},
        {"\r\n", "$"},
        {"@pi", "sysconst $"},
        {"a_1", "identifier $"},
        {"_a", "!@0"},
        {"", "$"},
        {"x  // trailing", "identifier $"},
        {"a #", "identifier !@2"},
        {"a\nb", "identifier !@1"}, // a lone line feed is no blank: the engine joins lines with CR LF
        {"to downto TRUE false", "to downto true false $"},
    };
    // Keywords match in any case, a longer identifier beats a keyword prefix ("beginx"), and "1."
    // before another "." stays an int so ".." can follow; "!@n" cases fail at byte n.
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(scan, c.text), c.tokens) << c.text;
}

TEST_F(TScriptScan, SkipInvalidStepsOverBytesBeforeTheLast) {
    scan.skipInvalid = true;
    // With skipInvalid the scanner steps over the bad byte when more text follows and resumes at
    // b.
    EXPECT_EQ(Tokens(scan, "a # b"), "identifier identifier $");
    EXPECT_EQ(Tokens(scan, "a #"), "identifier !@2"); // the last byte still fails
}

TEST(TokenScanTest, CharClassesAndPatternErrors) {
    TKQTokenScan scan;
    std::vector<TKQScanReport> errors;
    scan.onError = [&](const TKQScanReport& r) { errors.push_back(r); };
    // Hex escapes in classes accept either case of digit, so \x4a and \x4A both give J; a range
    // and a list mix in one class as in [\x41B].
    scan.LoadRules({"abc [\\x41-\\x43]", "ab [\\x41B]", "lower [\\x4a]", "upper [\\x4A]", "xyz [xyz]",
                    "onlyplus +", "bad \"a\" # \"b\"", "neg [^a]+"});
    scan.PrepareAll();
    const auto matches = [&](const char* rule, const std::string& text) {
        size_t pos = 0;
        return scan.FindRule(rule)->Match(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                          pos) &&
               pos == text.size();
    };
    EXPECT_TRUE(matches("abc", "A"));
    EXPECT_TRUE(matches("abc", "B"));
    EXPECT_TRUE(matches("abc", "C"));
    EXPECT_FALSE(matches("abc", "D"));
    EXPECT_TRUE(matches("ab", "A"));
    EXPECT_TRUE(matches("ab", "B"));
    EXPECT_FALSE(matches("ab", "C"));
    EXPECT_TRUE(matches("lower", "J"));
    EXPECT_TRUE(matches("upper", "J"));
    EXPECT_TRUE(matches("xyz", "x"));
    // A lone repeat with nothing before it matches nothing, yet reports no error; only the "bad"
    // rule does.
    EXPECT_FALSE(matches("onlyplus", "+"));
    EXPECT_FALSE(matches("bad", "a"));
    EXPECT_TRUE(matches("neg", "bcd"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 114);
    // The stray # in the "bad" pattern is at column 5 of the pattern text after the rule name,
    // counted from 1.
    EXPECT_EQ(FormatScanError(114, errors[0].args), "TokenScan: invalid character #  on col: 5.");
    EXPECT_EQ(FormatScanError(104, {"x"}), "TokenScan: Reference rule not found: x.");
}

// A repeat of something that can match nothing stops instead of looping; a rule that reaches itself
// through references is refused when prepared and never recurses.
TEST(TokenScanTest, EmptyRepeatsAndSelfReferencesEnd) {
    TKQTokenScan scan;
    std::vector<int> codes;
    scan.onError = [&](const TKQScanReport& r) { codes.push_back(r.code); };
    scan.LoadRules({"opt \"a\"?*\"b\"", "twice \"a\"**", "self \"x\"{self}", "ping \"p\"{pong}",
                    "pong {ping}", "word [a-z]+"});
    scan.PrepareAll();
    // One 115 each for self, ping and pong, which reach each other; self and ping then fail to
    // match.
    EXPECT_EQ(codes, (std::vector<int>{115, 115, 115}));
    const auto run = [&](const char* rule, const std::string& text) {
        size_t pos = 0;
        const bool ok =
            scan.FindRule(rule)->Match(reinterpret_cast<const unsigned char*>(text.data()), text.size(), pos);
        return ok ? static_cast<int>(pos) : -1;
    };
    // The empty-matching "a"? under * stops once it gains nothing, so "aab" is read whole and a
    // lone "b" gives 1.
    EXPECT_EQ(run("opt", "aab"), 3);
    EXPECT_EQ(run("opt", "b"), 1);
    // A repeat of a repeat also ends, reading all three a's.
    EXPECT_EQ(run("twice", "aaa"), 3);
    EXPECT_EQ(run("self", "xxx"), -1);
    EXPECT_EQ(run("ping", "pp"), -1);
    EXPECT_EQ(FormatScanError(115, {"self"}), "TokenScan: Rule \"self\" refers to itself.");
}

// The published figures of the script grammar's tables.
TEST(GrammarScanTest, ScriptGrammarStatistics) {
    TKQTokenScan tokens;
    tokens.LoadRulesFromResource("rsSCRIPTTOKENRULES");
    tokens.PrepareAll();
    TKQGrammarScan grammar(&tokens);
    std::vector<std::string> warnings;
    grammar.onWarning = [&](const TKQScanReport& r) {
        // Code 999 reports are left out; only the conflict warning is expected.
        if (r.code != 999) warnings.push_back(FormatScanWarning(r.code, r.args));
    };
    ASSERT_EQ(grammar.LoadRulesFromResource("rsSCRIPTGRAMMARRULES"), 90);
    ASSERT_TRUE(grammar.Prepare());
    const TKQGrammarStats& s = grammar.Stats();
    EXPECT_EQ(s.columns, 93);
    EXPECT_EQ(s.nonterminals, 38);
    EXPECT_EQ(s.terminals, 54);
    EXPECT_EQ(s.items, 292);
    EXPECT_EQ(s.states, 162);
    EXPECT_EQ(s.accepts, 1);
    // The one conflict is the dangling else: after IF STATEMENT the table can reduce rule 75 or
    // shift else.
    EXPECT_EQ(s.conflicts, 1);
    ASSERT_EQ(grammar.Conflicts().size(), 1u);
    const auto& c = grammar.Conflicts()[0];
    EXPECT_EQ(c.code, 201);
    EXPECT_EQ(c.rule, 75);
    // The conflict is on "else" in the state after IF STATEMENT.
    const auto kernel = grammar.StateKernel(c.state);
    // The kernel item (75, 2) is rule 75 with its dot after its two symbols, IF and STATEMENT.
    EXPECT_NE(std::find(kernel.begin(), kernel.end(), std::make_pair(75, 2)), kernel.end());
    // Terminal columns hold kGrammarTerminalBase plus the token rule index, which is how the else
    // column is found.
    const int elseCol = [&] {
        for (size_t i = 0; i < grammar.Columns().size(); ++i)
            if (grammar.Columns()[i] == kGrammarTerminalBase + tokens.IndexOfRule("else")) return int(i);
        return -1;
    }();
    // The conflict was settled as a shift, as the warning below says.
    EXPECT_EQ(grammar.Cell(c.state, elseCol).kind, TKQGrammarScan::ckShift);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("GrammarScan: Shift Reduce conflict, will shift (State: ", 0), 0u);
    EXPECT_NE(warnings[0].find("Rule \"name: IFCONSTR, definition IF STATEMENT\")"), std::string::npos);
    // Exactly one accept cell, in the state whose kernel is (rule 0, dot 1).
    int accepts = 0;
    for (int st = 0; st < s.states; ++st)
        for (int col = 0; col < s.columns; ++col)
            if (grammar.Cell(st, col).kind == TKQGrammarScan::ckAccept) {
                ++accepts;
                EXPECT_EQ(grammar.StateKernel(st), (std::vector<std::pair<int, int>>{{0, 1}}));
            }
    EXPECT_EQ(accepts, 1);
}

// Reductions come bottom-up and left to right: the handlers see the order of the operators.
TEST(GrammarScanTest, ReductionOrderAndErrors) {
    TKQTokenScan tokens;
    tokens.LoadRulesFromResource("rsSCRIPTTOKENRULES");
    tokens.PrepareAll();
    TKQGrammarScan grammar(&tokens);
    std::vector<TKQScanReport> errors;
    grammar.onError = [&](const TKQScanReport& r) { errors.push_back(r); };
    grammar.LoadRulesFromResource("rsSCRIPTGRAMMARRULES");
    ASSERT_TRUE(grammar.Prepare());
    // Every rule records its number when the parser reduces by it.
    std::vector<int> order;
    // Each handler captures order by reference and its own i by value, so order lists rule numbers
    // as reductions happen.
    for (int i = 0; i < grammar.RuleCount(); ++i)
        grammar.Rule(i).handler = [&order, i](TKQGrammarRule&, const std::vector<TKQPhraseSpan>&,
                                              TKQTextStream&, bool&, bool&) { order.push_back(i); };
    const auto parse = [&](const std::string& text) {
        order.clear();
        errors.clear();
        return grammar.ParseLines({text});
    };
    // The reductions by the given rules, in order.
    const auto filtered = [&](std::initializer_list<int> wanted) {
        std::vector<int> out;
        for (int r : order)
            if (std::find(wanted.begin(), wanted.end(), r) != wanted.end()) out.push_back(r);
        return out;
    };
    ASSERT_TRUE(parse("begin a := 1 - 2 - 3; end."));
    // For 1 - 2 - 3 rule 53 is reduced twice, once per minus.
    EXPECT_EQ(filtered({53}), (std::vector<int>{53, 53}));
    ASSERT_TRUE(parse("begin a := -2 ^ 2; end."));
    // For -2 ^ 2 rule 62 is reduced before rule 59, so rule 62's phrase lies inside rule 59's.
    EXPECT_EQ(filtered({59, 62}), (std::vector<int>{62, 59}));
    ASSERT_TRUE(parse("begin if a then if b then x := 1 else x := 2 end."));
    // The inner if with its else (rule 76) is reduced before the outer plain if (rule 75), so else
    // binds to the nearest if.
    EXPECT_EQ(filtered({75, 76}), (std::vector<int>{76, 75}));
    ASSERT_TRUE(parse("var a : double;"));
    EXPECT_EQ(filtered({2}), (std::vector<int>{2}));
    ASSERT_TRUE(parse("begin end."));
    // The missing final dot ends the input too early: one error, 208.
    EXPECT_FALSE(parse("begin end"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 208);
    EXPECT_EQ(FormatScanError(208, {}), "GrammarScan: Unexpected end of script.");
    EXPECT_FALSE(parse("begin end end."));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 209);
    // A word the grammar does not expect at that point reports 209 with its text.
    EXPECT_EQ(errors[0].args, std::vector<std::string>{"end"});
    EXPECT_FALSE(parse("begin # end."));
    ASSERT_EQ(errors.size(), 1u);
    // # matches no token rule, as in the token table, and the parse reports 207.
    EXPECT_EQ(errors[0].code, 207);
}

TEST(GrammarScanTest, BadGrammarsAreRefused) {
    TKQTokenScan tokens;
    tokens.LoadRulesFromResource("rsSCRIPTTOKENRULES");
    tokens.PrepareAll();
    std::vector<int> codes;
    // Each build makes a fresh grammar over the same token rules and clears codes first, so codes
    // holds only that build's errors.
    const auto build = [&](std::vector<std::string> lines) {
        auto g = std::make_unique<TKQGrammarScan>(&tokens);
        g->onError = [&](const TKQScanReport& r) { codes.push_back(r.code); };
        codes.clear();
        g->LoadRules(lines);
        g->Prepare();
        return g;
    };
    // The start symbol used elsewhere: no accept cell.
    build({"S A", "A begin S end", "| int"});
    EXPECT_EQ(codes, std::vector<int>{204});
    // An unknown word: 202, and a parse after it 206.
    auto g = build({"S A", "A NOPE"});
    EXPECT_EQ(codes, std::vector<int>{202});
    EXPECT_FALSE(g->Prepared());
    codes.clear();
    // Parsing with the unprepared grammar repeats the 202 and then reports 206.
    EXPECT_FALSE(g->ParseLines({"1"}));
    EXPECT_EQ(codes, (std::vector<int>{202, 206}));
    // Indirect left recursion is refused rather than recursing without end.
    build({"S A", "A B int", "| int", "B A comma", "| comma"});
    EXPECT_EQ(codes, std::vector<int>{210});
    // Direct left recursion is the normal way to write a list.
    build({"S L", "L L comma int", "| int"});
    EXPECT_TRUE(codes.empty());
}

TEST(ScriptResourcesTest, BothRuleTextsAreCompiledIn) {
    ASSERT_NE(ScriptResourceLines("rsSCRIPTTOKENRULES"), nullptr);
    ASSERT_NE(ScriptResourceLines("rsSCRIPTGRAMMARRULES"), nullptr);
    // Unknown resource names give null rather than an empty list.
    EXPECT_EQ(ScriptResourceLines("rsNOTHING"), nullptr);
}

} // namespace
