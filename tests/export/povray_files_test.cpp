// The INI file, POV-Ray's command line and the batch file, byte for byte.

#include "export/povray_files.h"
#include "export/povray_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::exporter;

// Options as they are after path expansion: the folder and all three file names filled in,
// everything else at its defaults.
TPovrayOptions Expanded() {
    TPovrayOptions o;
    o.dir = "/tmp/x/";
    o.fileName = "x.pov";
    o.iniName = "x.ini";
    o.batName = "x.sh";
    return o;
}

// Joins the INI lines with CRLF, the line ends the export writes.
std::string Ini(const TPovrayOptions& o, int frames) {
    TPovLineWriter w;
    w.lines = IniLines(o, frames);
    return w.Text("\r\n");
}

TEST(PovrayFiles, DefaultIniOfOneFrame) {
    EXPECT_EQ(Ini(Expanded(), 1), "Input_File_Name=x.pov\r\n"
                                  "Quality=11\r\n"
                                  "\r\n"
                                  "Height=450\r\n"
                                  "Width=800\r\n"
                                  "\r\n"
                                  "Output_File_Type=N\r\n"
                                  "Bits_Per_Color=24\r\n"
                                  "\r\n"
                                  "Antialias=true\r\n"
                                  "Sampling_Method=1\r\n"
                                  "Antialias_Depth=3\r\n"
                                  "Antialias_Threshold=0.3000\r\n");
}

// A blank in the scene name brings quotes, forceDims off drops Height and Width, and the user text
// is trimmed line by line, its empty lines dropped, under a ";User specified options" header.
TEST(PovrayFiles, IniOfAnAnimationWithUserLinesAndNoAntialiasing) {
    TPovrayOptions o = Expanded();
    o.fileName = "a b.pov";
    o.forceDims = false;
    o.antialias = false;
    o.picFormat = TPovPicFormat::Tga;
    o.colDepth = TPovColDepth::Bit8;
    o.iniUsrTxt = "  Display=off\r\nVerbose=on\n\n";
    // POV-Ray refuses "//" comments in an INI file; ";" is its comment.
    EXPECT_EQ(Ini(o, 200), "Input_File_Name=\"a b.pov\"\r\n"
                           "Quality=11\r\n"
                           "\r\n"
                           "Output_File_Type=T\r\n"
                           "Bits_Per_Color=8\r\n"
                           "\r\n"
                           "Final_Frame=200\r\n"
                           "\r\n"
                           "Antialias=false\r\n"
                           ";User specified options\r\n"
                           "Display=off\r\n"
                           "Verbose=on\r\n");
}

TEST(PovrayFiles, CommandLineOfTheDefaults) {
    // "sysDef" has no Unix form: it is written as PNG. No +KFF for one frame.
    EXPECT_EQ(CommandLineParams(Expanded(), 1), "+I\"x.pov\" +Q11 +W800 +H450 +FN24 +A0.3000 +R3 +AM1");
    // With antialias off, -A replaces +A, +R and +AM, so recSamp adds nothing; twelve frames add
    // +KFF12, and the user's words are trimmed and appended.
    TPovrayOptions o = Expanded();
    o.antialias = false;
    o.recSamp = true;
    o.cmdParams = "  -D +O\"out put.png\" ";
    EXPECT_EQ(CommandLineParams(o, 12), "+I\"x.pov\" +Q11 +W800 +H450 +FN24 +KFF12 -A -D +O\"out put.png\"");
    // As arguments, a file with blanks keeps its quotes inside the argument; the user's words are split.
    EXPECT_EQ(CommandLineArguments(o, 12),
              (std::vector<std::string>{"+I\"x.pov\"", "+Q11", "+W800", "+H450", "+FN24", "+KFF12", "-A", "-D",
                                        "+Oout put.png"}));
}

TEST(PovrayFiles, LaunchArgumentsNameTheIniInQuotes) {
    TPovrayOptions o = Expanded();
    o.iniName = "a b.ini";
    EXPECT_EQ(LaunchArguments(o, 5), (std::vector<std::string>{"\"a b.ini\""}));
    // Without an INI the launch falls back to the full argument list, starting with the scene.
    o.genINI = false;
    EXPECT_EQ(LaunchArguments(o, 5).front(), "+I\"x.pov\"");
}

TEST(PovrayFiles, BatchFileIsAShScriptWithSingleQuotedArguments) {
    TPovrayOptions o = Expanded();
    TPovLineWriter w;
    w.lines = BatchLines(o, 1, "");
    EXPECT_EQ(w.Text("\n"), "#!/bin/sh\n"
                            "cd \"$(dirname \"$0\")\" || exit 1\n"
                            "'povray' '\"x.ini\"'\n");
    o.genINI = false;
    // A quote and a $( ) in the name: every argument is wrapped in single quotes and an inner
    // quote becomes '\'' so the shell expands nothing.
    o.fileName = "it's $(rm -rf).pov";
    o.cmdParams = "-D";
    // The empty path above wrote 'povray'; a given path is quoted as one word, blank included.
    w.lines = BatchLines(o, 3, "/opt/pov ray/povray");
    EXPECT_EQ(w.lines.back(), "'/opt/pov ray/povray' '+I\"it'\\''s $(rm -rf).pov\"' '+Q11' '+W800' '+H450' "
                              "'+FN24' '+KFF3' '+A0.3000' '+R3' '+AM1' '-D'");
}

// PovReal rounds to four places and prints no minus on zero; ToPovIdentifier turns each run of
// non-alphanumeric characters into one underscore and adds a leading one before a digit.
TEST(PovrayFormats, NumbersNamesAndTimes) {
    EXPECT_EQ(PovReal(-0.0), "0.0000");
    EXPECT_EQ(PovReal(-0.00001), "0.0000");
    EXPECT_EQ(PovReal(12.34567), "12.3457");
    EXPECT_EQ(ToPovIdentifier("parts/3001.dat"), "parts_3001_dat");
    EXPECT_EQ(ToPovIdentifier("3001.dat"), "_3001_dat");
    EXPECT_EQ(ToPovIdentifier("/usr/share/ldraw/parts/s\\3001s01.dat"), "_usr_share_ldraw_parts_s_3001s01_dat");
    EXPECT_EQ(ToPovIdentifier("a--b__c.dat"), "a_b_c_dat");
    // The last field counts leftover frames, not hundredths: 3600*25+61*25+7 frames at 25 per
    // second are 1 h, 1 min, 1 s and 7 frames, shown as 1:01:01.07.
    EXPECT_EQ(FrameTimeText(100, 25), "0:00:04.00");
    EXPECT_EQ(FrameTimeText(3600 * 25 + 61 * 25 + 7, 25), "1:01:01.07");
    TPovLineWriter w;
    w.AddBanner('=', "Consts", 1);
    ASSERT_EQ(w.lines.size(), 2u);
    // A banner line is 140 characters: 2 for //, 4 fill, 6 for Consts and 128 fill. The call with
    // 1 adds two lines, the one with 0 only one.
    EXPECT_EQ(w.lines[0], "//====Consts" + std::string(128, '='));
    EXPECT_EQ(w.lines[0].size(), 140u);
    w.AddBanner('-', "", 0);
    EXPECT_EQ(w.lines[2], "//" + std::string(138, '-'));
    w.Indent();
    // After Indent the centred comment starts with one space before the //.
    w.AddCentredComment("abcd");
    EXPECT_EQ(w.lines[3], " //" + std::string(66, ' ') + "abcd");
}

} // namespace
