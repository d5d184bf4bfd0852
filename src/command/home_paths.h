// The program's home (where its resources live) and the resource directory.
#pragma once
#include <string>

extern std::string home_directory;
extern std::string resource_directory;
// Finds the home: SKEINORA_HOME, else the resources folder beside the executable or of the
// source tree. Returns true when one was found.
bool find_Skeinora_home();
