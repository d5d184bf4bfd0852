/*
 * Finds the folder that holds the program's resources and keeps the directory lists through which
 * files are looked up. find_Skeinora_home walks the candidates in order of priority,
 * try_home_candidate accepts one by its versions file and records it, and build_search_paths then
 * derives the lists from that record, so this order is fixed. Additions go to the front of a list,
 * which makes the directory added last the first one tried. The path and workfolder commands
 * change the same lists while the program runs.
 */
#include "core/home_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "core/version.h"

SearchPathList read_path_list;
SearchPathList write_path_list;
SearchPathList execute_path_list;
std::optional<std::string> temporary_search_location;
std::string home_directory;
std::string resource_directory;
int distribution_version = 0;
int home_search_status = -1022;
int working_folder_serves = 0;
const char* const platform_folder = "linux";
const char* const user_folder_name = ".Skeinora";

namespace {
// The oldest distribution format this program reads.
constexpr int kLeastDistributionVersion = 18;
// The working folder's entry of the lists ("." or, started in the installation folder, the
// user's home folder).
std::string working_folder_entry;
// Shared plug-ins of every user of the machine.
constexpr const char* kSystemPluginFolder = "/usr/local/lib/skeinora/plugins";

bool directory_exists(const std::string& p) {
  struct stat st{};
  return !p.empty() && ::stat(p.c_str(), &st) == 0;
}


// Works on the text alone and never touches the disk: /opt/sk/bin/../resources becomes
// /opt/sk/resources. A lone / keeps its slash.
std::string normal_path(const std::string& p) {
  std::string s = std::filesystem::path(p).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Reads up to two decimal integers; returns how many were read.
int read_two_integers(FILE* f, long long* a, long long* b) {
  // Reading stops once 4096 bytes are held, so an oversized file cannot fill the memory; two
  // numbers need far less.
  std::string text;
  char buf[256];
  std::size_t got;
  while (text.size() < 4096 && (got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  long long* slots[2] = {a, b};
  int count = 0;
  const char* p = text.c_str();
  while (count < 2) {
    char* end = nullptr;
    // strtoll skips blanks and line ends, so the numbers may stand on separate lines. Where no
    // number starts it leaves end at p, and the count tells the caller how far the reading came: a
    // text of 18 x gives 1.
    long long v = std::strtoll(p, &end, 10);
    if (end == p) break;
    *slots[count++] = v;
    p = end;
  }
  return count;
}

void print_list_entries(const SearchPathList& list, const char* indent) {
  for (const auto& e : list) print_message_string(std::string(indent) + e.directory + "\n");
}

void path_command(CommandArgs& a) {
  if (no_more_arguments(a, 2, "path, path read, path -r|-w|-x, path -temp DIRECTORY, path DIRECTORY [r|w|x]"))
    run_path_command(a.words[1], a.words[2], a.argc);
}

void home_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "home")) print_message_string(home_directory + "\n");
}

void workfolder_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "workfolder [on|off]")) return;
  if (a.argc >= 1) {
    // The word has to arrive as a number, since the switch is read from ints[0] and whatever is
    // not zero means on.
    if (!is_number_kind(a.kinds[0])) {
      complain_with_string("!usage: workfolder [on|off], not `%s'", a.words[1].c_str());
      return;
    }
    set_working_folder_serves(a.ints[0] != 0);
  }
  print_message(working_folder_serves ? "the working folder serves scripts, tables and programs too\n"
                                      : "scripts, tables and programs come from the home and ~/.Skeinora only\n");
}
}  // namespace

std::string executable_directory() {
  // The error code form makes a failed read return an empty path instead of throwing; the home
  // search then leaves out the candidates beside the program.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::string();
  return exe.parent_path().string();
}

SearchPathList* search_path_list_for(char mode) {
  switch (mode) {
    case 'r':
      return &read_path_list;
    case 'w':
      return &write_path_list;
    case 'x':
      return &execute_path_list;
    default:
      return nullptr;
  }
}

void add_search_paths(const std::string& text, char mode, SearchPlace place) {
  SearchPathList* list = search_path_list_for(mode);
  if (!list) return;
  std::vector<std::string> pieces = split_string("|", text, true);
  // Pushed in reverse so that the pieces keep their order at the front: a|b added to a list
  // holding c gives a, b, c.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) list->push_front(SearchPathEntry{*it, place});
}

void add_search_path_if_exists(const std::string& dir, char mode, SearchPlace place) {
  if (directory_exists(dir)) add_search_paths(dir, mode, place);
}

int search_path_contains(const std::string& dir, char mode) {
  SearchPathList* list = search_path_list_for(mode);
  if (!list) return 0;
  for (const auto& e : *list)
    if (e.directory == dir) return 1;
  return 0;
}

void clear_temporary_search_location() { temporary_search_location.reset(); }

