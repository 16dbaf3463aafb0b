#pragma once
#include <string>

// The folder of the running executable, without a trailing separator (a root stays "/").
// ZENTOBA_HOME, when set and not empty, names the folder instead: tests and portable
// installations run from a folder of their own.
std::string GetProgramDirectory();
