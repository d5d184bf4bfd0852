// The entangling experiment's password: the experiment sets it, and the Dowker code's info
// file (`dowker -pinfo`) hands it on to the experiment's outside constructor. It lives down
// here because both the physics floor and the extras use it.
#pragma once
#include <string>

// The value when nothing is configured.
extern const char* const kDefaultEntanglingPassword;
// A setting: its value at start-up is the one configured in the user's folder (the first line
// of ~/.Skeinora/entangling-password, a private file), else the default; `entangling
// -password WORD` (typed, or in the preferences script pref.sks) changes it for the run. It is
// never printed: users see one "*" per character.
extern std::string entangling_password;
// The name of the configuration file in the user's folder.
extern const char* const kEntanglingPasswordFile;
// Takes the configured value from folder/entangling-password when that is a regular file
// with a first line that is not empty; otherwise the setting keeps its value.
void load_configured_entangling_password(const std::string& folder);
std::string masked_password(const std::string& password);
