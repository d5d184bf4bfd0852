#include "physics/polynomial_invariants.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "command/lua_engine.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "physics/crossing_engine.h"
#include "physics/homfly_helper.h"

bool homfly_legacy = false;
std::string homfly_executable = "homfly";
int homfly_output_form = 0;
bool homfly_local = false;
std::optional<std::string> homfly_savebad_prefix;
int homfly_savebad_counter = 0;
int (*homfly_save_hook)(const std::string& name) = nullptr;
long long homfly_memory_mib = -1;
double homfly_time_seconds = kHomflyDefaultSeconds;

namespace {

bool homfly_fixed = false;
struct HomflyPushSlot {
  int projection = 4;
  int projection_index = 2;
  int output_form = 0;
  bool fixed = false;
} homfly_push_slot;

// Calls f(bead, record) for every pass of component c: its beads in order, and along each
// bead's edge its chain of crossings in ascending parameter.
template <class F>
void for_each_pass(const CrossingDiagram& d, int c, F&& f) {
  const int last = last_edge_of_component(c);
  for (int b = component_table[c].first; b <= last; ++b)
    for (int r = d.segment_first_crossing[b]; r >= 0; r = d.next_on_segment(r, b)) f(b, r);
}
template <class F>
void for_each_pass(int c, F&& f) {
  for_each_pass(current_diagram, c, f);
}

std::string crossing_data_text_of(const CrossingDiagram& d) {
  std::string text = std::to_string(component_count) + "\n\n";
  for (int c = 0; c < component_count; ++c) {
    int passes = 0;
    for_each_pass(d, c, [&](int, int) { ++passes; });
    text += std::to_string(passes) + "\n\n";
    for_each_pass(d, c, [&](int b, int r) {
      text += std::to_string(d.crossing_list[r].id);
      text += d.crossing_list[r].over_segment == b ? " 1  " : " -1  ";
    });
    text += "\n\n";
  }
  for (const CrossingRecord& r : d.crossing_list)
    text += std::to_string(r.id) + " " + std::to_string(r.sign) + "\n";
  return text;
}

// Whether the beads, as `flat` projects them, turn about the centre of the projected beads as
// a closed braid's do: every edge of every component the same way round by less than half a
// turn, each closed component after a whole number of turns.
bool turns_as_a_closed_braid(const std::vector<Vec3>& flat) {
  if (flat.size() < static_cast<std::size_t>(bead_count) || bead_count == 0) return false;
  double cx = 0, cy = 0;
  for (int b = 0; b < bead_count; ++b) {
    cx += flat[static_cast<std::size_t>(b)].x;
    cy += flat[static_cast<std::size_t>(b)].y;
  }
  cx /= bead_count;
  cy /= bead_count;
  auto turn = [&](int b, double& sine, double& cosine) {
    const Vec3& p = flat[static_cast<std::size_t>(b)];
    const Vec3& q = flat[static_cast<std::size_t>(bead_next[b])];
    const double px = p.x - cx, py = p.y - cy, qx = q.x - cx, qy = q.y - cy;
    sine = px * qy - py * qx;
    cosine = px * qx + py * qy;
  };
  for (int c = 0; c < component_count; ++c)
    if (!component_table[c].closed) return false;
  // Most links turn both ways about any point: the signs alone tell, before any angle.
  int sense = 0;
  for (int b = 0; b < bead_count; ++b) {
    double sine = 0, cosine = 0;
    turn(b, sine, cosine);
    const int s = sine > 0 ? 1 : sine < 0 ? -1 : 0;
    if (s == 0 || (sense != 0 && s != sense)) return false;
    sense = s;
  }
  for (int c = 0; c < component_count; ++c) {
    double turned = 0;
    for (int b = component_table[c].first; b <= component_table[c].last; ++b) {
      double sine = 0, cosine = 0;
      turn(b, sine, cosine);
      const double step = std::atan2(sine, cosine);
      if (std::fabs(step) < 1e-9 || std::fabs(step) > 3.0) return false;
      turned += step;
    }
    const double turns = std::fabs(turned) / (2 * M_PI);
    if (std::lround(turns) < 1 || std::fabs(turns - static_cast<double>(std::lround(turns))) > 1e-6) return false;
  }
  return true;
}

// Diagrams of at most this many crossings go to the helper as they are (it computes them at
// once: see kUnreducedCrossings in tools/homfly.cpp).
constexpr unsigned kBraidSearchCrossings = 20;

// The crossing data that goes to our homfly helper for the current diagram (find_crossings
// first): its own (`own`), unless the link is a closed braid about the x, y or z axis that the chosen
// projection does not show as one. Then it is that axis's diagram: the helper reads a closed
// braid from its diagram and computes it in the Hecke algebra or by libhomfly on the braid,
// far faster than a diagram that only simplifies to the braid's width (the closure of `braid
// -closed`, wrapped about the y axis, seen along z: T(4, 27) 10 s and more against 10 ms).
// The polynomial is the link's whichever diagram it is read from; this only finds the quick one.
std::string crossing_data_for_the_helper(const std::string& own) {
  const CrossingDiagram& chosen = current_diagram;
  // A small diagram is computed at once as it is.
  if (chosen.crossing_count() <= kBraidSearchCrossings || turns_as_a_closed_braid(chosen.projected_beads)) return own;
  for (const Vec3& axis : {kAxisZ, kAxisY, kAxisX}) {
    const Mat4 frame = projection_frame_for_direction(axis);
    std::vector<Vec3> flat(static_cast<std::size_t>(bead_count));
    for (int b = 0; b < bead_count; ++b) {
      const Vec3& p = bead_positions[b];
      flat[static_cast<std::size_t>(b)] = Vec3{frame[0] * p.x + frame[4] * p.y + frame[8] * p.z,
                                               frame[1] * p.x + frame[5] * p.y + frame[9] * p.z, 0.0};
    }
    if (!turns_as_a_closed_braid(flat)) continue;
    const CrossingDiagram& d = projection_diagram(frame);
    if (d.view_turns >= 0) return crossing_data_text_of(d);
  }
  return own;
}

}  // namespace

