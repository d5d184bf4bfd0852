#include "core/file_access.h"

#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
std::string last_path;

bool open_impl(const std::string& name, const char* mode, FILE** out, bool quiet) {
  *out = nullptr;
  std::string m = mode;
  if (!m.empty() && m[0] == 'x') m = "r";
  const std::string& path = name;
  if ((m[0] == 'w' || m[0] == 'a') && par::noclobber) {
    if (FILE* probe = std::fopen(path.c_str(), "r")) {
      std::fclose(probe);
      print_message(format_text("file `%s' already exists, ignoring save...\n", path.c_str()));
      return false;
    }
  }
  if (FILE* f = std::fopen(path.c_str(), m.c_str())) {
    *out = f;
    last_path = path;
    return true;
  }
  if (!quiet) complain_with_string("!can't open file `%s'", name.c_str());
  return false;
}
}  // namespace

int untrusted_command_depth = 0;

bool file_writes_refused(const std::string& what) {
  if (untrusted_command_depth <= 0) return false;
  complain_with_string("!secure mode: `%s' refused, files may not be written", what.c_str());
  return true;
}

namespace {
bool writing_mode(const char* mode) { return mode && (mode[0] == 'w' || mode[0] == 'a'); }
}  // namespace

bool open_on_path(const std::string& name, const char* mode, FILE** out) {
  if (writing_mode(mode) && file_writes_refused(name)) {
    *out = nullptr;
    return false;
  }
  return open_impl(name, mode, out, false);
}
bool open_on_path_quietly(const std::string& name, const char* mode, FILE** out) {
  if (writing_mode(mode) && file_writes_refused(name)) {
    *out = nullptr;
    return false;
  }
  return open_impl(name, mode, out, true);
}
const std::string& last_opened_path() { return last_path; }
