/*
 * Tests the language machinery: the ordered key table, loading XML language files into a manager
 * by key, and what gets logged when a file is rejected. It also covers the fallback order
 * InitLanguage uses across the preferred, current and default files, the qvx "lang check" command,
 * and the shipped English file. LanguageFile builds a file with a "T:"-prefixed text for each key,
 * in table order. The fixture points the global Log at its own TLog and strips timestamps, so
 * tests can compare the logged messages exactly.
 */
#include "app/language.h"
#include "app/log.h"
#include "apps/qvx/qvx_commands.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using namespace qv;
namespace fs = std::filesystem;

// A language file with a text for every key (minus the skipped ones), extra lines appended.
std::string LanguageFile(const std::string& host, const std::vector<std::string>& skip = {},
                         const std::string& extraStrings = {}, const std::string& leadingStrings = {}) {
    // Only hostName varies between tests. Strings passed as leadingStrings come before the key
    // strings, so they use up the read slots first.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Language author=\"Test\" "
        "langName=\"English\" hostName=\"" +
        host + "\" langVersion=\"1\" hostVersion=\"1.2\">\n<Strings>\n" + leadingStrings;
    // Keys are written in table order, and each text is "T:" plus its key name. A lookup can
    // therefore be checked against the key it was made for.
    for (const char* key : kMessageKeyNames)
        if (std::find(skip.begin(), skip.end(), key) == skip.end())
            xml += std::string("<String name=\"") + key + "\">T:" + key + "</String>\n";
    return xml + extraStrings + "</Strings>\n</Language>\n";
}

// SetUp points the global Log at this fixture's log, so a manager built without its own log
// reports here. TearDown clears the pointer so nothing writes to the log after it is destroyed.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { Log = &log; }
    void TearDown() override { Log = nullptr; }
    std::string Write(const std::string& name, const std::string& content) {
        qvtest::WriteFile(dir / name, content);
        return (dir / name).string();
    }
    // Each line starts with a timestamp of kTimeWidth characters. Cutting it off leaves the
    // message, including any leading dots, for exact comparison.
    std::vector<std::string> Bodies() const {
        std::vector<std::string> out;
        for (const auto& l : log.Lines())
            out.push_back(l.text.substr(TLog::kTimeWidth));
        return out;
    }
    // Uses find rather than a prefix test, so a line counts even when the text comes after leading
    // dots.
    int CountLines(const std::string& prefix) const {
        int n = 0;
        for (const auto& b : Bodies())
            n += b.find(prefix) != std::string::npos;
        return n;
    }
    qvtest::TTempDir dir;
    TLog log;
};

// There are 1529 keys, equal to mkCount. An out-of-range index gives an empty name, and IndexOf is
// case-sensitive: "zstep" gives -1. Names ascend strictly when compared in lower case, so a new
// key must be placed in that order.
TEST_F(LanguageTest, TheKeyTableIsOrderedAndLooksUpExactly) {
    TMainLanguageTable table;
    EXPECT_EQ(table.Count(), 1529);
    EXPECT_EQ(table.Count(), mkCount);
    EXPECT_EQ(table.NameOf(-1), "");
    EXPECT_EQ(table.NameOf(table.Count()), "");
    EXPECT_EQ(table.NameOf(mkAAAccelCap), "AAAccelCap");
    EXPECT_EQ(table.IndexOf("ZStep"), mkZStep);
    EXPECT_EQ(table.IndexOf("zstep"), -1);
    for (int i = 1; i < table.Count(); ++i) {
        std::string a = table.NameOf(i - 1), b = table.NameOf(i);
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        EXPECT_LT(a, b) << "keys out of order at " << i;
    }
}

// The text is loaded into slot 0. The log opens with the file path and ends with ".Done.".
TEST_F(LanguageTest, ACompleteFileLoadsAndTextsAreFoundByKey) {
    TLanguageManager m(dir.Path().string());
    const std::string file = Write("full.xml", LanguageFile("Quarvenith"));
    ASSERT_TRUE(m.LoadLanguageFile(file, 0));
    EXPECT_EQ(m.TextOfKey(mkOk), "T:Ok");
    EXPECT_EQ(m.TextOfKey(mkZStep), "T:ZStep");
    EXPECT_EQ(m.TextOfKey(-1), "");
    EXPECT_EQ(m.File(0).langName, "English");
    EXPECT_EQ(m.File(0).fileName, file);
    EXPECT_EQ(Bodies().front(), "Loading languagefile \"" + file + "\".");
    EXPECT_EQ(Bodies().back(), ".Done.");
}

