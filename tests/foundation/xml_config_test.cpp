// The settings-file base: load, save, defaults, the setting helpers and the string list.

#include "foundation/config_xml.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace {

using qv::TKQConfigXML;
using qv::TKQXMLElement;

// A config with one field for each Exchange helper. Exchange both reads values from the tree
// (loading true) and writes them into it. It counts its calls so a test can see that a failed load
// never reached it.
class TSampleConfig : public TKQConfigXML {
public:
    using TKQConfigXML::TKQConfigXML;
    std::string name;
    int32_t count = 0;
    int64_t big = 0;
    double scale = 0;
    bool flag = false;
    uint32_t colour = 0;
    std::vector<std::string> recent;
    int exchanges = 0;

    // Each helper takes a target element and attribute name, a default, the direction and the
    // field. The defaults here are what LoadDefaults must produce.
    bool Exchange(bool loading) override {
        ++exchanges;
        // With a null parent, FindOrAddChild works on the root and adds General when it is absent.
        TKQXMLElement* general = FindOrAddChild(nullptr, "General");
        ExchangeStr({general, "name"}, "untitled", loading, name);
        ExchangeInt({general, "count"}, 3, loading, count);
        ExchangeInt64({general, "big"}, 1LL << 33, loading, big);
        // The last argument is the number of decimals written: 1.25 is saved as "1.250".
        ExchangeFloat({general, "scale"}, 1.25, loading, scale, 3);
        ExchangeBool({general, "flag"}, true, loading, flag);
        // Finds or adds the Colour child whose id is "back"; the value is written as 0x plus eight
        // hex digits.
        ExchangeColor({FindOrAddChild(general, "Colour", "back", "id"), "value"}, 0x00FF8000, loading,
                      colour);
        // Each string becomes an Item element with a path attribute under Recent, directly below
        // the root.
        ExchangeStrings(Root(), "Recent", loading, recent, "Item", "path");
        return true;
    }
};

// An empty recent list writes no Recent element. The output uses CR LF line ends and one space of
// indent per level.
TEST(XmlConfigTest, DefaultsStartWithDeclarationAndRoot) {
    qvtest::TTempDir dir;
    TSampleConfig cfg((dir / "config.xml").string(), "QuarvenithConfig");
    ASSERT_TRUE(cfg.LoadDefaults());
    EXPECT_EQ(cfg.name, "untitled");
    EXPECT_EQ(cfg.count, 3);
    EXPECT_EQ(cfg.big, 1LL << 33);
    EXPECT_EQ(cfg.scale, 1.25);
    EXPECT_TRUE(cfg.flag);
    EXPECT_EQ(cfg.colour, 0x00FF8000u);
    EXPECT_TRUE(cfg.recent.empty());
    ASSERT_TRUE(cfg.Save());
    const std::string golden = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                               "<QuarvenithConfig>\r\n"
                               " <General name=\"untitled\" count=\"3\" big=\"8589934592\" scale=\"1.250\" "
                               "flag=\"true\">\r\n"
                               "  <Colour id=\"back\" value=\"0x00FF8000\"/>\r\n"
                               " </General>\r\n"
                               "</QuarvenithConfig>\r\n";
    EXPECT_EQ(qvtest::ReadFile(dir / "config.xml"), golden);
}

