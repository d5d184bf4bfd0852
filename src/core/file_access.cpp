#include "core/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <vector>

#include "core/atomic_output.h"
#include "core/complain.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"

int complain_if_not_found = 1;
int remember_opened_path = 0;
int try_home_once = 0;
std::string scratch_directory;
int temporary_file_counter = 0;

namespace {
std::string last_path;
SearchPlace last_place = SearchPlace::kAdded;

enum class Attempt { opened, missing, not_regular, refused };

// A folder met on the way is remembered, for the complaint.
bool folder_seen = false;
// Set while a lookup only asks which regular file a read would open (path_to_read): the
// folders it looks in are gathered here.
std::vector<std::string>* probe_folders = nullptr;

Attempt try_path(const std::string& path, FILE** out) {
  if (probe_folders) {
    // Looked at, not opened: what the open would find.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return Attempt::missing;
    if (S_ISDIR(st.st_mode)) {
      folder_seen = true;
      return Attempt::missing;
    }
    if (!S_ISREG(st.st_mode)) return Attempt::not_regular;
    if (::access(path.c_str(), R_OK) != 0) return Attempt::missing;
    last_path = path;
    return Attempt::opened;
  }
  ReadOpen why = ReadOpen::kMissing;
  FILE* f = open_regular_file(path, &why);
  if (par::Debug >= 1000) {
    std::printf(f ? "found `%s'\n" : "not found `%s'\n", path.c_str());
    std::fflush(stdout);
  }
  if (why == ReadOpen::kFolder) folder_seen = true;
  if (why == ReadOpen::kNotRegular) return Attempt::not_regular;
  if (why == ReadOpen::kOffReadPath) return Attempt::refused;
  if (!f) return Attempt::missing;
  *out = f;
  last_path = path;
  return Attempt::opened;
}

// Which entries of a list may serve a lookup: all, the program's own files ("@NAME": not the
// working folder), or the home's folders alone ("@@NAME").
enum class Lookup { kAny, kOwnFile, kHomeOnly };

Lookup lookup_of(const std::string& given, std::string& name) {
  if (given.compare(0, 2, "@@") == 0) {
    name = given.substr(2);
    return Lookup::kHomeOnly;
  }
  if (!given.empty() && given[0] == '@') {
    name = given.substr(1);
    return Lookup::kOwnFile;
  }
  name = given;
  return Lookup::kAny;
}

bool entry_serves(const SearchPathEntry& entry, Lookup lookup) {
  switch (lookup) {
    case Lookup::kAny: return true;
    case Lookup::kOwnFile: return entry.place != SearchPlace::kWorkingFolder || working_folder_serves;
    case Lookup::kHomeOnly: return entry.place == SearchPlace::kHome;
  }
  return false;
}

int own_script_depth = 0;

Attempt open_along_paths(const std::string& given, const char* mode_text, FILE** out) {
  const char letter = mode_text ? mode_text[0] : 0;
  std::string name;
  Lookup lookup = lookup_of(given, name);
  // A name that a line of our own script gives is one of our own files.
  if (lookup == Lookup::kAny && own_script_depth > 0) lookup = Lookup::kOwnFile;
  last_place = SearchPlace::kAdded;
  // The temporary location was chosen by the user (`path -temp`): it serves all but the home's.
  if (temporary_search_location && letter != 'x' && !name.empty() && lookup != Lookup::kHomeOnly) {
    if (probe_folders) probe_folders->push_back(*temporary_search_location);
    Attempt a = try_path(*temporary_search_location + "/" + name, out);
    if (a == Attempt::opened) {
      if (par::Debug) std::fprintf(stderr, "opened from temporary location `%s'\n", last_path.c_str());
      return a;
    }
    if (a == Attempt::not_regular || a == Attempt::refused) return a;
  }
  SearchPathList* list = search_path_list_for(letter == 'x' ? 'x' : 'r');
  if (list && !name.empty()) {
    for (const SearchPathEntry& entry : *list) {
      const bool absolute = name[0] == '/';
      if (!absolute && !entry_serves(entry, lookup)) continue;
      std::string path = absolute || entry.directory == "." ? name : entry.directory + "/" + name;
      if (probe_folders && !absolute) probe_folders->push_back(entry.directory);
      if (par::Debug && !probe_folders) print_message_string(format_text("looking for `%s'\n", path.c_str()));
      if (par::Debug >= 1000 && !probe_folders) {
        std::printf("try `%s'\n", path.c_str());
        std::fflush(stdout);
      }
      Attempt a = try_path(path, out);
      if (a == Attempt::opened) last_place = absolute ? SearchPlace::kAdded : entry.place;
      if (a != Attempt::missing) return a;
      if (absolute) break;
    }
  }
  if (try_home_once) {
    try_home_once = 0;
    if (!name.empty()) return try_path(home_directory + "/" + name, out);
  }
  return Attempt::missing;
}

bool open_impl(const std::string& given, const char* mode, FILE** out, bool quiet) {
  std::string name;
  lookup_of(given, name);
  // The quiet request and the request for the path apply to this one call.
  quiet = quiet || !complain_if_not_found;
  complain_if_not_found = 1;
  remember_opened_path = 0;
  *out = nullptr;
  folder_seen = false;
  // Every file is written by the one writer (atomic_output.h): this opens for reading only.
  if (!mode || (mode[0] != 'r' && mode[0] != 'x')) {
    complain_with_string("!`%s' may only be opened for reading here", name.c_str());
    return false;
  }
  if (read_off_path_refused(name, name)) return false;
  Attempt a = open_along_paths(given, mode, out);
  if (a == Attempt::not_regular)
    complain_with_string("!`%s' is not a regular file", name.c_str());
  else if (a == Attempt::missing && folder_seen && !quiet)
    complain_with_string("!`%s' is a folder, not a file", name.c_str());
  else if (a == Attempt::missing && !quiet)
    complain_with_string("!can't open file `%s'", name.c_str());
  return a == Attempt::opened;
}
}  // namespace

