// Opening files along the search paths, small file helpers, and temporary files.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/home_paths.h"

// Opens a file for reading along the search paths. Mode begins with r (read list) or x
// (execute list, opened for reading); "rb" too. Every file is written by the one writer
// (atomic_output.h), never through these. A name beginning with "/" is opened by itself. A name
// beginning with "@" is one of the program's own files (a script, a table, a helper): it is
// looked for in the temporary location and along the list in the home's folders, the user's
// folder ~/.Skeinora and folders added by `path`, never in the working folder (unless
// `workfolder on`); "@@" in the home's folders alone. Complaints name the file without "@". Only
// regular files are opened: a FIFO, a device or a socket is refused with "!`NAME' is not a
// regular file" without waiting on it, a folder is passed by (and named "a folder, not a file"
// when nothing else is found). A failure is reported as "!can't open file `NAME'" unless the
// open is quiet. On failure *out is null.
bool open_on_path(const std::string& name, const char* mode, FILE** out);
bool open_on_path_quietly(const std::string& name, const char* mode, FILE** out);
// Writes the whole text to name along the write list with the one writer: appended to the
// file, or else replacing it, so that a failure never leaves a half-written file. False after a
// complaint; full_path (when given) gets the path written.
bool write_whole_file_on_path(const std::string& name, const std::string& text, bool append,
                              std::string* full_path = nullptr);
// What open_regular_file found at a path.
enum class ReadOpen { kOpened, kMissing, kFolder, kNotRegular, kOffReadPath };
// Opens the file at path for reading when it is a regular file: opened without blocking and
// looked at on the open file, so that a FIFO, a device or a folder is refused at once and never
// read. Every reader of the program opens its files through this (or open_on_path). Untrusted
// (below), the file opened must also lie in a folder such a line may read (the folders of the
// read list, the temporary location, the home and the scratch folder): where it really is
// counts, as the open descriptor names it, so that a symbolic link (of the file or of a folder
// on its way) planted to lead elsewhere is refused with "!secure mode: `PATH' refused, it
// leads off the read path". Null otherwise, with why (when given) saying what was there.
FILE* open_regular_file(const std::string& path, ReadOpen* why = nullptr);
// A path inside the run's scratch folder (our own temporary files, which noclobber lets be).
bool in_scratch_directory(const std::string& path);
// "@" + name: the name of one of the program's own files (see open_on_path).
std::string own_file(const std::string& name);
// The lines of one of the program's own scripts run while this lives (a script opened as an
// own file, "@NAME", or found in the home; a Lua file of ours alike): every relative name
// looked up meanwhile (a script it reads or runs, a file it loads or reads, a Lua file it
// runs) is taken as one of the program's own files, so that a file left in the working
// folder never stands in for one our script names, however the script names it.
class OwnScriptLines {
 public:
  explicit OwnScriptLines(bool active = true);
  ~OwnScriptLines();
  OwnScriptLines(const OwnScriptLines&) = delete;
  OwnScriptLines& operator=(const OwnScriptLines&) = delete;

 private:
  bool active_ = false;
};
bool running_own_script();
// Whether the file just opened for `given` (open_on_path) is one of the program's own:
// asked for as "@NAME" (or while an own script runs), or found in a folder of the home.
bool opened_own_file(const std::string& given);
// Untrusted (below), a name to read must lie on the read path: no ".." and nothing absolute
// outside the folders of the read list and the scratch folder. True (after a complaint
// naming what) when the name is refused.
bool read_off_path_refused(const std::string& name, const std::string& what);
// A relative name that never climbs out of the folder it is looked for in (no ".." part).
bool name_stays_in_folder(const std::string& name);
// A name from data that is to become a file name in a folder: not empty, no "/", not
// beginning with "." (no "..", no hidden file), no control characters.
bool is_plain_file_name(const std::string& name);
// The path of the regular file that open_on_path would open for reading name,
// found without opening it (nothing is reported); empty when there is none. The folders it
// looked in, up to the one that holds it, are appended to folders when given.
std::string path_to_read(const std::string& name, std::vector<std::string>* folders = nullptr);
// Full path of the last successful open_on_path.
const std::string& last_opened_path();
// The same made absolute (a program is started by its absolute path, never looked up again).
std::string last_opened_absolute_path();
// Where the folder that served it came from (kAdded for a name opened by itself).
SearchPlace last_opened_place();
// 1 normally; set to 0, the next open fails quietly, and it returns to 1.
extern int complain_if_not_found;
// Set before an open to ask for the full path it opens (kept in last_opened_path); every
// open clears it. The path is kept for every successful open anyway.
extern int remember_opened_path;
// When set, the next open that fails along its list also tries the home directory.
extern int try_home_once;