TEST(XmlConfigTest, SaveKeepsUnknownContentAndLoadReadsValues) {
    qvtest::TTempDir dir;
    const std::string path = (dir / "config.xml").string();
    // The file mixes unparsable values, a missing attribute, an unknown element, and a Recent list
    // with an empty item and a non-Item child.
    qvtest::WriteFile(path,
                      "<?xml version=\"1.0\"?>\n<Cfg>\n <Unknown keep=\"me\"/>\n"
                      " <General name=\"mine\" count=\"x\" flag=\"TRUE\" scale=\"2\">\n"
                      "  <Colour id=\"back\" value=\"0x0000FFzz\"/>\n </General>\n"
                      " <Recent><Item path=\"a\"/><Item path=\"\"/><Other path=\"o\"/><Item path=\"b\"/>"
                      "</Recent>\n</Cfg>\n");
    TSampleConfig cfg(path, "Cfg");
    int code = -1;
    ASSERT_TRUE(cfg.Load(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(cfg.name, "mine");
    EXPECT_EQ(cfg.count, 0);       // unparsable
    EXPECT_EQ(cfg.big, 1LL << 33); // missing
    EXPECT_TRUE(cfg.flag);         // compared ignoring case
    EXPECT_EQ(cfg.scale, 2.0);
    EXPECT_EQ(cfg.colour, 0u); // unparsable after the prefix
    // The empty path and the Other element are skipped when the list is read.
    EXPECT_EQ(cfg.recent, (std::vector<std::string>{"a", "b"}));

    cfg.recent = {"x"};
    // Save writes into the loaded tree, so the Unknown element survives.
    ASSERT_TRUE(cfg.Save());
    TSampleConfig again(path, "Cfg");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.recent, (std::vector<std::string>{"x"}));
    EXPECT_EQ(again.Doc().FindChild("Cfg")->FindChild("Unknown")->GetAttribute("keep"), "me");
    // Surplus items went from the end; other children of the list stay.
    const TKQXMLElement* list = again.Root()->FindChild("Recent");
    // One Item, now holding x, remains before Other.
    EXPECT_EQ(list->ChildCount(), 2);
    EXPECT_EQ(list->FirstChild()->Name(), "Item");
    EXPECT_EQ(list->LastChild()->Name(), "Other");
}

TEST(XmlConfigTest, FailedLoadReportsAndLeavesAnEmptyRoot) {
    qvtest::TTempDir dir;
    const std::string path = (dir / "config.xml").string();
    // The closing tag does not match, so the parse fails.
    qvtest::WriteFile(path, "<Cfg><General name=\"kept?\"></Wrong></Cfg>");
    TSampleConfig cfg(path, "Cfg");
    int code = 0;
    EXPECT_FALSE(cfg.Load(&code));
    EXPECT_EQ(code, qv::kXmlTagMismatch);
    // Exchange never ran, so the fields keep their initial values.
    EXPECT_EQ(cfg.exchanges, 0);
    ASSERT_NE(cfg.Root(), nullptr);
    EXPECT_EQ(cfg.Root()->ChildCount(), 0); // the half-read tree is gone
    // After the failure the document holds a declaration and an empty root.
    EXPECT_TRUE(cfg.Doc().FirstChild()->IsDeclaration());

    TSampleConfig missing((dir / "absent.xml").string(), "Cfg");
    // A missing file reports a read error, not a parse error.
    EXPECT_FALSE(missing.Load(&code));
    EXPECT_EQ(code, qv::kXmlReadError);
    // Freeing an object after a failed load does not touch the file.
    {
        TSampleConfig dropped(path, "Cfg");
        dropped.Load();
    }
    EXPECT_EQ(qvtest::ReadFile(path), "<Cfg><General name=\"kept?\"></Wrong></Cfg>");
}

TEST(XmlConfigTest, LoadClearsPreviousContent) {
    qvtest::TTempDir dir;
    const std::string path = (dir / "config.xml").string();
    qvtest::WriteFile(path, "<Cfg><General name=\"file\"/></Cfg>");
    TSampleConfig cfg(path, "Cfg");
    ASSERT_TRUE(cfg.LoadDefaults());
    cfg.Root()->AddElement("Stale");
    // Load discards the tree that LoadDefaults built: the document again has one child and Stale
    // is gone.
    ASSERT_TRUE(cfg.Load());
    EXPECT_EQ(cfg.Doc().ChildCount(), 1);
    EXPECT_EQ(cfg.Root()->FindChild("Stale"), nullptr);
    EXPECT_EQ(cfg.name, "file");
}

TEST(XmlConfigTest, SaveWithoutRootFailsAndHelpersIgnoreNone) {
    qvtest::TTempDir dir;
    TSampleConfig cfg((dir / "c.xml").string(), "Cfg");
    // Nothing was loaded, so there is no root and Save returns false.
    EXPECT_FALSE(cfg.Save());
    std::string s = "same";
    // With a null element, loading leaves the field and the list as they were instead of applying
    // the default.
    TKQConfigXML::ExchangeStr({nullptr, "a"}, "def", true, s);
    std::vector<std::string> list = {"kept"};
    TKQConfigXML::ExchangeStrings(nullptr, "L", true, list, "I", "v");
    EXPECT_EQ(s, "same");
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(cfg.FindOrAddChild(nullptr, "X"), nullptr); // no root yet
}

TEST(XmlConfigTest, FindOrAddChildByAttribute) {
    qvtest::TTempDir dir;
    TSampleConfig cfg((dir / "c.xml").string(), "Cfg");
    ASSERT_TRUE(cfg.LoadDefaults());
    // Children are matched on the given attribute: index 1 and 2 give two elements, and asking for
    // 1 again returns the first.
    TKQXMLElement* a = cfg.FindOrAddChild(nullptr, "Mon", "1", "index");
    TKQXMLElement* b = cfg.FindOrAddChild(nullptr, "Mon", "2", "index");
    EXPECT_NE(a, b);
    EXPECT_EQ(cfg.FindOrAddChild(nullptr, "Mon", "1", "index"), a);
    // Without an attribute value, the first Mon is returned.
    EXPECT_EQ(cfg.FindOrAddChild(nullptr, "Mon"), a);
    EXPECT_EQ(b->GetAttribute("index"), "2");
    EXPECT_EQ(a->Parent(), cfg.Root());
}

} // namespace
