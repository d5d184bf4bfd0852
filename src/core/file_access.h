// Opening files along the read, write and execute search paths.
#pragma once
#include <cstdio>
#include <string>

// mode begins with r (read list), w or a (write list) or x (execute list, opened for reading).
bool open_on_path(const std::string& name, const char* mode, FILE** out);
bool open_on_path_quietly(const std::string& name, const char* mode, FILE** out);
// Full path of the last successful open_on_path.
const std::string& last_opened_path();

// Raised while a command line taken from a file runs (a knot file's COMM section): every open
// for writing or appending is refused, and so are output redirection, the record file and Lua.
extern int untrusted_command_depth;
// True (after a complaint naming what) when files may not be written now.
bool file_writes_refused(const std::string& what);