std::string crossing_data_text() { return crossing_data_text_of(current_diagram); }

namespace {

// Where the homfly program is: the current folder with the local option, else the helper
// folder of the resource directory, else along the execute list (our programs are built beside
// the executable).
std::string homfly_program_path() {
  if (homfly_local) return homfly_executable.find('/') == std::string::npos ? "./" + homfly_executable : homfly_executable;
  if (!homfly_executable.empty() && homfly_executable[0] == '/') return homfly_executable;
  const std::string helper = format_text("%s/%s/%s", resource_directory.c_str(), platform_folder, homfly_executable.c_str());
  struct stat st{};
  if (::stat(helper.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return helper;
  const std::string found = find_on_execute_list(homfly_executable);
  return found.empty() ? helper : found;
}

void handle_homfly_crash() {
  complain_with_string("!ALERT: %s",
                       "Auxilary program `homfly' may have crashed,                  remove core file?");
  print_message("You will probably want to remove the file `core'.\n");
  if (homfly_savebad_prefix && homfly_save_hook) {
    homfly_save_hook(format_text("%s%d.k", homfly_savebad_prefix->c_str(), homfly_savebad_counter));
    ++homfly_savebad_counter;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

void print_answer(const std::vector<std::string>& rest, bool unknot) {
  // A data record keeps the polynomial on one line.
  post_data_string('h', "!");
  if (unknot) post_data_string('h', "1");
  for (const auto& l : rest) post_data_string('h', l);
  switch (homfly_output_form) {
    case 1: {
      std::string out = "CForm [Factor [";
      if (unknot) out += "1\n";
      for (const auto& l : rest) out += l;
      print_message_string(out + "]]\n");
      break;
    }
    case 2: {
      std::string out = "@";
      if (unknot) out += "1";
      for (std::string l : rest) {
        for (char& c : l)
          if (c == '\n') c = ' ';
        out += l;
      }
      print_message_string(out + "@\n");
      break;
    }
    default:
      if (unknot) print_message("1\n");
      for (const auto& l : rest) print_message_string(l);
  }
}

// Our own program, found where we ship it and run as we start it, serves the whole session;
// a program of the user's (another executable, or one from the working folder) runs once a
// call, as it always did.
bool helper_serves() {
  return !homfly_local && homfly_executable == "homfly" && !secure_mode && !running_untrusted();
}

// The computation's memory bound: the setting, or a quarter of the machine's memory (at most
// 4 GiB) while it is automatic.
long long homfly_memory_bound() {
  if (homfly_memory_mib >= 0) return homfly_memory_mib;
  static const long long automatic = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 4096LL;
    return std::min<long long>(4096, static_cast<long long>(pages) / 4 * page >> 20);
  }();
  return automatic;
}

// The bounds of our homfly helper's computations.
HomflyHelperBounds homfly_bounds() { return {homfly_memory_bound(), homfly_time_seconds}; }

// The crossings (seen along z) from which `homfly` refuses a link: the diagram codes' bound. The
// homfly program simplifies a diagram before its engines see it, and its own limits (what is
// left, its time) decide the rest: lattice views of a thousand crossings and more come out as
// knots of a few.
constexpr int kHomflyCrossingLimit = kLongCodeCrossingLimit;

void legacy_homfly(const std::string& file_word) {
  const bool closed_before = xing_closed_required;
  xing_closed_required = true;
  const int ok = check_crossing_preconditions(kHomflyCrossingLimit);
  xing_closed_required = closed_before;
  if (!ok) return;
  const bool temporary = file_word.empty();
  const bool serving = helper_serves();
  find_crossings();
  const std::string text = crossing_data_text();
  const int crossings = static_cast<int>(current_diagram.crossing_count());
  // The helper takes the data on its input: a file is made only when one is named.
  std::string data_path;
  const std::string data_name =
      temporary ? (serving ? std::string() : make_temporary_file_name()) : file_word;
  if (!data_name.empty() && !write_whole_file_on_path(data_name, text, false, &data_path)) {
    complain_with_string("can't open temporary file `%s'", data_name.c_str());
    free_crossing_list();
    return;
  }
  const bool unknot = component_count == 1 && current_diagram.crossing_count() < 3;
  const std::string helper_text = serving && !unknot ? crossing_data_for_the_helper(text) : std::string();
  free_crossing_list();
  auto finish = [&] {
    if (temporary) {
      if (!data_path.empty()) std::remove(data_path.c_str());
    } else {
      print_formatted_string("crossing data written to file `%s'\n", data_name.c_str());
    }
  };
  std::vector<std::string> rest;
  std::vector<std::string> lines;
  const HomflyHelperAnswer asked =
      unknot || !serving ? HomflyHelperAnswer::kUnavailable
                         : ask_homfly_helper(homfly_program_path, homfly_bounds(), helper_text, lines);
  if (unknot) {
    if (par::Debug) print_message("Knot is the unknot, not calling homfly calc.\n");
  } else if (asked == HomflyHelperAnswer::kAnswered) {
    rest.assign(lines.begin() + 1, lines.end());
  } else if (asked == HomflyHelperAnswer::kOutOfMemory) {
    complain_with_int("!the HOMFLY computation ran out of memory (%d crossings)", crossings);
    finish();
    return;
  } else if (asked == HomflyHelperAnswer::kRefused) {
    complain_with_string("!%s", lines.empty() ? "the HOMFLY computation refused the diagram" : lines[0].c_str());
    finish();
    return;
  } else if (asked == HomflyHelperAnswer::kEnded) {
    complain_with_int("!the HOMFLY computation ended without an answer, twice (%d crossings)", crossings);
    finish();
    return;
  } else {
    if (data_path.empty()) {
      const std::string name = make_temporary_file_name();
      if (!write_whole_file_on_path(name, text, false, &data_path)) {
        complain_with_string("can't open temporary file `%s'", name.c_str());
        return;
      }
    }
    const std::vector<std::string> argv{homfly_program_path(), "-stdin", "-quiet", "-sk"};
    if (par::Debug) print_message_string("Trying command:\n" + argv[0] + " -stdin -quiet -sk < " + data_path + "\n");
    const std::string answer_path = make_temporary_file_name();
    const int status = run_program_with_files(argv, data_path, answer_path);
    std::string answer = read_text_file("", answer_path);
    std::remove(answer_path.c_str());
    if (status == -1 && answer.empty()) {
      complain("!can't open pipe!");
      finish();
      return;
    }
    const std::vector<std::string> answer_lines = lines_of(answer);
    if (answer_lines.empty() || answer_lines[0].rfind("The poly", 0) != 0) {
      handle_homfly_crash();
      finish();
      return;
    }
    rest.assign(answer_lines.begin() + 1, answer_lines.end());
  }
  print_answer(rest, unknot);
  finish();
}

void homfly_command(CommandArgs& a) {
  // The scripts' route takes mm, az or nothing (the option, executable and file words belong to
  // the legacy route); a word beginning with "-" is passed over as ever.
  const std::string& w = a.words[1];
  if (!homfly_legacy && a.argc >= 1 && (w.empty() || w[0] != '-')) {
    constexpr const char* kForms = "homfly [mm|az], homfly projection NAME or homfly legacy (for the legacy route)";
    const bool projection = match_option(w, "projection");
    if (w != "mm" && w != "az" && w != "legacy" && !projection) {
      unknown_option(a, 0, kForms);
      return;
    }
    if (!no_more_arguments(a, projection ? 2 : 1, kForms)) return;
  }
  compute_homfly(w, a.words[2], a.words[3], a.argc);
}

}  // namespace

void set_homfly_option(const std::string& word, const std::string& word2, int count) {
  if (count < 1 || match_option(word, "reset")) {
    homfly_output_form = 0;
    homfly_fixed = false;
  } else if (match_option(word, "push")) {
    homfly_push_slot = {xing_projection, xing_projection_index, homfly_output_form, homfly_fixed};
  } else if (match_option(word, "pop")) {
    xing_projection = homfly_push_slot.projection;
    xing_projection_index = homfly_push_slot.projection_index;
    homfly_output_form = homfly_push_slot.output_form;
    homfly_fixed = homfly_push_slot.fixed;
  } else if (match_option(word, "fixed")) {
    homfly_fixed = true;
  } else if (match_option(word, "mathematica")) {
    homfly_output_form = 1;
  } else if (match_option(word, "oneline")) {
    homfly_output_form = 2;
  } else if (match_option(word, "local")) {
    if (homfly_local) print_message("not ");
    homfly_local = !homfly_local;
    print_message("using `homfly' program from local directory (enter command again to toggle this option)\n");
  } else if (match_option(word, "memory")) {
    // The bound in MiB (0: none); without a number, the bound in force.
    if (count >= 2) {
      const long long mib = std::atoll(word2.c_str());
      if (word2.find_first_not_of("0123456789") != std::string::npos || mib > (1LL << 40))
        return complain_with_string("!bad memory bound `%s' (MiB, 0 for none)", word2.c_str());
      homfly_memory_mib = mib;
    }
    const long long bound = homfly_memory_bound();
    if (bound > 0)
      print_formatted_string("HOMFLY computations may use %s MiB\n", std::to_string(bound).c_str());
    else
      print_message("HOMFLY computations may use all memory\n");
  } else if (match_option(word, "time")) {
    // The seconds a computation may take (0: as long as it needs); without a number, the limit.
    if (count >= 2) {
      char* end = nullptr;
      const double seconds = std::strtod(word2.c_str(), &end);
      if (word2.empty() || *end || !(seconds >= 0) || seconds > 1e6)
        return complain_with_string("!bad time limit `%s' (seconds, 0 for none)", word2.c_str());
      homfly_time_seconds = seconds;
    }
    if (homfly_time_seconds > 0)
      print_formatted_string("HOMFLY computations may take %s s\n", format_text("%g", homfly_time_seconds).c_str());
    else
      print_message("HOMFLY computations may take as long as they need\n");
  } else if (match_option(word, "savebad")) {
    homfly_savebad_counter = 0;
    if (count >= 2) {
      homfly_savebad_prefix = word2;
      print_formatted_string("bad knots causing `homfly' to crash will be saved as `%s*.k'\n", word2.c_str());
    } else {
      homfly_savebad_prefix.reset();
      print_message("not saving bad knots\n");
    }
  } else {
    complain_with_string("!unknown option `%s'", word.c_str());
  }
}

namespace {
// The script of a `homfly` word in the Lua route, and the output form its answer takes.
const char* flypmoth_script(const std::string& word, int& form) {
  form = word == "mm" ? 1 : word == "az" ? 2 : 0;
  return word == "mm" ? "SK-flypmoth-mm" : word == "az" ? "SK-flypmoth-az" : "SK-flypmoth";
}

// A folder as a lookup met it: a name added to it, removed from it or renamed in it moves its
// modification time.
struct FolderStamp {
  std::string folder;
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const FolderStamp& o) const {
    return folder == o.folder && present == o.present && device == o.device && inode == o.inode &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};
FolderStamp stamp_of(const std::string& folder) {
  FolderStamp s;
  s.folder = folder;
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0) return s;
  s.present = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.modified = st.st_mtim;
  return s;
}

// Whether a folder changed within the last second or is stamped in the future: the kernel's
// file times are coarse (a few milliseconds), so that a second change in the same tick as the
// first would not move its time again.
bool changed_lately(const FolderStamp& f) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return f.present && f.modified.tv_sec >= now.tv_sec - 1;
}

// Whether the Lua files that a run of the script would read, "ktoolsSettings" and the script,
// are the ones we ship, in the home's basic folder, and not a user's own (in ~/.Skeinora, along
// `path` or in the temporary location). The answer is kept while the read list and the folders
// its lookups looked in stay as they were, so that a call costs one stat of each of those
// folders rather than one of each file in each; not while one of them changed lately.
bool shipped_scripts_serve(const char* script) {
  static struct {
    bool valid = false;
    std::string script, home;
    bool serve = false;
    std::vector<std::pair<std::string, SearchPlace>> read_list;
    std::optional<std::string> temporary;
    int working_folder = 0;
    std::vector<FolderStamp> folders;
  } kept;
  const auto same_read_list = [] {
    return std::equal(kept.read_list.begin(), kept.read_list.end(), read_path_list.begin(), read_path_list.end(),
                      [](const auto& k, const SearchPathEntry& e) { return k.first == e.directory && k.second == e.place; });
  };
  if (kept.valid && kept.script == script && kept.home == home_directory && same_read_list() &&
      kept.temporary == temporary_search_location && kept.working_folder == working_folder_serves &&
      std::all_of(kept.folders.begin(), kept.folders.end(),
                  [](const FolderStamp& f) { return stamp_of(f.folder) == f; }))
    return kept.serve;
  std::vector<std::string> looked_in;
  bool serve = true;
  for (const std::string& name : {std::string("ktoolsSettings.lua"), std::string(script) + ".lua"})
    serve = path_to_read(own_file(name), &looked_in) == home_directory + "/basic/" + name && serve;
  std::sort(looked_in.begin(), looked_in.end());
  looked_in.erase(std::unique(looked_in.begin(), looked_in.end()), looked_in.end());
  kept.script = script;
  kept.home = home_directory;
  kept.serve = serve;
  kept.read_list.clear();
  for (const SearchPathEntry& e : read_path_list) kept.read_list.emplace_back(e.directory, e.place);
  kept.temporary = temporary_search_location;
  kept.working_folder = working_folder_serves;
  kept.folders.clear();
  for (const std::string& f : looked_in) kept.folders.push_back(stamp_of(f));
  kept.valid = std::none_of(kept.folders.begin(), kept.folders.end(), changed_lately);
  return serve;
}

// The shipped scripts run the legacy computation in the word's output form under a capture
// and print each line it gave with its blanks folded (its words joined by single blanks), the
// notices of the legacy switch left out. This prints the same lines without the round trip
// through Lua (two files read and compiled, six commands parsed, the lines handed to Lua and
// back), which is most of a call on a small diagram. It is taken only when the scripts that
// would run are the shipped ones and Lua files may run at all; else the scripts run (and say
// why they may not). False when it was not taken.
bool answer_as_the_shipped_scripts(const std::string& word) {
  int form = 0;
  const char* script = flypmoth_script(word, form);
  if (running_untrusted() || !shipped_scripts_serve(script)) return false;
  struct FormKept {
    int saved = homfly_output_form;
    ~FormKept() { homfly_output_form = saved; }
  } kept;
  homfly_output_form = form;
  const std::vector<std::string> lines = capture_output_of([] { legacy_homfly(""); });
  for (const std::string& line : lines) {
    std::string text;
    for (const std::string& w : split_string(" ", trim_lua_blanks(line), true)) text += (text.empty() ? "" : " ") + w;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (const std::string& piece : split_string("\n", text)) print_message_string(piece + "\n");
  }
  return true;
}
}  // namespace

void run_flypmoth_scripts(const std::string& word) {
  run_lua_file_in_vm(own_file("ktoolsSettings"), "ktools");
  int form = 0;
  run_lua_file_in_vm(own_file(flypmoth_script(word, form)), "ktools");
}

void compute_homfly(const std::string& word1, const std::string& word2, const std::string& word3, int count) {
  if (count >= 1 && !word1.empty() && word1[0] == '-') return;
  if (component_count == 0) {
    print_message("nothing loaded\n");
    return;
  }
  if (count >= 1 && word1 == "legacy") {
    if (homfly_legacy) print_message("not ");
    homfly_legacy = !homfly_legacy;
    print_message("using legacy HOMFLY calculation\n");
    return;
  }
  // The projection is the diagram's in either route.
  if (count >= 1 && match_option(word1, "projection")) return set_xing_projection(word2, count - 1);
  if (!homfly_legacy) {
    if (!check_crossing_preconditions(kHomflyCrossingLimit)) return;
    const std::string word = count >= 1 ? word1 : "";
    if (!answer_as_the_shipped_scripts(word)) run_flypmoth_scripts(word);
    return;
  }
  if (count >= 1 && match_option(word1, "option")) {
    set_homfly_option(word2, word3, count - 1);
  } else if (count >= 1 && match_option(word1, "executable")) {
    if (count >= 2) {
      homfly_executable = word2;
      if (par::verbose) print_formatted_string("HOMFLY executable set to `%s'\n", word2.c_str());
    }
  } else {
    legacy_homfly(count >= 1 ? word1 : "");
  }
}

bool is_proper_closed_knot() {
  if (component_count != 1) {
    complain("!must be a proper knot");
    return false;
  }
  if (!component_table[0].closed) {
    complain("not defined for open-ended knots");
    return false;
  }
  return true;
}

namespace {
// A knot diagram as the Alexander route reads it: the walk's passes (crossing 0..n-1, under or
// over) and each crossing's sign.
struct KnotWalk {
  std::vector<std::pair<int, bool>> passes;
  std::vector<int> signs;
};

// The walk of the current diagram (find_crossings first).
KnotWalk walk_of_current_diagram() {
  KnotWalk w;
  const CrossingDiagram& d = current_diagram;
  std::vector<int> index(d.crossing_list.size(), -1);
  for_each_pass(0, [&](int b, int r) {
    int& k = index[static_cast<std::size_t>(r)];
    if (k < 0) {
      k = static_cast<int>(w.signs.size());
      w.signs.push_back(d.crossing_list[r].sign);
    }
    w.passes.push_back({k, d.crossing_list[r].under_segment == b});
  });
  return w;
}

// The walk of a one-component crossing data text's numbers; false when they are not one.
bool walk_of_crossing_data(const std::vector<long long>& in, KnotWalk& w) {
  // 1, the passes (2n), n pairs (id, 1 over or -1 under), n pairs (id, sign).
  if (in.size() < 2 || in[0] != 1 || in[1] < 0 || in[1] % 2 || in.size() != 2 + 3 * static_cast<std::size_t>(in[1]))
    return false;
  const std::size_t n = static_cast<std::size_t>(in[1]) / 2;
  std::vector<long long> ids;
  for (std::size_t k = 0; k < n; ++k) ids.push_back(in[2 + 2 * static_cast<std::size_t>(in[1]) + 2 * k]);
  std::vector<long long> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
  w = KnotWalk{};
  w.signs.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const auto at = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), ids[k]) - sorted.begin());
    const long long sign = in[3 + 2 * static_cast<std::size_t>(in[1]) + 2 * k];
    if (sign != 1 && sign != -1) return false;
    w.signs[at] = static_cast<int>(sign);
  }
  std::vector<int> unders(n, 0);
  for (std::size_t p = 0; p < static_cast<std::size_t>(in[1]); ++p) {
    const long long id = in[2 + 2 * p], over = in[3 + 2 * p];
    const auto found = std::lower_bound(sorted.begin(), sorted.end(), id);
    if (found == sorted.end() || *found != id || (over != 1 && over != -1)) return false;
    const int k = static_cast<int>(found - sorted.begin());
    w.passes.push_back({k, over < 0});
    unders[static_cast<std::size_t>(k)] += over < 0;
  }
  return std::all_of(unders.begin(), unders.end(), [](int u) { return u == 1; });
}

