/*
 * Loads the user's preference scripts at start, writes the interface settings back at exit, and
 * implements the commands www, require, guipref, hostname, pid and age. load_startup_preferences
 * opens the preferences folder first, registers the exit routine and then runs or schedules the
 * scripts found there. The settings file holds guipref lines, so reading it back goes through the
 * same command a user can type. The settings themselves are plain globals shared by the writer and
 * the command.
 */
#include "shell/preferences.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/timed_functions.h"
#include "construct/dna_looping.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/entangling_password.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/time_specs.h"
#include "core/version.h"
#include "core/atomic_output.h"
#include "physics/safe_move.h"
#include "render/gl_reports.h"
#include "render/window_table.h"
#include "tangle/solver_preferences.h"

// Empty until load_startup_preferences has opened the folder.
std::string preferences_folder_escaped;
int preferences_trace = 0;
int cpanel_memo_loaded = 0;
int zoo_show_labels = 1, zoo_clip_cells = 0;
int edit_switch_draw_mode = 0;
int www_warning_off = 0;

// The name carries the build suffix and the screen size, so each screen size has its own layout:
// on a 1920 by 1080 screen it ends in "_1920x1080.sks".
std::string startup_layout_name() {
  return format_text("%s_%s_%dx%d.sks", "winlayout", build_suffix.c_str(), screen_width(0), screen_height(0));
}

