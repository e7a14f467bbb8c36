/*
 * Lays text out for a terminal. OutputWidth asks the terminal behind std::cout or std::cerr for
 * its width. WrapText fills lines greedily word by word, keeping bracketed groups together when
 * asked and cutting words that cannot fit. ShownWidth counts columns with tab stops every eight
 * columns.
 */
#include "apps/qvx/text_layout.h"

#include <algorithm>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qvx {

namespace {

// Splits at blanks; with `keepGroups` not at blanks inside brackets.
std::vector<std::string> Words(const std::string& text, bool keepGroups) {
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    // An unmatched ']' is ignored, and an unclosed '[' keeps the rest of the text as one word.
    // Runs of blanks never produce empty words.
    for (char c : text) {
        if (keepGroups && c == '[') ++depth;
        if (keepGroups && c == ']' && depth > 0) --depth;
        if (c == ' ' && depth == 0) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

} // namespace

int OutputWidth(const std::ostream& out) {
    int fd = -1;
    // Streams are recognised only by identity, so any other stream, such as a string stream, gets
    // 80.
    if (&out == &std::cout) fd = STDOUT_FILENO;
    if (&out == &std::cerr) fd = STDERR_FILENO;
    winsize size{};
    if (fd < 0 || !isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return std::max(40, static_cast<int>(size.ws_col));
}

std::vector<std::string> WrapText(const std::string& text, int width, int firstIndent, int restIndent,
                                  bool keepGroups) {
    std::vector<std::string> lines;
    std::string line(static_cast<size_t>(firstIndent), ' ');
    size_t indent = line.size();
    // The limit is at least restIndent + 10, so every continuation line has room for ten
    // characters.
    const auto limit = static_cast<size_t>(std::max(width, restIndent + 10));
    auto newLine = [&] {
        lines.push_back(line);
        line.assign(static_cast<size_t>(restIndent), ' ');
        indent = line.size();
    };
    auto place = [&](const std::string& word) {
        // A word moves to a new line only when the current line already holds a word past its
        // indent; a line is never left empty.
        if (line.size() > indent && line.size() + 1 + word.size() > limit) newLine();
        if (line.size() > indent) line += ' ';
        // A word longer than any line is cut into pieces that fill lines.
        for (size_t at = 0; at < word.size();) {
            if (line.size() >= limit) newLine();
            // For example, with limit 20 and an indent of 6, a 30-character word puts 14
            // characters here and 16 on the next line.
            const size_t take = std::min(word.size() - at, limit - line.size());
            line += word.substr(at, take);
            at += take;
        }
    };
    for (const std::string& word : Words(text, keepGroups)) {
        // A group with blanks that would overflow even a fresh continuation line is placed word by
        // word.
        if (word.find(' ') != std::string::npos && static_cast<size_t>(restIndent) + word.size() > limit) {
            // A group too long for a line of its own: its words as they come.
            for (const std::string& part : Words(word, false))
                place(part);
        } else {
            place(word);
        }
    }
    // An empty line is still returned for empty text, so callers always get at least one line.
    if (line.size() > indent || lines.empty()) lines.push_back(line);
    return lines;
}

size_t ShownWidth(const std::string& line) {
    size_t column = 0;
    for (char c : line)
        column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
}

} // namespace qvx