// Knot diagrams of more crossings than this are simplified by our homfly helper before their
// Alexander matrix is made: its determinant grows as the cube of the crossings (a lattice view of
// 307 crossings took 15 s), while the simplification leaves such a view with a few.
constexpr unsigned kAlexanderUnreducedCrossings = 20;

// The walk of the current knot's diagram simplified by the helper; false after a complaint
// (none when the helper does not serve: then the diagram goes as it is).
bool simplified_walk(KnotWalk& w, bool& asked) {
  asked = false;
  if (!helper_serves()) return true;
  std::vector<std::string> lines;
  const HomflyHelperAnswer answer =
      ask_homfly_helper(homfly_program_path, homfly_bounds(), crossing_data_text(), lines, "reduce");
  if (answer == HomflyHelperAnswer::kUnavailable) return true;
  asked = true;
  const int crossings = static_cast<int>(current_diagram.crossing_count());
  if (answer == HomflyHelperAnswer::kOutOfMemory) {
    complain_with_int("!the simplification of the diagram ran out of memory (%d crossings)", crossings);
    return false;
  }
  if (answer == HomflyHelperAnswer::kEnded) {
    complain_with_int("!the simplification of the diagram ended without an answer, twice (%d crossings)", crossings);
    return false;
  }
  std::vector<long long> numbers;
  if (answer == HomflyHelperAnswer::kAnswered && lines.size() >= 2) {
    for (const std::string& word : split_string(" ", trim_lua_blanks(lines[1]), true)) {
      char* end = nullptr;
      numbers.push_back(std::strtoll(word.c_str(), &end, 10));
      if (end == word.c_str() || *end) numbers.clear();
    }
  }
  if (answer != HomflyHelperAnswer::kAnswered || !walk_of_crossing_data(numbers, w)) {
    complain_with_string("!%s", answer == HomflyHelperAnswer::kRefused && !lines.empty()
                                    ? lines[0].c_str()
                                    : "the simplification of the diagram gave no knot diagram");
    return false;
  }
  return true;
}
}  // namespace

