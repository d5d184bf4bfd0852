// The program's home (where its resources live) and the three search-path lists through
// which every file is opened.
#pragma once
#include <deque>
#include <optional>
#include <string>

// Where an entry of a search-path list came from: the program's home (or SKEINORA_PATH), the
// user's folder ~/.Skeinora, the working folder, or a `path` command.
enum class SearchPlace { kAdded, kHome, kUser, kWorkingFolder };
// One directory of a search-path list; "." stands for the working directory (the file
// name is then used unchanged).
struct SearchPathEntry {
  std::string directory;
  SearchPlace place = SearchPlace::kAdded;
};
using SearchPathList = std::deque<SearchPathEntry>;

// Tried from the front; new entries go to the front; nothing is ever removed.
extern SearchPathList read_path_list;
extern SearchPathList write_path_list;
extern SearchPathList execute_path_list;
// A directory tried before any list, for every mode (`path -temp DIR`); cleared by reset.
extern std::optional<std::string> temporary_search_location;

// The accepted home, exactly as given, and its "resource" folder.
extern std::string home_directory;
extern std::string resource_directory;
extern int distribution_version;
// -1022 while no candidate has been accepted, -1 once one has.
extern int home_search_status;
// Folder of the resource directory that holds our own outside programs for this platform.
extern const char* const platform_folder;
// The folder, inside the user's home, that holds the user's own files and plug-ins.
extern const char* const user_folder_name;

// The folder that holds the running program (from /proc/self/exe); empty when unknown.
std::string executable_directory();

// Finds the home or ends the program, then builds the search paths. Returns 1.
int find_Skeinora_home();
// 1 when DIR holds a good versions file (and becomes the home); ends the program when
// the versions file does not match this build.
int try_home_candidate(const char* dir);
void build_search_paths();
// One directory or several separated by "|" (empty pieces skipped), put at the front of
// the list chosen by mode 'r', 'w' or 'x' in the order they stand.
void add_search_paths(const std::string& text, char mode, SearchPlace place = SearchPlace::kAdded);
void add_search_path_if_exists(const std::string& dir, char mode, SearchPlace place = SearchPlace::kAdded);

// Whether the working folder serves the program's own files too: its scripts, tables and
// helper programs (`workfolder on`, or -workfolder at start-up). Off, the working folder is
// on the read and write lists for the files a user names, never on the execute list, and a
// lookup of one of the program's own files ("@NAME", file_access.h) passes it by.
extern int working_folder_serves;
void set_working_folder_serves(bool on);
int search_path_contains(const std::string& dir, char mode);
// The list for mode 'r', 'w' or 'x', or none.
SearchPathList* search_path_list_for(char mode);
void clear_temporary_search_location();
void run_path_command(const std::string& first, const std::string& second, int argc);
// `path` and `home`.
void register_home_path_commands();