// A missing versions file is an ordinary miss: it returns 0 with the globals untouched, and the
// next candidate gets its turn. A file that is there but malformed or of the wrong version ends
// the program, so a stale installation is reported and not passed over.
int try_home_candidate(const char* dir) {
  if (!dir || !dir[0]) return 0;
  const std::string d = dir;
  const std::string versions = format_text("%sresource/SKversions-%d.txt", d == "." ? "" : (d + "/").c_str(), build_number);
  if (par::Debug)
    print_message_string(format_text("\nTrying to find %s home at >%s<\nby looking for >%s<   ", "Skeinora", dir,
                                     versions.c_str()));
  FILE* f = open_regular_file(versions);
  if (par::Debug) print_message(f ? "Got it!\n" : "Not there.\n");
  if (!f) return 0;
  // Recorded before the versions are checked, which leaves no wrong home behind because each
  // failing branch below ends the program.
  home_directory = d;
  resource_directory = format_text("%s%cresource", dir, '/');
  long long version = 0, needed = 0;
  int count = read_two_integers(f, &version, &needed);
  std::fclose(f);
  // Both sides must agree: the distribution is at least kLeastDistributionVersion, and this build
  // is at least what the distribution asks for. With version 20, needed 500 and build 450 the
  // second test fails and the executable is called out of date.
  if (count == 2 && version >= kLeastDistributionVersion && needed <= build_number) {
    distribution_version = static_cast<int>(version);
    return 1;
  }
  // Tested first because an unread number is still 0 and would otherwise pass for an old
  // distribution.
  if (count < 2) {
    print_message("\n **** Badly formed versions file!\n");
  } else if (version >= kLeastDistributionVersion) {
    print_message("\n **** Your Skeinora executable is out of date,\n");
    print_message(format_text(" **** your version is build #%d, the distribution needs at least build #%lld.\n",
                              build_number, needed));
  } else {
    print_message("\n **** Your Skeinora distribution is out of date, \n");
    print_message(format_text(" **** your version is %lld, Skeinora needs %d.\n", version, kLeastDistributionVersion));
    print_message_string(format_text(
        "\n      Found Skeinora home at `%s',\n      perhaps this is not the correct location?\n", dir));
    print_message("      Try setting/unsetting the SKEINORA_HOME environment variable,\n      or set it to the correct location.\n");
    print_message("      If you haven't updated your installation for a while, try\n");
    print_message("      downloading a new version from the download site.\n");
  }
  exit_program(0);
}

int find_Skeinora_home() {
  const char* env = std::getenv("SKEINORA_HOME");
  if (par::Debug) {
    print_message(">>> find_Skeinora_home()");
    print_message(format_text("Looking for %s home directory.\n", "Skeinora"));
    if (env)
      print_message_string(format_text("SKEINORA_HOME environment variable set to `%s'.\n", env));
    else
      print_message("SKEINORA_HOME environment variable not set.\n");
  }
  home_search_status = -1022;
  // In place of an application bundle: the resources folder beside the program (an unpacked
  // distribution), of the source tree the build folder sits in, of the install prefix, and
  // of the source tree this program was built from.
  const std::string exe = executable_directory();
  struct Candidate {
    std::string dir;
    const char* found;
  };
  std::vector<Candidate> candidates;
  // First in the list, so the variable wins over the places found from the program. An empty value
  // is skipped by try_home_candidate.
  if (env) candidates.push_back({env, "*** found home at SKEINORA_HOME\n"});
  if (!exe.empty()) {
    candidates.push_back({normal_path(exe + "/resources"), "*** found home beside the executable\n"});
    // For a program in /src/build this is /src/resources.
    candidates.push_back({normal_path(exe + "/../resources"), "*** found home in the source tree\n"});
    candidates.push_back({normal_path(exe + "/../share/skeinora/resources"), "*** found home in the install prefix\n"});
  }
  candidates.push_back({SKEINORA_SOURCE_DIR "/resources", "*** found home in the source tree\n"});
  for (const auto& c : candidates)
    if (try_home_candidate(c.dir.c_str())) {
      home_search_status = -1;
      if (par::Debug) print_message(c.found);
      break;
    }
  if (home_search_status != -1) {
    complain_with_string("!Can't find %s home, things will not work!", "Skeinora");
    std::printf("You might need to specify a SKEINORA_HOME environment variable,\nor install the %s distribution if you haven't already.\n",
                "Skeinora");
    std::printf("Rerun %s with the -debug flag to see where %s\nlooks for its home.\n", "Skeinora", "Skeinora");
    exit_program(0);
  }
  if (par::Debug)
    print_message_string(format_text("Found home: >%s<\nresource directory: >%s<\n", home_directory.c_str(),
                                     resource_directory.c_str()));
  // Needs home_directory and resource_directory, which the accepted candidate has just set.
  build_search_paths();
  return 1;
}