int write_alexander_input(const std::string& file_name, bool& unknot) {
  unknot = false;
  if (!is_proper_closed_knot() || !check_crossing_preconditions(kLongCodeCrossingLimit)) return 0;
  const unsigned found = find_crossings();
  KnotWalk w = walk_of_current_diagram();
  bool simplified = false;
  if (found > kAlexanderUnreducedCrossings && !simplified_walk(w, simplified)) {
    free_crossing_list();
    return 0;
  }
  free_crossing_list();
  const std::size_t n = w.signs.size();
  // Without the helper a diagram is taken as large as the Alexander matrix was always taken.
  if (!simplified && n >= static_cast<std::size_t>(kCrossingLimit)) {
    complain_with_int("!too many crossings (%d)", static_cast<int>(n));
    return 0;
  }
  if (n >= static_cast<std::size_t>(kCrossingLimit)) {
    complain_with_int("!too many crossings after simplification (%d)", static_cast<int>(n));
    return 0;
  }
  if (n < 3) {
    unknot = true;
    return write_whole_file_on_path(file_name, "", false) ? 1 : 0;
  }
  // Number the crossings 1..N in the order the walk passes under them.
  std::vector<int> id(n, 0);
  int given = 0;
  for (const auto& [k, under] : w.passes)
    if (under) id[static_cast<std::size_t>(k)] = ++given;
  // The passes in order, so that the over strand can be followed forward to the next under pass.
  std::vector<int> over_position(n, -1);
  for (std::size_t p = 0; p < w.passes.size(); ++p)
    if (!w.passes[p].second) over_position[static_cast<std::size_t>(w.passes[p].first)] = static_cast<int>(p);
  std::string text = format_text("\n%d\n", static_cast<int>(n));
  const std::size_t m = w.passes.size();
  for (const auto& [k, under] : w.passes) {
    if (!under) continue;
    std::size_t at = static_cast<std::size_t>(over_position[static_cast<std::size_t>(k)]);
    do at = (at + 1) % m;
    while (!w.passes[at].second);
    text += format_text("%d %d\n", id[static_cast<std::size_t>(w.passes[at].first)], w.signs[static_cast<std::size_t>(k)]);
  }
  return write_whole_file_on_path(file_name, text, false) ? 1 : 0;
}

void start_homfly_helper_in_background() {
  if (!helper_serves()) return;
  // The home is not known yet: our programs are built and installed beside the executable.
  const std::string path = executable_directory() + "/" + homfly_executable;
  if (::access(path.c_str(), X_OK) == 0) start_homfly_helper_early(path, homfly_bounds());
}

void register_polynomial_invariant_commands() {
  register_command("homfly,flypmoth,homfly-pt,homflypt", homfly_command);
  add_exit_routine(stop_homfly_helper);
}