namespace {
constexpr const char* kPreferencesScript = "pref.sks";
constexpr const char* kGuiPreferenceFile = "guipref.sks";

// Debug switches the trace on for good: preferences_trace stays 1 even if Debug is cleared later.
void trace_preferences(const std::string& text) {
  if (par::Debug) preferences_trace = 1;
  if (preferences_trace) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
}

// Tests by opening, so a file that cannot be opened counts as missing.
bool file_in_preferences(const std::string& name) {
  FILE* f = open_regular_file(preferences_folder + "/" + name);
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The system's opener with one target argument, never through a shell.
void run_opener(const std::string& target) {
  // A target that looks like an option is a file in the working folder.
  run_program({"xdg-open", !target.empty() && target[0] == '-' ? "./" + target : target});
}
}  // namespace

void load_startup_preferences() {
  trace_preferences("open_preferences_folder ():\n");
  if (!open_preferences_folder()) {
    trace_preferences("Can't open preferences folder\n");
    return;
  }
  preferences_folder_escaped = escape_path_chars(preferences_folder);
  load_configured_entangling_password(preferences_folder);
  // Registered only once the folder is open; after a failure above, nothing is written at exit.
  add_exit_routine(write_guipref_file);
  if (file_in_preferences(kPreferencesScript)) {
    // With graphics the script is handed to tfunc with a delay of .02, so it has not yet run when
    // this function returns. Without graphics it is read on the spot.
    if (graphics_on)
      execute_command_line(format_text("tfunc .02 <&%s", kPreferencesScript));
    else
      read_command_file(preferences_folder + "/" + kPreferencesScript);
  } else {
    trace_preferences(format_text("Preferences file `%s' not found.\n", kPreferencesScript));
  }
  if (!graphics_on) return;
  for (const std::string& memo : {startup_layout_name(), std::string("cpanelMemo.sks"), std::string(kGuiPreferenceFile)}) {
    if (!file_in_preferences(memo)) {
      trace_preferences(format_text("Memo file `%s' not found.\n", memo.c_str()));
      continue;
    }
    // Set when the memo is found and about to be scheduled, not when its commands have run.
    if (memo == "cpanelMemo.sks") cpanel_memo_loaded = 1;
    execute_command_line("tfunc .02 <&" + memo);
  }
}

void write_guipref_file() {
  if (!graphics_on || preferences_folder.empty()) return;
  // Written whole beside the old file and renamed over it: a failed write leaves the old one.
  AtomicOutput out;
  if (!out.open(preferences_folder + "/" + kGuiPreferenceFile)) return;
  // Two switches packed in one number: labels in bit 0 and clipping in bit 1, so both on is
  // written as 3. set_gui_preference unpacks them the same way.
  std::fprintf(out.file(), "guipref %s %d\n", "zoo", zoo_show_labels + 2 * zoo_clip_cells);
  std::fprintf(out.file(), "guipref %s %d %d\n", "edit", edit_show_flags, edit_switch_draw_mode);
  if (www_warning_off) std::fprintf(out.file(), "guipref %s\n", "WWW");
  // The DNA looping picture's draw mode, when it is not the one a start gives.
  if (dna_loop.draw_mode != 1) std::fprintf(out.file(), "ldna draw %d\n", dna_loop.draw_mode);
  write_ravelix_guiprefs(out.file());
  out.commit();
}

// The argument helpers count from 0 while words counts from 1, so whole(1, ...) reads the word
// after the key, words[2].
void set_gui_preference(const CommandArgs& a) {
  const std::string& key = a.words[1];
  const char* forms = "zoo N, edit FLAGS MODE, WWW or Ravelix NAME VALUES";
  if (!argument_given(a, 0, forms)) return;
  int first = 0, second = 0;
  auto whole = [&](int k, int* out) { return integer_argument(a, k, INT_MIN, INT_MAX, "a whole number", out); };
  if (match_option_nocase(key, "zoo")) {
    if (!whole(1, &first) || !no_more_arguments(a, 2, "guipref zoo N")) return;
    // For "guipref zoo 2" this gives labels 0 and clipping 1. Both are set only after the whole
    // line has been checked, so a bad line changes nothing.
    zoo_show_labels = first & 1;
    zoo_clip_cells = (first >> 1) & 1;
  } else if (match_option_nocase(key, "edit")) {
    if (!whole(1, &first) || !whole(2, &second) || !no_more_arguments(a, 3, "guipref edit FLAGS MODE")) return;
    edit_show_flags = first;
    edit_switch_draw_mode = second;
  } else if (match_option_nocase(key, "WWW")) {
    if (!no_more_arguments(a, 1, "guipref WWW")) return;
    www_warning_off = 1;
  } else if (match_option_nocase(key, "Ravelix")) {
    set_ravelix_guipref(a.words[2], a.ints[2], a.ints[3], a.doubles[2], a.doubles[3]);
  } else {
    unknown_option(a, 0, forms);
  }
}

namespace {
// An address that names its scheme ("https://...", "file:...", "mailto:...") goes as it is;
// a bare host and path is a web address.
bool has_url_scheme(const std::string& address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  for (std::size_t k = 1; k < colon; ++k) {
    const unsigned char c = static_cast<unsigned char>(address[k]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return address.compare(colon, 3, "://") == 0 || address.compare(0, colon, "file") == 0 ||
         address.compare(0, colon, "mailto") == 0;
}
}  // namespace

// One argument is an address, or "nowarn"; two are a folder word and a file. Only "demos:" changes
// the path; with another first word the file name is used as given.
void open_www_target(const std::string& first, const std::string& second, int argc) {
  if (argc == 1 && first == "nowarn") {
    www_warning_off = 1;
    print_message("\n\n*** Not showing this warning ever again!\n\n");
    return;
  }
  if (argc == 1) {
    if (!www_warning_off)
      print_message_string(format_text(
          "\n\nStarting your default web browser and going to `%s'  ...\nThis might take a few moments ...\n\t",
          first.c_str()));
    run_opener(has_url_scheme(first) ? first : "http://" + first);
    return;
  }
  if (argc == 2) {
    print_message_string(format_text("\n\nOpening the local file `%s' with default application ...\n\t", second.c_str()));
    run_opener(first == "demos:" ? home_directory + "/demos/" + second : second);
  }
}

namespace {
// An address, or a local file after demos: or another folder word; nothing more.
void www_command(CommandArgs& a) {
  if (!argument_given(a, 0, "an address") || !no_more_arguments(a, 2, "www ADDRESS, www demos: FILE or www nowarn")) return;
  open_www_target(a.words[1], a.words[2], a.argc);
}
}  // namespace

// Returns 1 when the requirements hold and 0 otherwise. The loop goes on after a failure, so one
// call reports each unmet requirement that has a message. An option with values must move k past
// them, or they would be read as options themselves.
int check_requirements(const CommandArgs& a) {
  int result = 1;
  std::string otherwise;
  for (int k = 1; k <= a.argc; ++k) {
    const std::string& w = a.words[static_cast<std::size_t>(k)];
    // ints is indexed one lower than words, so value(1) is the number right after the option at k.
    // k is captured by reference, so the values must be read before k is advanced.
    auto value = [&](int ahead) { return a.ints[static_cast<std::size_t>(k - 1 + ahead)]; };
    if (match_option_nocase(w, "SKbuild")) {
      const int wanted = value(1);
      ++k;
      if (build_number < wanted) {
        complain(format_text("!requires Skeinora build number of at least %d,\n     you are running %d", wanted,
                             build_number));
        result = 0;
      }
    } else if (match_option_nocase(w, "cPanelTabLayout")) {
      const int wanted = value(1);
      ++k;
      if (wanted != 7) {
        if (par::Debug) complain(format_text("!requires Control Panel tab layout %d, you have %d", wanted, 7));
        result = 0;
      }
    } else if (w == "winsize") {
      // Both numbers are read and skipped before the graphics test, so that its continue goes on
      // at the next option.
      const int width = value(1), height = value(2);
      k += 2;
      if (!graphics_on) {
        complain("must be in graphics mode");
        result = 0;
        continue;
      }
      int vw = 0, vh = 0;
      view_window_size(&vw, &vh);
      // Both sides must match: a window of the right width but the wrong height is not it.
      if (vw != width || vh != height) {
        complain(format_text("!requires view window dimensions of %dx%d, you have %dx%d", width, height, vw, vh));
        result = 0;
      }
    } else if (w == "nonanaglyph") {
      // Fails without a message, as "safe" does below.
      if (anaglyph_on) result = 0;
    } else if (w == "safe") {
      if (!is_position_safe()) result = 0;
    } else if (w == "video") {
      complain("!Requires support for video");
      result = 0;
    } else if (w == "audio") {
      complain("!Requires support for audio");
      result = 0;
    } else if (w == "midi") {
    } else if (w == "nopendingtfuncs") {
      double seconds = 0.0;
      if (pending_tfunction_time(&seconds)) {
        complain(format_text("!not possible due a technical limitation, please try again in %f seconds", seconds));
        result = 0;
      }
    } else if (w == "accbuff") {
      if (!graphics_on) result = 0;
    } else if (w == "hwaccbuff") {
      // Known once GLinfo has looked at the accumulation buffer.
      if (!graphics_on || !hardware_accumulation_buffer) {
        if (graphics_on) complain("!Requires graphics hardware support for the accumulation buffer");
        result = 0;
      }
    } else if (w == "notexist") {
      if (k + 1 > a.argc) {
        complain("!needs a file name");
        result = 0;
        continue;
      }
      const std::string& file = a.words[static_cast<std::size_t>(++k)];
      if (FILE* f = open_regular_file(file)) {
        std::fclose(f);
        complain_with_string("!file `%s' exists", file.c_str());
        result = 0;
      }
    } else if (w == "ifnot") {
      // Only remembered here and run after the loop, so it may stand anywhere in the line. If it
      // is given twice, the last one counts.
      if (k + 1 <= a.argc) otherwise = a.words[static_cast<std::size_t>(++k)];
    } else {
      // Reported, but the result stays as it was.
      complain_with_string("!unknown option `%s'", w.c_str());
    }
  }
  if (result == 0 && !otherwise.empty()) execute_command_line(otherwise);
  return result;
}

namespace {
void require_command(CommandArgs& a) {
  const int met = check_requirements(a);
  // Stored after the check has returned, because an "ifnot" command run inside it also goes
  // through the executor. A 0 here marks the requirement as unmet for the executor.
  executor_continue = met;
}
void guipref_command(CommandArgs& a) { set_gui_preference(a); }
void hostname_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "hostname")) return;
  print_message_string(host_name.empty() ? std::string("not set\n") : host_name + "\n");
}
void pid_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "pid")) print_message(format_text("%d\n", static_cast<int>(::getpid())));
}
void age_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "age")) return;
  // tm_year counts from 1900 and tm_mon from 0, so 4 is the fifth month. timegm reads the fields
  // as UTC, which keeps the age independent of the local time zone.
  std::tm birth{};
  birth.tm_year = 1992 - 1900;
  birth.tm_mon = 4;
  birth.tm_mday = 29;
  birth.tm_hour = 20;
  birth.tm_min = 25;
  birth.tm_sec = 11;
  const double since = std::difftime(std::time(nullptr), timegm(&birth));
  print_message_string(format_text("I am %s old!\n", format_duration(since).c_str()));
}
}  // namespace

void register_preference_commands() {
  register_command("www", www_command);
  register_command("require", require_command);
  register_command("guipref", guipref_command);
  register_command("hostname", hostname_command);
  register_command("pid", pid_command);
  register_command("age", age_command);
}
