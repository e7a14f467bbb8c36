// The POV-Ray options: their XML, clamps, checks and path macros.

#include "export/povray_options.h"

#include "anim/output_path.h"
#include "foundation/xml_document.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::exporter;

// Parses the XML and loads the options from its root element, with /prog/ as the base for stored
// include names; a monitor load may be given a configuration to inherit from.
TPovrayOptions Load(const std::string& xml, TPovExchangeMode mode = TPovExchangeMode::Config,
                    const TPovrayOptions* config = nullptr) {
    qv::TKQXMLDoc doc;
    EXPECT_EQ(doc.Parse(xml), 0);
    TPovrayOptions o;
    ExchangePovrayOptions(*doc.FirstChild(), true, mode, o, config, "/prog/");
    return o;
}

// Each value out of range is pulled to its nearest bound: lightMul 7 to 5, springRes 20 up to 100,
// maxInter 9999 to 512, recLimit 300 to 256, dimH 9000 to 5000, and the zeros up to 1. The
// attribute name thresshold is the one the loader reads, since its 3.5 arrives clamped.
TEST(PovrayOptions, LoadingClampsWhatIsOutOfRange) {
    const TPovrayOptions o = Load("<POV><Conversion lightMul=\"7.0000\" springRes=\"20\"/>"
                                  "<ScriptOptions maxTrace=\"0\" maxInter=\"9999\" assumedGamma=\"0.5\"/>"
                                  "<Radiosity recLimit=\"300\" maxSample=\"-1\"/>"
                                  "<Rendering dimW=\"0\" dimH=\"9000\"><Antialias thresshold=\"3.5000\" depth=\"0\"/>"
                                  "</Rendering></POV>");
    EXPECT_EQ(o.lightMul, 5.0);
    EXPECT_EQ(o.springRes, 100);
    EXPECT_EQ(o.maxTrace, 1);
    EXPECT_EQ(o.maxInter, 512);
    EXPECT_EQ(o.assumedGamma, 1.0);
    EXPECT_EQ(o.radRecLimit, 256);
    EXPECT_EQ(o.radMaxSample, 0.0);
    EXPECT_EQ(o.dimW, 1);
    EXPECT_EQ(o.dimH, 5000);
    EXPECT_EQ(o.aaThreshold, 3.0);
    EXPECT_EQ(o.aaDepth, 1);
}

// Writing untouched options must leave no attribute or child, so only changed fields are stored;
// after changing some, a monitor write and read must return equal options.
TEST(PovrayOptions, DefaultsAreOmittedAndEveryFieldRoundTrips) {
    qv::TKQXMLDoc doc;
    qv::TKQXMLElement* e = doc.AddElement("POV");
    TPovrayOptions o;
    ExchangePovrayOptions(*e, false, TPovExchangeMode::Config, o);
    e->Pack();
    EXPECT_TRUE(e->IsEmpty()) << doc.ToString();

    o.exportRange = qv::TExportRange::Interval;
    o.dir = ":prjDir:/pov/";
    o.overwriteMode = qv::TOverwriteMode::Clear;
    o.conversionType = TPovConversion::OneOnOne;
    o.bgColor = 0x00336699;
    o.lightMul = 1.5;
    o.qLevel = 9;
    o.picFormat = TPovPicFormat::CTga;
    o.colDepth = TPovColDepth::Bit16;
    o.iniUsrTxt = "Display=off";
    o.includes = {{"colors.inc", TPovIncludeKind::Free, TPovIncludeLocation::AfterMat},
                  {"/prog/inc/my.inc", TPovIncludeKind::Rel, TPovIncludeLocation::AfterGlobal}};
    // In monitor mode with base /prog/, the include under /prog/ is stored as inc/my.inc and gets
    // the base back when read.
    ExchangePovrayOptions(*e, false, TPovExchangeMode::Monitor, o, nullptr, "/prog/");
    const std::string text = doc.ToString();
    // A monitor's copy names its paths defDir and so on; include names are stored relative.
    EXPECT_NE(text.find("defDir=\":prjDir:/pov/\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"inc/my.inc\""), std::string::npos) << text;
    // qLevel is written as lev plus two digits, bgColor as eight hex digits.
    EXPECT_NE(text.find("qLevel=\"lev09\""), std::string::npos) << text;
    EXPECT_NE(text.find("bgColor=\"00336699\""), std::string::npos) << text;
    TPovrayOptions back;
    ExchangePovrayOptions(*e, true, TPovExchangeMode::Monitor, back, nullptr, "/prog/");
    EXPECT_EQ(back, o);
}

