#pragma once
// The texts of the INI and batch files and POV-Ray's command line for an export of `frames` frames.
// POV-Ray is always started directly with an argument list; the batch file is a POSIX sh script written
// for the user to run by hand (LF line ends, every argument in single quotes).

#include "export/povray_options.h"

#include <string>
#include <vector>

namespace qv::exporter {

// The INI lines (without line ends): Input_File_Name, Quality, dimensions, output type and depth,
// Final_Frame when frames > 1, antialiasing, then the user's lines after a ";" comment.
std::vector<std::string> IniLines(const TPovrayOptions& o, int frames);
// The render options as POV-Ray arguments: +I"<script>" +Q<l> [+W<w> +H<h>] +F<letter><bits>
// [+KFF<n>] (+A<t> +R<d> +AM<m> | -A), then the extra parameters split at blanks.
std::vector<std::string> CommandLineArguments(const TPovrayOptions& o, int frames);
// The same joined by blanks (the form the script's header shows).
std::string CommandLineParams(const TPovrayOptions& o, int frames);
// What POV-Ray is started with: the INI file (in double quotes, as POV-Ray reads an argument as an
// option string) when one is generated, else CommandLineArguments.
std::vector<std::string> LaunchArguments(const TPovrayOptions& o, int frames);
// The batch file: "#!/bin/sh", a line that changes to the script's folder, and the POV-Ray command.
std::vector<std::string> BatchLines(const TPovrayOptions& o, int frames, const std::string& povrayExe);
// `text` in single quotes for sh ("'" becomes '\'').
std::string ShellQuote(const std::string& text);
// The POV-Ray program: the configured one, else "povray" from PATH.
std::string PovrayProgram(const std::string& configured);

} // namespace qv::exporter
