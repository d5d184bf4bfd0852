/*
 * Turns the crossing diagram of the current link into Dowker-Thistlethwaite (DT) or extended Gauss
 * codes, and runs the dowker and gauss commands around that work. Commands pass through a check of
 * their words into compute_dowker_code, which changes a setting, opens or closes the running data
 * files, or calls compute_one. That function walks the link twice over current_diagram: the first
 * walk numbers the passes, the second writes each item to the streams in use, so the order cannot
 * be swapped. Reporting is steered by the shared walk record, which the string getters fill before
 * a computation and clear after it; the data files stay open from one computation to the next.
 */
#include "physics/dowker_codes.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/entangling_password.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "physics/crossing_engine.h"

// 1 writes DT codes, 0 extended Gauss codes. It also decides how many data files open creates and
// whether the info file gets its header lines.
int dt_mode = 1;
// Either 1 or -1; every DT value is multiplied by it on output, while the labels stored in the
// records keep their signs.
int dt_convention = 1;
bool dt_alphabetic = false;
bool dt_noblank = false;
int dt_maxxings = 1555111987;
bool dt_lktwwr_mode = false;
// Reset only once a computation has passed the crossing limit and the parity test, so a link
// refused earlier leaves the previous count here.
int projection_bridge_count = 0;

namespace {
constexpr int kNoCrossingLimit = 1555111987;

// The long-running data files and their counters.
struct DataFiles {
  // Filled code by code while the run goes on, so each is in place from the start.
  AtomicOutput code_out, length_out, orient_out;
  std::string code_name, length_name, orient_name;
  int computed = 0;
  int written = 0;
  int bad_parity = 0;
} files;

// How the present computation reports.
struct Walk {
  bool quiet = false;        // nothing on the console
  bool bridge_only = false;  // nothing posted
  std::string* buffer = nullptr;
  std::string* summary = nullptr;
} walk;

// Silences the code text only; complaints and messages sent directly do not pass through here.
void console(const std::string& text) {
  if (!walk.quiet) print_message_string(text);
}

// The result starts at 0, so a word from which the parser stores no integer reads as 0, which the
// switches take as off.
int word_int(const std::string& word) {
  std::string w = word;
  int i = 0;
  double d = 0.0;
  parse_word_value(w, &i, &d);
  return i;
}

// Calls f(component, bead, record, position within component) for every pass along the link:
// components in order, beads in order, each edge's chain in ascending parameter.
template <class F>
void for_each_visit(F&& f) {
  // Each crossing is met twice, once on its over edge and once on its under edge, so N crossings
  // give 2N calls. The position restarts at 0 for each component, and a component without
  // crossings produces no call at all.
  const CrossingDiagram& d = current_diagram;
  for (int c = 0; c < component_count; ++c) {
    int position = 0;
    const int last = last_edge_of_component(c);
    for (int b = component_table[c].first; b <= last; ++b)
      for (int r = d.segment_first_crossing[b]; r >= 0; r = d.next_on_segment(r, b)) f(c, b, r, position++);
  }
}

// Commits whatever is open, so it also serves as the clean-up before a new open and after a failed
// one; report is false there to keep it quiet.
void close_data_files(bool report) {
  // Read before the commits, because the wording of the report depends on which files were open.
  const bool all_three = files.code_out.is_open() && files.length_out.is_open() && files.orient_out.is_open();
  const bool code_only = files.code_out.is_open() && !files.length_out.is_open() && !files.orient_out.is_open();
  // The crossing counts are written as one long line, a number and a blank per code, so its line
  // end can only come here.
  if (files.length_out.is_open()) std::fputs("\n", files.length_out.file());
  for (AtomicOutput* out : {&files.code_out, &files.length_out, &files.orient_out})
    if (out->is_open()) out->commit();
  if (report) {
    if (all_three && dt_mode == 1)
      print_message_string(format_text("wrote dowker / length / orientation to files `%s' / `%s' / `%s'\n",
                                       files.code_name.c_str(), files.length_name.c_str(),
                                       files.orient_name.c_str()));
    else if (all_three || (code_only && dt_mode == 0))
      print_message_string(format_text("wrote extended gauss codes to the file `%s'\n", files.code_name.c_str()));
    // Printed only when the limit was changed. Requiring a computed code also keeps the percentage
    // from dividing by zero.
    if (dt_maxxings != kNoCrossingLimit && files.computed > 0)
      print_message(format_text("DTC/ECG number of xings limit was %d, wrote %d of %d codes calculated (%.1f%%)\n",
                                dt_maxxings, files.written, files.computed,
                                100.0 * files.written / files.computed));
    if (files.bad_parity > 0)
      print_message(format_text("%d of %d codes had bad parity sums (%.3f%%)\n", files.bad_parity, files.computed,
                                files.computed ? 100.0 * files.bad_parity / files.computed : 0.0));
  }
  files.bad_parity = 0;
}

// The count includes the word open itself, so 4 means that three file names were given.
void open_data_files(const std::string& w2, const std::string& w3, const std::string& w4, int count) {
  constexpr AtomicOutput::Mode kPublish = AtomicOutput::Mode::kPublish;
  // The files of an earlier run are finished first; only then may the counters and names they used
  // be overwritten.
  close_data_files(false);
  files.computed = files.written = files.bad_parity = 0;
  bool ok = true;
  if (dt_mode == 1) {
    if (count >= 4) {
      files.code_name = w2;
      files.length_name = w3;
      files.orient_name = w4;
    } else {
      // A single name serves as a stem: open trefoil gives dowker_trefoil, crossings_trefoil and
      // orient_trefoil, each then given the .txt ending.
      const std::string name = count >= 2 ? w2 : "knot";
      files.code_name = "dowker_" + name;
      files.length_name = "crossings_" + name;
      files.orient_name = "orient_" + name;
    }
    for (std::string* n : {&files.code_name, &files.length_name, &files.orient_name}) ensure_extension(".txt", *n);
    // The chain stops at the first file that fails, so some may be open already; the failure
    // branch below closes those.
    ok = files.code_out.open(files.code_name, kPublish) && files.length_out.open(files.length_name, kPublish) &&
         files.orient_out.open(files.orient_name, kPublish);
  } else {
    files.code_name = count >= 2 ? w2 : "gauss";
    if (!ends_with_ignore_case(".egc", files.code_name) && !ends_with_ignore_case(".txt", files.code_name))
      files.code_name += ".egc";
    ok = files.code_out.open(files.code_name, kPublish);
  }
  if (!ok) {
    complain("!Couldn't open one or more output files");
    close_data_files(false);
    return;
  }
  if (dt_mode == 1)
    print_message_string(format_text("writing dowker / length / orientation to files `%s' / `%s' / `%s'\n",
                                     files.code_name.c_str(), files.length_name.c_str(), files.orient_name.c_str()));
  else
    print_message_string(format_text("writing extended gauss codes to the file `%s'\n", files.code_name.c_str()));
}

// A null stream is skipped, so the code walk can write to the info file without asking each time
// whether there is one.
void put(FILE* f, const std::string& text) {
  if (f) std::fputs(text.c_str(), f);
}

// A numeric item ends in a blank, a letter does not. Letters halve the even label: 4 gives 2 + 96,
// which is b, and -6 gives C, the capital carrying the minus sign. Magnitudes above 51 become a
// question mark.
std::string dt_item(int n) {
  if (!dt_alphabetic) return format_text("%d ", n);
  const int m = std::abs(n);
  if (m > 51) return "?";
  char ch = static_cast<char>(m / 2 + 96);
  if (n < 0) ch = static_cast<char>(ch - 'a' + 'A');
  return std::string(1, ch);
}

// File endings of a computation: the data files' line ends, the info file closed.
void end_files(AtomicOutput& info, const std::string& info_name, bool info_mode) {
  // Taken first, since the diagram is released at the end of this function.
  const unsigned n = current_diagram.crossing_count();
  put(files.code_out.file(), "\n");
  put(files.orient_out.file(), "\n");
  if (files.length_out.is_open()) std::fprintf(files.length_out.file(), "%u ", n);
  if (info.is_open()) {
    // In info mode each item already ended its own line with its details.
    if (!info_mode) std::fputs("\n", info.file());
    if (info.commit())
      print_message_string(format_text("%s code written to file `%s'\n", dt_mode == 1 ? "Dowker" : "extended Gauss",
                                     info_name.c_str()));
  }
  free_crossing_list();
}

// One code of the current link. info_mode: every visit with its details; pinfo: the info
// file's password line.
void compute_one(bool info_mode, bool pinfo, const std::string& info_name) {
  // Uses the higher limit, as the work here grows only with the number of crossings.
  if (!check_crossing_preconditions(kLongCodeCrossingLimit)) return;
  // Put in place only when the code is written whole; one that will hold the password is private.
  AtomicOutput info_file;
  FILE* info = nullptr;
  if (!info_name.empty()) {
    // Opened before the crossings are searched, so a file that cannot be written ends the command
    // before that work.
    if (!info_file.open(info_name, AtomicOutput::Mode::kReplace, pinfo)) return;
    info = info_file.file();
    if (dt_mode == 1) {
      std::fprintf(info, "%d %d\n", bead_count, component_count);
      if (pinfo) {
        // The experiment's password for its outside constructor; "a" when none is set.
        const std::string& pw = entangling_password;
        std::fprintf(info, "%s\n", pw.empty() ? "a" : pw.c_str());
      }
    }
  }
  const unsigned n = find_crossings();
  // Counted before the limit and parity tests, so a code refused by either raises computed but not
  // written, and the closing report can show the share.
  ++files.computed;
  CrossingDiagram& d = current_diagram;
  // Widened to a signed type, because comparing the unsigned count with an int directly would turn
  // a negative limit into a huge one.
  if (static_cast<long long>(n) > dt_maxxings) {
    complain(format_text("!number of crossings (%u) exceeds maximum allowed (%d)", n, dt_maxxings));
    free_crossing_list();
    return;
  }
  if (dt_mode == 1 && info)
    std::fprintf(info, "found %u crossings using `%s' projection\n", n, xing_projection_name());

  // Labelling walk: visit numbers and the two labels of every crossing.
  int v = 1, next_number = 1;
  // The pass number runs on across components, giving labels 1 to 2N. In an alternating trefoil
  // starting on an over pass, the crossing met at passes 1 and 4 gets over label 1 and under label
  // -4. Visit numbers rely on the records arriving with 0, which marks a crossing not yet met.
  for_each_visit([&](int, int b, int r, int) {
    CrossingRecord& c = d.crossing_list[r];
    if (c.visit_number == 0) c.visit_number = next_number++;
    if (c.over_segment == b)
      c.over_label = v;
    else
      c.under_label = -v;
    ++v;
  });
  // On a single closed curve the two passes of a crossing have opposite parity, so the labels sum
  // to an odd number, as 1 - 4 = -3. This fails for links, where two components crossing twice may
  // pair pass 1 with 3, so they are not tested.
  if (component_count == 1 && n > 0) {
    for (const CrossingRecord& c : d.crossing_list)
      if ((c.over_label + c.under_label) % 2 == 0) {
        // This releases the list the loop is running over, so the branch must return without
        // touching the record again.
        free_crossing_list();
        ++files.bad_parity;
        if (par::duc) execute_command_line("save __badknot-parity.k");
        complain("!xing had bad parity labelling");
        return;
      }
  }
  projection_bridge_count = 0;

  if (dt_mode == 0 && n == 0 && files.code_out.is_open() && component_count >= 1 && dt_noblank) {
    for (int k = 1; k <= component_count; ++k)
      put(files.code_out.file(), format_text("%sa%d+b%d+", k > 1 ? "|" : "", k, k));
    end_files(info_file, info_name, info_mode);
    return;
  }
  std::string posted;  // the code as a data record keeps it
  {
    bool first_visit = true;
    int first_value = 0, previous = 0;
    for_each_visit([&](int c, int b, int r, int position) {
      const CrossingRecord& x = d.crossing_list[r];
      // The separator is written at the first pass of a later component, so a component without
      // crossings adds none.
      if (position == 0 && c > 0) {
        console("|");
        posted += "|";
        if (walk.buffer) *walk.buffer += "|";
        put(files.code_out.file(), "|");
        put(info, "|");
      }
      const bool over = x.over_segment == b;
      // The label of the other pass through the same crossing, hence negative on an over pass and
      // positive on an under pass.
      const int value = over ? x.under_label : x.over_label;
      std::string item;
      if (dt_mode == 1) {
        // Every second pass is enough, because on one closed curve each crossing has exactly one
        // odd pass. The alternating trefoil with pairs 1-4, 3-6 and 5-2, over at the odd passes,
        // gives -4 -6 -2. Info mode lists every pass.
        if (position % 2 == 0 || info_mode) item = dt_item(value * dt_convention);
      } else {
        // Over passes are a and under passes b, followed by the visit number and the sign. The
        // same trefoil with positive crossings reads a1+b2+a3+b1+a2+b3+.
        item = format_text(x.sign > 0 ? "%c%d+" : "%c%d-", over ? 'a' : 'b', x.visit_number);
      }
      // The skipped passes of a DT code stop here, so the orientation file gets one sign per item
      // written and stays in step with the code.
      if (!item.empty()) {
        put(info, item);
        put(files.code_out.file(), item);
        if (files.orient_out.is_open()) std::fprintf(files.orient_out.file(), "%d ", x.sign);
        console(item);
        posted += item;
        if (walk.buffer) *walk.buffer += item;
        if (info_mode) {
          const std::string details =
              format_text(" %d  %d %d  %f %f  %f %f %f  %f\n", x.sign, x.under_segment, x.over_segment, x.under_t,
                          x.over_t, x.x, x.y, x.mean_z, x.angle);
          put(info, details);
          console(details);
        }
      }
      // Outside the item test on purpose, since bridges must be counted over every pass. A
      // negative value followed by a positive one is the end of a run of over passes.
      if (first_visit) {
        first_value = value;
        first_visit = false;
      } else if (previous < 0 && value >= 1) {
        ++projection_bridge_count;
      }
      previous = value;
    });
    // Closes the cycle: a run of over passes that reaches the last pass ends here if the first
    // pass was an under one. The alternating trefoil gives 3. Components are not separated in this
    // count.
    if (!first_visit && previous < 0 && first_value >= 1) ++projection_bridge_count;
  }

  console("\n");
  post_data_string('d', "!");
  post_data_string('d', posted);
  if (par::verbose > 1)
    console(format_text("Crossing number is %u   Bridge number is %d   (%s-projection)\n", n, projection_bridge_count,
                        xing_projection_name()));
  ++files.written;
  // Must come before end_files, which releases the diagram holding the writhe. The blank in place
  // of the plural s keeps the columns aligned.
  if (walk.summary)
    *walk.summary = format_text("%u crossing%c   writhe %d", n, n == 1 ? ' ' : 's', d.crossing_writhe);
  end_files(info_file, info_name, info_mode);
}

// The words of the options are read before any is applied: a switch or a limit that is no
// number is refused (maxxings abc set the limit to 0, so that the next code was refused), and so
// are words past an option.
bool dowker_words_read(const CommandArgs& a) {
  const std::string usage =
      format_text("%s [FILE], or %s with -diagram, -info [FILE], -pinfo [FILE], open [NAME [NAME2 NAME3]], close, "
                  "projection ..., convention [+|-], noblank [on|off], maxxings [N], compute WORD or -alpha [on|off]",
                  a.words[0].c_str(), a.words[0].c_str());
  const std::string& w = a.words[1];
  int value = 0;
  // argc counts the words after the command name. The words of projection are left to
  // set_xing_projection.
  if (a.argc < 1 || match_option(w, "projection")) return true;
  if (match_option(w, "open")) return no_more_arguments(a, 4, usage.c_str());
  if (match_option(w, "close")) return no_more_arguments(a, 1, usage.c_str());
  if (match_option(w, "convention") || match_option(w, "compute")) return no_more_arguments(a, 2, usage.c_str());
  if (match_option(w, "noblank") || w == "-alpha")
    return (a.argc < 2 || integer_argument(a, 1, INT_MIN, INT_MAX, "on, off or a number", &value)) &&
           no_more_arguments(a, 2, usage.c_str());
  if (match_option(w, "maxxings"))
    return (a.argc < 2 || integer_argument(a, 1, 0, INT_MAX, "a number of crossings", &value)) &&
           no_more_arguments(a, 2, usage.c_str());
  if (match_option(w, "-info") || match_option(w, "-pinfo")) return no_more_arguments(a, 2, usage.c_str());
  // Any other word is taken as the name of an info file, or is -diagram, and nothing may follow
  // it.
  return no_more_arguments(a, 1, usage.c_str());
}

void dowker_command(CommandArgs& a) {
  if (dowker_words_read(a)) compute_dowker_code(a.words[1], a.words[2], a.words[3], a.words[4], a.argc);
}
void gauss_command(CommandArgs& a) {
  if (!dowker_words_read(a)) return;
  // The mode is lent for this one command and goes back to 1 afterwards, whatever it was before.
  dt_mode = 0;
  compute_dowker_code(a.words[1], a.words[2], a.words[3], a.words[4], a.argc);
  dt_mode = 1;
}
}  // namespace