// Adds from the least to the most preferred place. The read list ends up as the working folder,
// the user's folder, then the home's folders. The lists are not emptied first, so a second call
// would enter the directories again.
void build_search_paths() {
  const char* env_path = std::getenv("SKEINORA_PATH");
  const std::string& h = home_directory;
  // SKEINORA_PATH replaces the three home folders of the read list; the execute list still comes
  // from the resource folder.
  std::string base = env_path ? std::string(env_path)
                              : format_text("%s/basic|%s/special|%s/demos", h.c_str(), h.c_str(), h.c_str());
  if (par::Debug) print_message_string("Found path: >" + base + "<\n");
  find_scratch_directory();
  add_search_paths(base, 'r', SearchPlace::kHome);
  add_search_paths(format_text("%s/%s|%s/generic", resource_directory.c_str(), platform_folder, resource_directory.c_str()),
                   'x', SearchPlace::kHome);
  // Our own helper programs are built and installed beside the executable.
  add_search_path_if_exists(executable_directory(), 'x', SearchPlace::kHome);
  add_search_path_if_exists(kSystemPluginFolder, 'x', SearchPlace::kHome);
  const char* home = std::getenv("HOME");
  if (home) {
    add_search_path_if_exists(format_text("%s/%s/plugins", home, user_folder_name), 'x', SearchPlace::kUser);
    add_search_path_if_exists(format_text("%s/%s", home, user_folder_name), 'r', SearchPlace::kUser);
  }
  working_folder_entry = ".";
  // Started in the installation folder, the program uses the user's home instead; when HOME is
  // unset the entry is empty and goes on no list.
  if (in_installation_folder) working_folder_entry = home ? home : "";
  if (!working_folder_entry.empty()) {
    add_search_paths(working_folder_entry, 'w', SearchPlace::kWorkingFolder);
    add_search_paths(working_folder_entry, 'r', SearchPlace::kWorkingFolder);
  }
  // Programs are never looked for in the working folder unless the user says so: a file that
  // came with the others there must not run in place of one of ours.
  set_working_folder_serves(working_folder_serves != 0);
}

// Erasing first keeps the entry single however often this is called with on. Before
// build_search_paths has run the entry is still empty, so only the flag is kept, and
// build_search_paths applies it at its end.
void set_working_folder_serves(bool on) {
  working_folder_serves = on ? 1 : 0;
  std::erase_if(execute_path_list, [](const SearchPathEntry& e) { return e.place == SearchPlace::kWorkingFolder; });
  if (on && !working_folder_entry.empty())
    add_search_paths(working_folder_entry, 'x', SearchPlace::kWorkingFolder);
}

void run_path_command(const std::string& first, const std::string& second, int argc) {
  if (!first.empty() && first[0] == '-') {
    // Replaces an earlier temporary location. Without a directory the word falls through to the
    // letter test, where its t is reported as unknown.
    if (argc == 2 && match_option(first, "-temp")) {
      temporary_search_location = second;
      if (par::verbose) print_message_string(format_text("adding location `%s' temporarily\n", second.c_str()));
      return;
    }
    const char which = first.size() > 1 ? first[1] : 0;
    if (which == 'x' || which == 'X')
      print_list_entries(execute_path_list, "");
    else if (which == 'r')
      print_list_entries(read_path_list, "");
    else if (which == 'w')
      print_list_entries(write_path_list, "");
    else
      print_message(which ? format_text("unknown option `%c'\n", which) : std::string("unknown option `'\n"));
    return;
  }
  if (argc == 0) {
    print_message("Current execute path:\n");
    print_list_entries(execute_path_list, "   ");
    print_message("Current write path:\n");
    print_list_entries(write_path_list, "   ");
    print_message("Current read path:\n");
    print_list_entries(read_path_list, "   ");
    return;
  }
  if (argc == 1 && first == "read") {
    std::string line;
    for (const auto& e : read_path_list) line += (line.empty() ? "" : ":") + e.directory;
    print_message_string(line + "\n");
    return;
  }
  std::string dir = first;
  char mode = 'r';
  // Takes a folder below the home, for reading only: with home /opt/sk, path SKHOME demos adds
  // /opt/sk/demos.
  if (argc == 2 && match_option(first, "SKHOME")) {
    dir = home_directory + "/" + second;
  } else if (argc >= 2) {
    if (second.size() != 1 || (second[0] != 'r' && second[0] != 'w' && second[0] != 'x')) {
      complain("!usage: path DIRECTORY r|w|x");
      return;
    }
    mode = second[0];
  }
  // A repeat is added all the same, because the new front entry is tried before the old one.
  if (search_path_contains(dir, mode))
    print_message_string("Directory `" + dir + "' was already in the path, adding to front.\n");
  // The default place is kAdded, so switching the working folder off does not remove this entry.
  add_search_paths(dir, mode);
}

void register_home_path_commands() {
  register_command("path", path_command);
  register_command("home", home_command);
  register_command("workfolder", workfolder_command);
}
