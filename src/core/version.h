// Version, prompt and architecture.
#pragma once
#include <string>

extern const float version_number;
extern const int build_number;
extern std::string build_suffix;
extern std::string prompt_string;

void set_build_suffix();
// The processor the program runs on, and the operating system ("Linux").
std::string get_arch_string();
std::string get_system_name();
std::string build_description();
void register_version_commands();