// The count is the number of words from w1 on. Options are tried before the file name, so a file
// named like an option cannot be written this way.
void compute_dowker_code(const std::string& w1, const std::string& w2, const std::string& w3, const std::string& w4,
                         int count) {
  if (count < 1) {
    compute_one(false, false, "");
  } else if (match_option_checked(w1, "projection")) {
    set_xing_projection(w2, count - 1);
  } else if (match_option_checked(w1, "open")) {
    open_data_files(w2, w3, w4, count);
  } else if (match_option_checked(w1, "close")) {
    if (!files.code_out.is_open()) {
      complain("!no data file(s) opened");
      return;
    }
    close_data_files(true);
  } else if (match_option_checked(w1, "convention")) {
    if (count >= 2) {
      if (w2 == "+")
        dt_convention = 1;
      else if (w2 == "-")
        dt_convention = -1;
      else
        complain("!unknown option, choose one of:  +  -");
    }
    print_message(dt_convention > 0 ? "DT code convention is positive\n" : "DT code convention is negative\n");
  } else if (match_option_checked(w1, "noblank")) {
    if (count >= 2) dt_noblank = word_int(w2) != 0;
    print_message(format_text("%swriting blank lines for zero-crossing knots\n", dt_noblank ? "not " : ""));
  } else if (match_option_checked(w1, "maxxings")) {
    if (count >= 2) dt_maxxings = word_int(w2);
    print_formatted_int("DT/gauss max number of xings is %d\n", dt_maxxings);
  } else if (match_option_checked(w1, "compute")) {
    // The mode fixed which files were opened and what goes into them, so it may not change while
    // any is open.
    if (files.code_out.is_open() || files.length_out.is_open() || files.orient_out.is_open()) {
      complain("!operation not allowed whilst writing to data file(s)");
    } else if (match_option(w2, "gauss")) {
      dt_mode = 0;
      print_message("computing extended gauss codes\n");
    } else if (match_option(w2, "lktwwr")) {
      dt_mode = 0;
      dt_lktwwr_mode = true;
      print_message("computing Lk=Tw+Wr\n");
    } else {
      dt_mode = 1;
      print_message("computing DT codes\n");
    }
  } else if (w1 == "-alpha") {
    if (count >= 2) dt_alphabetic = word_int(w2) != 0;
    print_message(dt_alphabetic ? "showing alphabetic DT codes\n" : "showing numeric DT codes\n");
  } else if (match_option_checked(w1, "-info") || match_option(w1, "-pinfo")) {
    const bool pinfo = !match_option(w1, "-info");
    // An empty name means no file: the details then go to the console alone.
    compute_one(true, pinfo, count == 2 ? w2 : "");
  } else if (count == 1 && !match_option(w1, "-diagram")) {
    compute_one(false, false, w1);
  } else {
    compute_one(false, false, "");
  }
}

