// Turns a program path (a backslash is a separator) into the name of an existing file where one matches.
#pragma once

#include <string>
#include <string_view>

// Replaces every '\' by '/'. When the result does not exist, each component that does not exist is
// looked up in its folder without regard to ASCII case; components with no match are kept as given.
std::string ResolvePath(std::string_view path);

// True when a name taken from outside (a formula, a contract, an account) can become one file name
// inside its folder: not empty, no separator, no "." or "..", no control byte.
bool IsSafeFileName(std::string_view name);