int untrusted_command_depth = 0;

int secure_input_depth = 0;

bool running_untrusted() { return untrusted_command_depth > 0 || secure_input_depth > 0; }

namespace {
// The budget of the outermost untrusted source now open: where its clock started, and whether
// its refusal has been said.
int work_depth = 0;
double work_started = 0.0;
bool work_refusal_said = false;
// The refusals said in the source so far: a repeated line that is refused again is refused
// quietly.
std::set<std::string> refusals_said;

// Seconds of the processor used by the whole process (every thread of it): the work a line
// causes in helpers of ours counts too, the time it waits on nothing does not.
double processor_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void begin_untrusted_work() {
  if (work_depth++ > 0) return;
  work_started = processor_seconds();
  work_refusal_said = false;
  refusals_said.clear();
}
}  // namespace

UntrustedWork::UntrustedWork(bool active) : active_(active) {
  if (active_) begin_untrusted_work();
}

UntrustedWork::~UntrustedWork() {
  if (active_) --work_depth;
}

UntrustedOrigin::UntrustedOrigin(Kind kind, bool active) {
  if (!active) return;
  depth_ = kind == kFileData ? &untrusted_command_depth : &secure_input_depth;
  ++*depth_;
  begin_untrusted_work();
}

UntrustedOrigin::~UntrustedOrigin() {
  if (!depth_) return;
  --*depth_;
  --work_depth;
}

bool untrusted_budget_spent() {
  if (!running_untrusted() || work_depth == 0) return false;
  if (processor_seconds() - work_started <= kUntrustedCpuSeconds) return false;
  if (!work_refusal_said)
    complain_with_int("!secure mode: the rest of these lines refused, lines from a file's data, a message or secure "
                      "input may use at most %d seconds of the processor at a time",
                      kUntrustedCpuSeconds);
  work_refusal_said = true;
  return true;
}

bool untrusted_size_refused(const std::string& command, long long beads, long long limit) {
  if (!running_untrusted() || beads <= limit) return false;
  complain_once_in_source(format_text("!secure mode: `%s' refused, from a file's data or in secure mode it takes links "
                                      "of at most %lld beads (this one has %lld)",
                                      command.c_str(), limit, beads));
  return true;
}

void complain_once_in_source(const std::string& message) {
  if (work_depth > 0 && !refusals_said.insert(message).second) return;
  complain(message);
}

std::string own_file(const std::string& name) { return "@" + name; }

OwnScriptLines::OwnScriptLines(bool active) : active_(active) {
  if (active_) ++own_script_depth;
}

