// Opening files along the read, write and execute search paths.
#pragma once
#include <cstdio>
#include <string>

// mode begins with r (read list), w or a (write list) or x (execute list, opened for reading).
bool open_on_path(const std::string& name, const char* mode, FILE** out);
bool open_on_path_quietly(const std::string& name, const char* mode, FILE** out);
// Full path of the last successful open_on_path.
const std::string& last_opened_path();
