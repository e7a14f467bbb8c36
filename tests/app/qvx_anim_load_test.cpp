// qvx package check, package resave and anim eval on animations stored awkwardly: items without a name,
// containers stored twice, actions aimed at an element of the other value class.

#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::RunQvx;

// A package with one animation "A" holding `content`, written into `dir`.
std::string WritePackage(const qvtest::TTempDir& dir, const std::string& content) {
    // The file name matters: the check reports this animation as "in.A".
    const std::string path = (dir / "in.qpk").string();
    qvtest::WriteFile(path,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<QuarvenithPackage strucVer=\"1.2\">\n <Animations>\n  <animation name=\"A\">\n" +
                          content + "\n  </animation>\n </Animations>\n</QuarvenithPackage>\n");
    return path;
}

// Returns the check output from the "problems:" heading to the end, or an empty string when the
// heading is missing, so any search in it fails.
std::string Problems(const std::string& checkOutput) {
    const size_t at = checkOutput.find("problems:\n");
    return at == std::string::npos ? std::string() : checkOutput.substr(at);
}

// Each item without a name gets a warning and a repaired name, numbered for the light, camera and
// channel and plain for the monitor. Resave writes the repaired names into the file, and checking
// the resaved file reports no problems.
TEST(QvxAnimLoad, NamelessItemsAreNamedInTheCheckAndKeptByResave) {
    qvtest::TTempDir dir;
    const std::string in = WritePackage(
        dir, "<Lights><DirectionalLights><Light/></DirectionalLights></Lights>"
             "<Cameras><ThirdPersonCameras><Camera/></ThirdPersonCameras></Cameras>"
             "<Monitors><Monitor/></Monitors>"
             "<sequences><sequence name=\"S\"><channels><channel name=\"C\"/><channel/></channels></sequence>"
             "</sequences>");
    const qvtest::TQvxResult check = RunQvx({"package", "check", in});
    ASSERT_EQ(check.code, 0) << check.err;
    const std::string problems = Problems(check.out);
    for (const char* line :
         {"Warning: A \"directionalLight\" item has no name.",
          "Warning: A \"thirdPersonCamera\" item has no name.", "Warning: A \"monitor\" item has no name.",
          "Warning: A \"channel\" item has no name.", "repaired name: directionalLight:  -> Light 1",
          "repaired name: thirdPersonCamera:  -> Camera 1", "repaired name: monitor:  -> Monitor",
          "repaired name: channel:  -> Channel 1"})
        EXPECT_NE(problems.find(line), std::string::npos) << line << "\n" << check.out;

    const std::string out = (dir / "out.qpk").string();
    const qvtest::TQvxResult resave = RunQvx({"package", "resave", in, out});
    ASSERT_EQ(resave.code, 0) << resave.err;
    const std::string saved = qvtest::ReadFile(out);
    for (const char* element : {"<Light name=\"Light 1\"", "<Camera name=\"Camera 1\"",
                                "<Monitor name=\"Monitor\"", "<channel name=\"Channel 1\""})
        EXPECT_NE(saved.find(element), std::string::npos) << element << "\n" << saved;
    const qvtest::TQvxResult again = RunQvx({"package", "check", out});
    EXPECT_EQ(Problems(again.out), "problems:\n  none\n") << again.out;
}

// The two variables containers are merged with a warning. With init2Rest set, each variable starts
// at its rest value and not its stored value, so frame 0 shows 1 2 3 4 rather than 7 8 10 13.
// Nothing is reported as removed.
TEST(QvxAnimLoad, VariablesInASecondContainerStartFromRestAndNothingIsRemoved) {
    qvtest::TTempDir dir;
    const auto var = [](const char* name, int rest, int value) {
        return "<variable name=\"" + std::string(name) +
               "\" init2Rest=\"true\" rangeMode=\"unRes\" value=\"" + std::to_string(value) + "\" rest=\"" +
               std::to_string(rest) + "\"/>";
    };
    const std::string in = WritePackage(
        dir,
        "<Playback sequence=\"S\" fps=\"10\"/>"
        "<variables><anaVarialbes>" +
            var("A", 1, 7) + var("B", 2, 8) + "</anaVarialbes></variables><variables><anaVarialbes>" +
            var("C", 3, 10) + var("D", 4, 13) +
            "</anaVarialbes></variables><sequences><sequence name=\"S\" duration=\"1000\"/></sequences>");
    const qvtest::TQvxResult eval =
        RunQvx({"anim", "eval", in, "--animation", "A", "--frames", "0:0", "--element", "A.value",
                "--element", "B.value", "--element", "C.value", "--element", "D.value"});
    ASSERT_EQ(eval.code, 0) << eval.err;
    // Rows are tab separated: frame, time, then one column per element in the order requested.
    EXPECT_NE(eval.out.find("\n0\t0\t1\t2\t3\t4\n"), std::string::npos) << eval.out;

    const qvtest::TQvxResult check = RunQvx({"package", "check", in});
    ASSERT_EQ(check.code, 0) << check.err;
    EXPECT_NE(Problems(check.out).find(
                  "Warning: \"in.A\" holds 2 \"variables\" elements; they were merged into one."),
              std::string::npos)
        << check.out;
    EXPECT_EQ(Problems(check.out).find("removed item"), std::string::npos) << check.out;
}

// An increment aimed at a binary variable and a bit pattern aimed at an analogue one are each
// reported and left unbound, so neither action changes its target.
TEST(QvxAnimLoad, AnActionOnAnElementOfTheOtherClassIsReportedAndLeavesItAlone) {
    qvtest::TTempDir dir;
    const std::string in = WritePackage(
        dir,
        "<Playback sequence=\"S\" fps=\"10\"/>"
        "<variables><anaVarialbes><variable name=\"N\" rangeMode=\"unRes\" value=\"7.0000\" rest=\"7.0000\"/>"
        "</anaVarialbes><binVarialbes><variable name=\"F\" value=\"true\" rest=\"true\"/></binVarialbes>"
        "</variables><sequences><sequence name=\"S\" duration=\"1000\"><channels><channel name=\"C\">"
        "<aniActions><aniActionInc name=\"Up\" target=\"F.value\" value=\"10.0000\" interval=\"100\" "
        "duration=\"500\"/><aniActionBinFreqGen name=\"Wave\" target=\"N.value\" interval=\"100\" "
        "duration=\"500\" pattern=\"0110\"/></aniActions></channel></channels></sequence></sequences>");
    const qvtest::TQvxResult check = RunQvx({"package", "check", in});
    ASSERT_EQ(check.code, 0) << check.err;
    for (const char* line :
         {"Warning: Action \"Up\" of sequence \"S\" drives an analogue value, but its target \"F.value\" is "
          "binary; the action is unbound.",
          "Warning: Action \"Wave\" of sequence \"S\" drives a binary value, but its target \"N.value\" is "
          "analogue; the action is unbound."})
        EXPECT_NE(Problems(check.out).find(line), std::string::npos) << line << "\n" << check.out;

    const qvtest::TQvxResult eval = RunQvx({"anim", "eval", in, "--animation", "A", "--frames", "0:9",
                                            "--element", "N.value", "--element", "F.value"});
    ASSERT_EQ(eval.code, 0) << eval.err;
    // At 10 fps each frame is 100 ms, so frame n is at time n*100, and N stays 7 and F stays true
    // throughout.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_NE(
            eval.out.find("\n" + std::to_string(frame) + "\t" + std::to_string(frame * 100) + "\t7\ttrue\n"),
            std::string::npos)
            << frame << "\n"
            << eval.out;
}

} // namespace
