/*
 * Builds the texts and argument lists for POV-Ray from the render options and the frame count: the
 * INI lines, the argument list, a displayable form of it, the launch arguments and a sh batch
 * script. LaunchArguments chooses the INI file when one is generated and the argument list
 * otherwise. BatchLines single-quotes whatever LaunchArguments returns, so the batch file and the
 * direct launch give POV-Ray the same arguments.
 */
#include "export/povray_files.h"

#include "export/povray_writer.h"
#include "foundation/process.h"
#include "foundation/text_utils.h"

namespace qv::exporter {

namespace {

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

std::vector<std::string> IniLines(const TPovrayOptions& o, int frames) {
    std::vector<std::string> l;
    // A name with blanks is quoted; POV-Ray strips the quotes of an INI value.
    l.push_back("Input_File_Name=" +
                (o.fileName.find(' ') != std::string::npos ? Quoted(o.fileName) : o.fileName));
    l.push_back("Quality=" + std::to_string(o.qLevel));
    l.emplace_back();
    if (o.forceDims) {
        l.push_back("Height=" + std::to_string(o.dimH));
        l.push_back("Width=" + std::to_string(o.dimW));
        l.emplace_back();
    }
    l.push_back(std::string("Output_File_Type=") + PictureFormatLetter(o.picFormat));
    l.push_back("Bits_Per_Color=" + std::to_string(ColourDepthBits(o.colDepth)));
    l.emplace_back();
    // A single frame writes no Final_Frame line.
    if (frames > 1) {
        l.push_back("Final_Frame=" + std::to_string(frames));
        l.emplace_back();
    }
    l.push_back(std::string("Antialias=") + (o.antialias ? "true" : "false"));
    if (o.antialias) {
        l.push_back("Sampling_Method=" + std::string(o.recSamp ? "2" : "1"));
        l.push_back("Antialias_Depth=" + std::to_string(o.aaDepth));
        l.push_back("Antialias_Threshold=" + PovReal(o.aaThreshold));
    }
    std::vector<std::string> user;
    SplitText(Trim(o.iniUsrTxt), "\n", user, false);
    // If the text is empty after trimming, nothing is added, not even the comment header.
    if (!user.empty() && !(user.size() == 1 && user[0].empty())) {
        // POV-Ray's INI comments start with ";" ("//" is refused).
        l.push_back(";User specified options");
        for (std::string& line : user) {
            // A trailing CR is dropped from each line, because the writer adds its own line ends.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            l.push_back(line);
        }
    }
    return l;
}

std::vector<std::string> CommandLineArguments(const TPovrayOptions& o, int frames) {
    std::vector<std::string> a;
    a.push_back("+I" + Quoted(o.fileName));
    a.push_back("+Q" + std::to_string(o.qLevel));
    if (o.forceDims) {
        a.push_back("+W" + std::to_string(o.dimW));
        a.push_back("+H" + std::to_string(o.dimH));
    }
    a.push_back(std::string("+F") + PictureFormatLetter(o.picFormat) + std::to_string(ColourDepthBits(o.colDepth)));
    if (frames > 1) a.push_back("+KFF" + std::to_string(frames));
    if (o.antialias) {
        a.push_back("+A" + PovReal(o.aaThreshold));
        a.push_back("+R" + std::to_string(o.aaDepth));
        a.push_back("+AM" + std::string(o.recSamp ? "2" : "1"));
    } else {
        a.push_back("-A");
    }
    // The extra parameters always come last, so CommandLineParams can cut exactly that many
    // entries from the end.
    for (std::string& extra : SplitParameterTemplate(Trim(o.cmdParams), ""))
        a.push_back(std::move(extra));
    return a;
}

std::string CommandLineParams(const TPovrayOptions& o, int frames) {
    std::vector<std::string> a = CommandLineArguments(o, frames);
    // The extra parameters are shown as the user typed them.
    const size_t extras = SplitParameterTemplate(Trim(o.cmdParams), "").size();
    // The split extras are removed, and the trimmed original text is appended instead, keeping the
    // user's spacing and quoting in the displayed line.
    a.resize(a.size() - extras);
    std::string s = JoinText(a, " ");
    if (const std::string extra = Trim(o.cmdParams); !extra.empty()) s += " " + extra;
    return s;
}

std::vector<std::string> LaunchArguments(const TPovrayOptions& o, int frames) {
    // The double quotes belong to the argument itself. With the direct launch no shell removes
    // them, and in the batch file they end up inside the single quotes.
    if (o.genINI) return {Quoted(o.iniName)};
    return CommandLineArguments(o, frames);
}

std::string ShellQuote(const std::string& text) {
    std::string s = "'";
    for (const char c : text)
        s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

std::vector<std::string> BatchLines(const TPovrayOptions& o, int frames, const std::string& povrayExe) {
    std::string command = ShellQuote(PovrayProgram(povrayExe));
    for (const std::string& a : LaunchArguments(o, frames))
        command += " " + ShellQuote(a);
    // The cd into the script's own folder lets the relative file names resolve wherever the user
    // runs it from. If the cd fails, the script exits with status 1.
    return {"#!/bin/sh", "cd \"$(dirname \"$0\")\" || exit 1", command};
}

std::string PovrayProgram(const std::string& configured) {
    return configured.empty() ? std::string("povray") : configured;
}

} // namespace qv::exporter
