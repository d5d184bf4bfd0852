// Internal files: named command scripts held in memory as lists of lines, written line by line
// and run like a script file (reading ":NAME" runs the internal file NAME). Also the `file`
// command, which opens a file in the user's text editor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct InternalFile {
  std::string name;
  std::vector<std::string> lines;
  bool open = true;
};

// A new, empty, open file under the next handle; the name now refers to it (an earlier file of
// that name stays in the table but is no longer reachable by name).
std::int32_t open_internal_file(const std::string& name);
// Appends a line to an open file; a closed or unknown handle complains.
void write_internal_line(std::int32_t handle, const std::string& text);
void write_internal_line_by_name(const std::string& name, const std::string& text);
void close_internal_file(std::int32_t handle);
void close_internal_file_by_name(const std::string& name);
// The handle of the name, or 0 after complaining.
std::int32_t find_internal_file(const std::string& name);
// Executes every line of the file in order; 0 when there is no such file.
int run_internal_file(const std::string& name);
// Empties both tables; handles keep counting up.
void clear_internal_files();
// The file under a handle, or null.
const InternalFile* internal_file(std::int32_t handle);

// Installs the ":NAME" reader and registers `file`.
void register_file_commands();
