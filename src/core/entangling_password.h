// The entangling experiment's password: the experiment sets it, and the Dowker code's info
// file (`dowker -pinfo`) hands it on to the experiment's outside constructor. It lives down
// here because both the physics floor and the extras use it.
#pragma once
#include <string>

// "Wolfsbane" until configured; the preferences script (pref.sks) may set it with
// `entangling -password WORD`. It is never printed: users see one "*" per character.
extern std::string entangling_password;
std::string masked_password(const std::string& password);