// A quiet read open along the read list, closed again.
bool exists_on_path(const std::string& name);
// The absolute path of a program along the execute list, where our own helpers are found (the
// home's helper folders and the folder of the running program); empty when it is not there.
std::string find_on_execute_list(const std::string& name);
// Opens name for reading (a failure is reported), closes it; full_path gets the path.
bool locate_file(const std::string& name, std::string& full_path);
// Closes; "!Error closing file" on failure.
bool close_file(FILE* f);
// Reads one line (its end and a carriage return before it dropped); false at the end of the
// file, or with too_long set for a line of more than limit characters, which is not read on.
bool read_bounded_line(FILE* f, std::string& line, std::size_t limit, bool& too_long);
// Copies the text file dir/name (name alone when dir is empty) line by line to out; to
// standard output it goes through the console. "!can't find file NAME" when missing.
void copy_file_to_stream(const std::string& dir, const std::string& name, FILE* out);
// The whole text of dir/name (name alone when dir is empty); empty when missing.
std::string read_text_file(const std::string& dir, const std::string& name);
// Appends ext unless name already ends with it, ignoring case.
void ensure_extension(const char* ext, std::string& name);
bool ends_with_ignore_case(const std::string& suffix, const std::string& text);

// The private scratch folder of this run, made inside the place that find_scratch_directory
// chose (at start-up) when the first temporary file is needed, and removed at exit; empty
// until then or when none could be made.
extern std::string scratch_directory;
extern int temporary_file_counter;
void find_scratch_directory();
// Makes the scratch folder when there is none yet; false when none can be made.
bool ensure_scratch_folder();
// Removes the scratch folder and everything in it (run at exit, also on a fatal exit).
void remove_scratch_directory();
// A fresh temporary file (created empty, so its name is taken) in the scratch folder.
std::string make_temporary_file_name();
// Deletes the files of the scratch folder whose paths begin with prefix; a prefix without
// a folder part is taken inside the scratch folder, one with another folder deletes nothing.
void remove_temporary_files(const char* prefix);
// Removes the temporary files of prefix when it goes, however the work that made them ends;
// nothing while prefix is empty.
struct TemporaryFilesGuard {
  std::string prefix;
  ~TemporaryFilesGuard() {
    if (!prefix.empty()) remove_temporary_files(prefix.c_str());
  }
};

// Untrusted is a property of where a command line comes from. A line taken from a file's
// data (a knot file's COMM section) raises untrusted_command_depth while it runs; a line
// typed (or read from standard input) in a run started with -securely raises
// secure_input_depth. While either is raised only the commands the registry marks safe run
// (the state a file may own), every open for writing or appending is refused, and so are
// output redirection, command files and outside programs.
extern int untrusted_command_depth;
extern int secure_input_depth;
bool running_untrusted();
// Marks the lines run while it lives as coming from a file's data, or as typed in secure mode.
class UntrustedOrigin {
 public:
  enum Kind { kFileData, kSecureInput };
  explicit UntrustedOrigin(Kind kind, bool active = true);
  ~UntrustedOrigin();
  UntrustedOrigin(const UntrustedOrigin&) = delete;
  UntrustedOrigin& operator=(const UntrustedOrigin&) = delete;

 private:
  int* depth_ = nullptr;
};

// The work of one untrusted source: the lines of a loaded file (with the files they load), of
// one batch of messages, of a constructor not ours, or one line typed in secure mode share this
// many seconds of the processor, counted from the first of them; the rest are refused. One such
// source keeps the program busy for a moment only, with graphics the window as well.
constexpr int kUntrustedCpuSeconds = 2;
// Opens the budget of a source (unless active is false): lines run while it lives share it,
// and a source opened inside another (a file its lines load) shares the outer one's. Every
// active UntrustedOrigin opens one too, so no untrusted line runs outside a budget.
class UntrustedWork {
 public:
  explicit UntrustedWork(bool active = true);
  ~UntrustedWork();
  UntrustedWork(const UntrustedWork&) = delete;
  UntrustedWork& operator=(const UntrustedWork&) = delete;

 private:
  bool active_ = false;
};
// True while untrusted lines run and their source has used its seconds; the first time for a
// source after the complaint that names the budget, afterwards quietly.
bool untrusted_budget_spent();
// A command whose work grows with the square of the link (every pair of edges) or faster
// refuses, while untrusted lines run, a link of more than limit beads: one call would take
// longer than the budget. True (after the complaint) when it refused.
bool untrusted_size_refused(const std::string& command, long long beads, long long limit);
// Complains, unless the same complaint was said already in the untrusted source now running:
// a refused line that a file's line repeats 9000 times is refused 9000 times, said once.
void complain_once_in_source(const std::string& message);
// True (after a complaint naming what) when files may not be written now.
bool file_writes_refused(const std::string& what);