// With Ok skipped, the file holds 1528 key strings plus 3 leading ones, 1531 in all. Only 1529 are
// read, so the last two keys, ZoomVerOut and ZStep, get no text. Of the two Ok strings, the later
// "OK!" wins.
TEST_F(LanguageTest, LaterDuplicatesWinUnknownNamesAreSkippedAndReadingStopsAtTheKeyCount) {
    TKQMultiLanguageManager m;
    m.AddTable(std::make_unique<TMainLanguageTable>());
    const std::string leading = "<String name=\"Ok\">first</String>\n<String name=\"Ok\">OK!</String>\n"
                                "<String name=\"NoSuchKey\">x</String>\n";
    ASSERT_TRUE(m.LoadLanguageFile(Write("dups.xml", LanguageFile("Quarvenith", {"Ok"}, {}, leading)), 0));
    EXPECT_EQ(m.TextOfKey(mkOk), "OK!");
    EXPECT_EQ(m.TextOfKey(mkZoomVerIn), "T:ZoomVerIn");
    EXPECT_EQ(m.TextOfKey(mkZStep), ""); // elements 1498 and 1499 are not read
    std::vector<std::string> missing;
    // MissingKeys returns false when any key lacks a text and lists those keys in table order.
    EXPECT_FALSE(TKQMultiLanguageManager::MissingKeys(m.File(0), m.Table(0), &missing));
    EXPECT_EQ(missing, (std::vector<std::string>{"ZoomVerOut", "ZStep"}));
}

// For each bad file, the load fails, no text is found by key, and slot 0 keeps an empty file name.
// An absent file reports 0 through the code pointer.
TEST_F(LanguageTest, RejectedFilesLogWhyAndLeaveNoTexts) {
    struct Case {
        std::string name, content;
        std::vector<std::string> expected; // log lines after "Loading languagefile"
    } cases[] = {
        {"case.xml",
         LanguageFile("quarvenith"),
         {".Error: Languagefile is for a different application (\"quarvenith\").", ".Error: Failed."}},
        {"missing.xml",
         LanguageFile("Quarvenith", {"Cancel"}),
         {".Warning: Languagefile misses string for \"Cancel\".",
          ".Error: Languagefile is incomplete, it might be an old version.", ".Error: Failed."}},
        // Only as many String elements are read as there are keys: junk in front pushes real ones out.
        {"overlong.xml",
         LanguageFile("Quarvenith", {}, {}, "<String name=\"junk\">x</String>\n"),
         {".Warning: Languagefile has a string for the unknown key \"junk\".",
          ".Warning: Languagefile misses string for \"ZStep\".",
          ".Error: Languagefile is incomplete, it might be an old version.", ".Error: Failed."}},
        {"broken.xml",
         "<Language hostName=\"Quarvenith\"><!-- comment --></Language>",
         {".Error: XML Error \"Invalid element name\".", ".Error: Failed."}},
        {"other.xml", "<Other/>", {".Error: Failed."}},
    };
    for (const Case& c : cases) {
        // The log is destroyed and rebuilt in place, so the global Log pointer from SetUp stays
        // valid while the previous case's lines are gone.
        log.~TLog();
        new (&log) TLog();
        TLanguageManager m(dir.Path().string());
        EXPECT_FALSE(m.LoadLanguageFile(Write(c.name, c.content), 0)) << c.name;
        auto bodies = Bodies();
        // Drops the "Loading languagefile" line, whose path changes from case to case.
        bodies.erase(bodies.begin());
        EXPECT_EQ(bodies, c.expected) << c.name;
        EXPECT_EQ(m.TextOfKey(mkOk), "") << c.name;
        EXPECT_TRUE(m.File(0).fileName.empty());
    }
    TLanguageManager m(dir.Path().string());
    // Starts at -1 so the check shows that LoadLanguageFile wrote the code.
    int code = -1;
    EXPECT_FALSE(m.LoadLanguageFile((dir / "absent.xml").string(), 0, &code));
    EXPECT_EQ(code, 0);
}

// A manager given its own TLog writes there and leaves the global one empty. Depth 0 afterwards
// means every block opened during InitLanguage was closed.
TEST_F(LanguageTest, LoadingReportsToTheLogTheManagerWasGiven) {
    const std::string file = Write("full.xml", LanguageFile("Quarvenith"));
    TLog own;
    TLanguageManager m(dir.Path().string(), own);
    ASSERT_TRUE(m.InitLanguage(file));
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_FALSE(own.Lines().empty());
    EXPECT_EQ(own.Lines().front().text.substr(TLog::kTimeWidth), "Initializing language");
    EXPECT_EQ(own.Depth(), 0);
}