OwnScriptLines::~OwnScriptLines() {
  if (active_) --own_script_depth;
}

bool running_own_script() { return own_script_depth > 0; }

namespace {
bool inside_folder(const std::string& path, const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return false;
  const std::string f = folder.back() == '/' ? folder : folder + "/";
  return path.compare(0, f.size(), f) == 0;
}
}  // namespace

bool opened_own_file(const std::string& given) {
  if ((!given.empty() && given[0] == '@') || own_script_depth > 0 || last_place == SearchPlace::kHome) return true;
  // A path named whole (such as one in the resource folder) is ours when it lies in the home
  // (never when the home is the root folder).
  if (home_directory.empty()) return false;
  std::error_code ec;
  const std::string path = std::filesystem::absolute(last_path, ec).lexically_normal().string();
  const std::string home = std::filesystem::absolute(home_directory, ec).lexically_normal().string();
  return !ec && home != "/" && inside_folder(path, home);
}

bool is_plain_file_name(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name)
    if (c == '/' || c < 32 || c == 127) return false;
  return true;
}

namespace {
bool climbs_out(const std::string& name) {
  return name == ".." || name.compare(0, 3, "../") == 0 || name.find("/../") != std::string::npos ||
         (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0);
}
}  // namespace

bool name_stays_in_folder(const std::string& name) { return !name.empty() && name[0] != '/' && !climbs_out(name); }

bool read_off_path_refused(const std::string& name, const std::string& what) {
  if (!running_untrusted()) return false;
  bool off_path = name.empty() || climbs_out(name);
  if (!off_path && name[0] == '/') {
    const std::string normal = std::filesystem::path(name).lexically_normal().string();
    off_path = !in_scratch_directory(normal);
    for (const SearchPathEntry& entry : read_path_list)
      if (inside_folder(normal, entry.directory)) off_path = false;
  }
  if (off_path)
    complain_with_string("!secure mode: `%s' refused, files off the read path may not be read", what.c_str());
  return off_path;
}

bool file_writes_refused(const std::string& what) {
  if (!running_untrusted()) return false;
  complain_with_string("!secure mode: `%s' refused, files may not be written", what.c_str());
  return true;
}


bool write_whole_file_on_path(const std::string& name, const std::string& text, bool append, std::string* full_path) {
  AtomicOutput out;
  if (!out.open(name, append ? AtomicOutput::Mode::kAppend : AtomicOutput::Mode::kReplace)) return false;
  if (std::fwrite(text.data(), 1, text.size(), out.file()) != text.size()) out.fail();
  if (!out.commit()) return false;
  if (full_path) *full_path = out.path();
  return true;
}

bool open_on_path(const std::string& name, const char* mode, FILE** out) { return open_impl(name, mode, out, false); }
bool open_on_path_quietly(const std::string& name, const char* mode, FILE** out) {
  return open_impl(name, mode, out, true);
}

namespace {
// The folder's real path (links resolved), "/"-terminated; empty when it cannot be had.
std::string real_folder(const std::string& folder) {
  if (folder.empty()) return {};
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return {};
  std::string text = real;
  std::free(real);
  return text.back() == '/' ? text : text + "/";
}

// Whether the open file lies in a folder that untrusted lines may read, by the path its
// descriptor names (after every link): a file of the working folder that is a link to another
// user's files, or a folder link on the way there, is found out here whatever its name says.
// Refused (after a complaint naming the path) otherwise, and when the path cannot be told.
bool opened_where_untrusted_lines_read(int fd, const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer - 1);
  const std::string real = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  std::vector<std::string> folders;
  for (const SearchPathEntry& entry : read_path_list) folders.push_back(entry.directory);
  if (temporary_search_location) folders.push_back(*temporary_search_location);
  folders.push_back(home_directory);
  folders.push_back(scratch_directory);
  if (!real.empty() && real[0] == '/')
    for (const std::string& folder : folders) {
      const std::string f = real_folder(folder);
      // The root folder is no folder of ours, whatever a list holds.
      if (f.size() > 1 && real.compare(0, f.size(), f) == 0) return true;
    }
  complain_with_string("!secure mode: `%s' refused, it leads off the read path", path.c_str());
  return false;
}
}  // namespace