// A monitor's XML with no Includes element takes the configuration's includes, and each missing
// attribute the configuration's value; an Includes element of its own replaces the list.
TEST(PovrayOptions, AMonitorWithoutIncludesInheritsTheConfiguration) {
    TPovrayOptions config;
    config.includes = {{"colors.inc", TPovIncludeKind::Free, TPovIncludeLocation::AfterHead}};
    config.lightMul = 2;
    const TPovrayOptions o = Load("<POV><Conversion colorPrefix=\"col\"/></POV>", TPovExchangeMode::Monitor, &config);
    EXPECT_EQ(o.includes, config.includes);
    EXPECT_EQ(o.lightMul, 2.0); // missing attributes take the configuration's values
    EXPECT_EQ(o.colorPrefix, "col");
    const TPovrayOptions own =
        Load("<POV><Includes><Include name=\"a.inc\" kind=\"free\" location=\"afterCams\"/></Includes></POV>",
             TPovExchangeMode::Monitor, &config);
    ASSERT_EQ(own.includes.size(), 1u);
    EXPECT_EQ(own.includes[0].location, TPovIncludeLocation::AfterCams);
}

// CheckOptions returns only the first failing check, in the order folder, script name, colour
// prefix, batch name, INI name; the batch name is checked only when genBAT is set, and each row
// mends the previous row's problem.
TEST(PovrayOptions, ChecksReportTheFirstProblemInOrder) {
    struct TCase {
        const char *dir, *file, *prefix, *bat, *ini;
        bool genBat;
        const char* expected; // the start of the message; "" when the options pass
    };
    const TCase cases[] = {
        {"", "", "", "", "", true, "No target folder"},
        {"/t/", "", "", "", "", true, "No file name has been given for the POV-Ray script"},
        {"/t/", "a:b.pov", "", "", "", true, "\"a:b.pov\" is not a valid file name"},
        {"/t/", "a.pov", "", "", "", true, "No color prefix"},
        {"/t/", "a.pov", "c", "", "", true, "No batch file name"},
        {"/t/", "a.pov", "c", "x|y.sh", "", true, "\"x|y.sh\" is not a valid file name"},
        {"/t/", "a.pov", "c", "", "", false, "No INI file name"},
        {"/t/", "a.pov", "c", "a.sh", "..", true, "\"..\" is not a valid file name"},
        {"/t/", "a.pov", "c", "a.sh", "a.ini", true, ""},
    };
    for (const TCase& c : cases) {
        TPovrayOptions o;
        o.dir = c.dir;
        o.fileName = c.file;
        o.colorPrefix = c.prefix;
        o.batName = c.bat;
        o.iniName = c.ini;
        o.genBAT = c.genBat;
        const std::string message = CheckOptions(o);
        // An empty expected text means all checks pass; otherwise rfind at position 0 tests that
        // the message starts with it.
        if (*c.expected == 0)
            EXPECT_EQ(message, "") << c.file;
        else
            EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
    }
}

// A project name holding ../ must not lift the script out of the target folder: the expanded file
// name keeps no / and no .. at all.
TEST(PovrayOptions, ExpandedNamesNeverAddAFolderLevel) {
    TPovrayOptions o;
    qv::TOutputPathNames names;
    names.prjDir = "/home/u/prj/";
    names.prjName = "../../etc/evil";
    names.aniName = "walk";
    ExpandPaths(o, names);
    EXPECT_EQ(o.dir, "/home/u/prj/exports/pov/");
    EXPECT_EQ(o.fileName.find('/'), std::string::npos) << o.fileName;
    EXPECT_EQ(o.fileName.find(".."), std::string::npos) << o.fileName;
}

} // namespace