// Runs the normal computation with the console text off and messages silenced, collecting the code
// and the one-line summary through walk. The buffer is emptied first, so a refused link yields an
// empty string.
void get_dowker_code_string(std::string* buffer, std::string* summary) {
  const int saved_silent = par::silent;
  par::silent = 1;
  walk.quiet = true;
  walk.buffer = buffer;
  walk.summary = summary;
  if (buffer) buffer->clear();
  compute_one(false, false, "");
  par::silent = saved_silent;
  // Drops the pointers to the caller's strings, so that a later computation does not write through
  // them.
  walk = Walk{};
  // In this mode the caller gets a single blank instead of the code, while the summary is kept.
  if (dt_lktwwr_mode && buffer) *buffer = " ";
}

// Unlike get_dowker_code_string, this still shows the code on the console while filling the
// buffer.
void get_dowker_code(std::string* buffer) {
  walk.buffer = buffer;
  if (buffer) buffer->clear();
  compute_one(false, false, "");
  walk = Walk{};
}

// The result is left in projection_bridge_count, filled by the same walk that writes a code.
void compute_projection_bridge_number() {
  walk.bridge_only = true;
  compute_one(false, false, "");
  walk = Walk{};
}

void reset_dowker_writer_mode() {
  dt_mode = 1;
  dt_lktwwr_mode = false;
}

void register_dowker_commands() {
  // The writer's mode goes back before reset reads its option, so `reset keepview` too; the
  // numeric codes and the z projection come back with the view basics.
  add_reset_step(ResetPlace::kAlways, reset_dowker_writer_mode);
  // Neither reset step touches dt_convention, dt_noblank or dt_maxxings.
  add_reset_step(ResetPlace::kViewBasics, [] {
    dt_alphabetic = false;
    reset_xing_projection();
  });
  register_command("dowker,dtcode", dowker_command);
  register_command("gauss", gauss_command);
}