// Preferred is tried first, then current unless it has the same name, then english.xml in the
// folder. Trace for bad and good: bad fails, good loads, so there are 2 attempts and no warning.
// The default warning appears only when english.xml is reached as the last resort, not when it was
// the current file.
TEST_F(LanguageTest, TheFallbackChainTriesEachCandidateOnce) {
    Write("english.xml", LanguageFile("Quarvenith"));
    const std::string bad = Write("bad.xml", LanguageFile("Other"));
    const std::string good = Write("good.xml", LanguageFile("Quarvenith"));
    struct Case {
        std::string preferred, current;
        bool ok;
        std::string loaded;
        int attempts;
        bool warnsDefault;
    } cases[] = {
        {good, bad, true, good, 1, false},
        {bad, good, true, good, 2, false},
        {bad, bad, true, (dir / "english.xml").string(), 2, true}, // same name tried once, then the default
        {"", "", true, (dir / "english.xml").string(), 1, true},
        {bad, (dir / "english.xml").string(), true, (dir / "english.xml").string(), 2, false},
    };
    for (const Case& c : cases) {
        log.~TLog();
        new (&log) TLog();
        TLanguageManager m(dir.Path().string());
        std::string stored = "unset";
        int reapplied = 0;
        // The getter supplies the current file, and the setter receives whichever path loaded.
        // "unset" exposes a setter that was never called.
        m.SetCurrentFileAccess([&] { return c.current; }, [&](const std::string& f) { stored = f; });
        m.AddReapplyHook([&] { ++reapplied; });
        EXPECT_EQ(m.InitLanguage(c.preferred), c.ok);
        EXPECT_EQ(stored, c.loaded);
        // The reapply hook runs exactly once per InitLanguage in every case here.
        EXPECT_EQ(reapplied, 1);
        EXPECT_EQ(CountLines("Loading languagefile"), c.attempts) << c.preferred << " / " << c.current;
        EXPECT_EQ(CountLines("Could not load preferred language, trying default"), c.warnsDefault ? 1 : 0);
        EXPECT_EQ(Bodies().front(), "Initializing language");
    }
    // With the default file gone, the chain runs out, and the final error line still sits inside
    // the logged block.
    fs::remove(dir / "english.xml");
    TLanguageManager m(dir.Path().string());
    EXPECT_FALSE(m.InitLanguage(bad));
    EXPECT_EQ(Bodies().back(), ".Error: Failed."); // the closing line stands inside its block
}

TEST_F(LanguageTest, QvxLangCheckReportsWhatIsMissing) {
    // With the fixture's log detached, the command's warnings are looked for in its own output
    // stream.
    Log = nullptr;
    const std::string good = Write("good.xml", LanguageFile("Quarvenith"));
    const std::string bad = Write("bad.xml", LanguageFile("Quarvenith", {"Yes", "No"}));
    std::ostringstream out, err;
    // A complete file exits with 0 and prints "ok". A file missing Yes and No exits with 1, names
    // both keys on out, and puts an error on err.
    EXPECT_EQ(qvx::Run({"lang", "check", good}, out, err), 0);
    EXPECT_EQ(out.str(), "ok\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(qvx::Run({"lang", "check", bad}, out2, err2), 1);
    EXPECT_NE(out2.str().find("Warning: Languagefile misses string for \"No\"."), std::string::npos)
        << out2.str();
    EXPECT_NE(out2.str().find("Warning: Languagefile misses string for \"Yes\"."), std::string::npos);
    EXPECT_NE(err2.str().find("error: the language file"), std::string::npos);
}

// Only as many strings are read as there are keys: an unknown or repeated key pushes the last real one
// out. The check names the key it met, not only the one that went missing.
TEST_F(LanguageTest, QvxLangCheckNamesUnknownAndRepeatedKeys) {
    // Trace for the repeated Yes: 1530 strings are present and 1529 are read, so ZStep drops out,
    // yet the report names Yes.
    Log = nullptr;
    const struct {
        const char* leading;
        const char* named;
    } cases[] = {
        {"<String name=\"NoSuchKey\">x</String>\n",
         "Warning: Languagefile has a string for the unknown key \"NoSuchKey\"."},
        {"<String name=\"Yes\">y</String>\n", "Warning: Languagefile has more than one string for \"Yes\"."},
    };
    for (const auto& k : cases) {
        // The same file name is rewritten for each case, so each check reads that case's content.
        const std::string file = Write("extra.xml", LanguageFile("Quarvenith", {}, {}, k.leading));
        std::ostringstream out, err;
        EXPECT_EQ(qvx::Run({"lang", "check", file}, out, err), 1);
        EXPECT_NE(out.str().find(k.named), std::string::npos) << out.str();
    }
}

TEST(ShippedLanguage, EnglishIsCompleteForThisProgramAndHasNoExtraStrings) {
    const std::string file = (qvtest::SourceDir() / "languages" / "english.xml").string();
    TLog log;
    // The shipped file is loaded with a local log installed globally. On failure, every logged
    // line becomes the assertion message.
    Log = &log;
    TLanguageManager m((qvtest::SourceDir() / "languages").string());
    const bool ok = m.LoadLanguageFile(file, 0);
    Log = nullptr;
    ASSERT_TRUE(ok) << [&] {
        std::string s;
        for (const auto& l : log.Lines())
            s += l.text + "\n";
        return s;
    }();
    EXPECT_EQ(m.File(0).hostName, "Quarvenith");
    const std::string text = qvtest::ReadFile(file);
    size_t count = 0;
    // Counts raw "<String " occurrences. A total equal to mkCount shows there are no extra strings
    // that could push real ones past the read limit.
    for (size_t pos = 0; (pos = text.find("<String ", pos)) != std::string::npos; ++pos)
        ++count;
    EXPECT_EQ(count, static_cast<size_t>(mkCount));
    // Texts are written for people, not key names split into words.
    EXPECT_EQ(m.TextOfKey(mkOk), "OK");
    // Texts of this kind must not end with a period.
    EXPECT_NE(m.TextOfKey(mkLDrawBaseDirNotFountBrowse).back(), '.');
}

} // namespace
