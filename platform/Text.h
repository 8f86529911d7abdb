// Byte-string helpers shared by the subsystems. Strings are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace text {

// Upper-cases the ASCII letters a to z only.
std::string UpperAscii(std::string s);

// Cuts text into lines at CR, LF or CR LF; a final line break adds no empty line.
std::vector<std::string> SplitLines(const std::string& s);

// The parts of the text between separators, in order; "a,,b" gives three
// parts unless empty parts are dropped.
std::vector<std::string> Split(const std::string& s, char sep, bool dropEmpty = false);

// The text without its last n characters (empty when it has n or fewer).
std::string DropLastChars(const std::string& s, size_t n);

// The last n characters of the text (all of it when shorter).
std::string LastChars(const std::string& s, size_t n);

// Replaces every occurrence of old, searched from the left; inserted text is
// not searched again. An empty old leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& old, const std::string& repl);

// True when the text can stand in a file name: none of \ / : * ? " < > |
// and no control character.
bool FileNameSafe(const std::string& s);

// Control characters (below 0x20, and DEL) as \xNN, so that a name can
// neither steer a terminal nor start a line of its own; a backslash stays as
// it is (paths are full of them).
std::string EscapeControls(const std::string& s);

// Wildcard match of * and ?, ASCII letters compared case-insensitively.
bool WildMatch(const std::string& mask, const std::string& name);

}  // namespace text