FILE* open_regular_file(const std::string& path, ReadOpen* why) {
  ReadOpen local = ReadOpen::kMissing;
  ReadOpen& result = why ? *why : local;
  result = ReadOpen::kMissing;
  // Not blocking, so that opening a FIFO never waits for a writer; what is not a regular file
  // is refused on the open file itself, so nothing can be put in its place in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENXIO) result = ReadOpen::kNotRegular;
    return nullptr;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) result = ReadOpen::kFolder;
    else result = ReadOpen::kNotRegular;
    ::close(fd);
    return nullptr;
  }
  if (running_untrusted() && !opened_where_untrusted_lines_read(fd, path)) {
    result = ReadOpen::kOffReadPath;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, 0);
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  result = ReadOpen::kOpened;
  return f;
}

bool in_scratch_directory(const std::string& path) {
  return !scratch_directory.empty() && path.size() > scratch_directory.size() &&
         path.compare(0, scratch_directory.size(), scratch_directory) == 0 && path[scratch_directory.size()] == '/';
}

std::string path_to_read(const std::string& name, std::vector<std::string>* folders) {
  // A probe is no open: what the last open found, and the one-time try of the home, stay.
  const std::string saved_path = last_path;
  const SearchPlace saved_place = last_place;
  const int saved_home_once = try_home_once;
  try_home_once = 0;
  std::vector<std::string> looked_in;
  probe_folders = folders ? folders : &looked_in;
  FILE* f = nullptr;
  const Attempt a = open_along_paths(name, "r", &f);
  probe_folders = nullptr;
  std::string found = a == Attempt::opened ? last_path : std::string();
  last_path = saved_path;
  last_place = saved_place;
  try_home_once = saved_home_once;
  return found;
}

const std::string& last_opened_path() { return last_path; }

SearchPlace last_opened_place() { return last_place; }

std::string last_opened_absolute_path() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(last_path, ec);
  return ec ? last_path : p.lexically_normal().string();
}

bool exists_on_path(const std::string& name) {
  FILE* f = nullptr;
  if (!open_on_path_quietly(name, "r", &f)) return false;
  std::fclose(f);
  return true;
}

std::string find_on_execute_list(const std::string& name) {
  FILE* f = nullptr;
  if (!open_on_path_quietly(name, "x", &f) || !f) return {};
  std::fclose(f);
  return last_opened_absolute_path();
}

bool locate_file(const std::string& name, std::string& full_path) {
  FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return false;
  std::fclose(f);
  full_path = last_path;
  return true;
}

bool close_file(FILE* f) {
  if (f && std::fclose(f) == 0) return true;
  complain("!Error closing file");
  return false;
}

namespace {
std::string joined_path(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }
}  // namespace

void copy_file_to_stream(const std::string& dir, const std::string& name, FILE* out) {
  std::string path = joined_path(dir, name);
  FILE* in = open_regular_file(path);
  if (!in) {
    complain_with_string("!can't find file %s", name.c_str());
    return;
  }
  char piece[200];
  while (std::fgets(piece, sizeof piece, in)) {
    if (out == stdout)
      print_message(piece);
    else
      std::fputs(piece, out);
  }
  std::fclose(in);
}

std::string read_text_file(const std::string& dir, const std::string& name) {
  std::string text;
  FILE* in = open_regular_file(joined_path(dir, name));
  if (!in) return text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, got);
  std::fclose(in);
  return text;
}

bool ends_with_ignore_case(const std::string& suffix, const std::string& text) {
  if (suffix.size() > text.size()) return false;
  const std::size_t off = text.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[off + i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

void ensure_extension(const char* ext, std::string& name) {
  if (ext && !ends_with_ignore_case(ext, name)) name += ext;
}

void remove_scratch_directory() {
  if (scratch_directory.empty()) return;
  // The debugging level that keeps temporary files keeps them past the run as well; an
  // empty folder is no use to anyone.
  if (par::Debug >= 101) {
    ::rmdir(scratch_directory.c_str());
  } else {
    std::error_code ec;
    std::filesystem::remove_all(scratch_directory, ec);
  }
  scratch_directory.clear();
}

namespace {
// A folder of our own, readable by nobody else, so that no other user can guess, replace or
// read our temporary files.
std::string make_private_folder(const std::string& parent) {
  std::string tmpl = parent + "/skeinora-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) return std::string();
  return buf.data();
}

// Host names may come from the environment: keep only what is safe inside a file name.
std::string file_name_safe(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return s;
}
}  // namespace

namespace {
// Where the private folder goes: $TMPDIR or /tmp, else the working folder.
std::string scratch_parent;

}  // namespace

// The private folder is made on first need, so a run that makes no temporary file leaves
// nothing behind.
bool ensure_scratch_folder() {
  if (!scratch_directory.empty()) return true;
  if (scratch_parent.empty()) return false;
  scratch_directory = make_private_folder(scratch_parent);
  if (scratch_directory.empty() && scratch_parent != ".") scratch_directory = make_private_folder(".");
  if (scratch_directory.empty()) return false;
  static bool cleanup_registered = false;
  if (!cleanup_registered) add_exit_routine(remove_scratch_directory);
  cleanup_registered = true;
  return true;
}

void find_scratch_directory() {
  if (par::Debug) print_message("Trying to find scratch directory ... ");
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string tmp = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
  scratch_parent.clear();
  if (::access(tmp.c_str(), W_OK | X_OK) == 0) {
    scratch_parent = tmp;
    if (par::Debug) print_message_string(format_text("using %s.\n", tmp.c_str()));
  } else if (::access(".", W_OK | X_OK) == 0) {
    scratch_parent = ".";
    if (par::Debug) print_message("using current directory.\n");
  }
  if (par::Debug && !scratch_parent.empty())
    print_message_string(format_text("Found scratch directory >%s<\n", scratch_parent.c_str()));
}

std::string make_temporary_file_name() {
  if (!ensure_scratch_folder()) {
    complain("!Warning: no scratch directory found!");
    return "SKxyz.tmp";
  }
  std::string base = format_text("%s/SK%d%s%02d", scratch_directory.c_str(), static_cast<int>(::getpid()),
                                 file_name_safe(host_name).c_str(), temporary_file_counter);
  temporary_file_counter = (temporary_file_counter + 1) % 100;
  // The counter repeats after a hundred names; the unique tail keeps every name fresh.
  std::vector<char> buf(base.begin(), base.end());
  for (char c : std::string("XXXXXX")) buf.push_back(c);
  buf.push_back(0);
  int fd = ::mkstemp(buf.data());
  std::string name = fd >= 0 ? std::string(buf.data()) : base;
  if (fd >= 0)
    ::close(fd);
  else
    complain_with_string("!can't make a temporary file in `%s'", scratch_directory.c_str());
  if (par::Debug) print_message_string("Using temp file `" + name + "'.\n");
  return name;
}

void remove_temporary_files(const char* prefix) {
  if (!prefix) {
    complain("!remove_temporary_files() passed a null pointer.");
    return;
  }
  if (par::Debug >= 101) {
    complain_with_string("!Not removing temporary file `%s'.", prefix);
    return;
  }
  if (scratch_directory.empty()) return;
  std::string text = prefix;
  std::size_t slash = text.rfind('/');
  std::string folder = slash == std::string::npos ? scratch_directory : text.substr(0, slash);
  std::string start = slash == std::string::npos ? text : text.substr(slash + 1);
  // Only our own scratch folder is ever cleaned: a prefix elsewhere deletes nothing.
  char* real_folder = ::realpath(folder.c_str(), nullptr);
  char* real_scratch = ::realpath(scratch_directory.c_str(), nullptr);
  bool ours = real_folder && real_scratch && std::string(real_folder) == real_scratch;
  std::free(real_folder);
  std::free(real_scratch);
  if (!ours) {
    complain_with_string("!`%s' is not in the scratch directory", prefix);
    return;
  }
  DIR* dir = ::opendir(scratch_directory.c_str());
  if (!dir) return;
  std::vector<std::string> doomed;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.compare(0, start.size(), start) != 0) continue;
    if (name[0] == '.' && (start.empty() || start[0] != '.')) continue;
    std::string path = scratch_directory + "/" + name;
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) doomed.push_back(path);
  }
  ::closedir(dir);
  for (const auto& path : doomed) ::unlink(path.c_str());
}

bool read_bounded_line(FILE* f, std::string& line, std::size_t limit, bool& too_long) {
  line.clear();
  too_long = false;
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() >= limit) {
      too_long = true;
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}
