/*
 * Sums the signs of the link's crossings to get linking numbers and the writhe.
 * compute_linking_numbers picks writhe_run or linking_run; both check the link, zero the shared
 * totals, let find_crossings fill them, free the crossing list and then read the totals.
 * linking_run also sizes linking_matrix first, and must empty it and end the between-components
 * mode on its way out. write_crossing_info needs the list itself, so it reads the records before
 * freeing them.
 */
#include "physics/linking_number.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "physics/crossing_engine.h"

// Stays as `lnknum method` set it for later runs; linking_run reads it to turn on the
// between-components mode.
bool linking_method_new = false;
// The unsigned total of the last full matrix print; the pair and `?` forms leave it alone.
int last_linking_number = 0;
int last_writhe = 0;

namespace {
// Ends every linking-number run, also after an error: no later build may add to the matrix,
// the between-components mode ends and the output file closes.
void finish_linking_run() {
  linking_matrix.clear();
  xing_between_components = false;
}

int writhe_run(int print) {
  xing_closed_required = false;  // the writhe is defined for open strings too
  const int ok = check_crossing_preconditions(kLongCodeCrossingLimit);
  // Restored before ok is tested, so that a refused link does not leave the requirement off for
  // later runs.
  xing_closed_required = true;
  if (!ok) return 0;
  current_diagram.crossing_writhe = 0;
  find_crossings();
  free_crossing_list();
  const int writhe = current_diagram.crossing_writhe;
  if (!xing_between_components && print) print_formatted_int("writhe is %d\n", writhe);
  last_writhe = writhe;
  xing_between_components = false;
  return writhe;
}

// Without a second word it only reports the method in use; an unknown word leaves the setting as
// it was.
void method_option(const std::string& word2, int count) {
  if (count >= 2) {
    if (match_option(word2, "new")) {
      linking_method_new = true;
    } else if (match_option(word2, "old")) {
      linking_method_new = false;
    } else {
      complain("!unknown option, choose one of: new   old\n");
      return;
    }
  }
  print_message(format_text("using %s method to compute linking number\n", linking_method_new ? "new" : "old"));
}

// The matrix print; false after an odd off-diagonal element.
bool print_linking_matrix(FILE* file) {
  const int n = component_count;
  // The table is shown for up to 27 components, 5 + 27 * 5 = 140 columns wide; the totals and the
  // file do not depend on it.
  const bool console = n < 28;
  if (console) {
    std::string header = "     ";
    for (int j = 0; j < n; ++j) header += format_text("%5d", j);
    print_message_string(header + "\n");
  }
  int signed_total = 0, unsigned_total = 0;
  for (int i = 0; i < n; ++i) {
    std::string row = format_text("%4d:", i);
    for (int k = 0; k < i; ++k) row += "     ";
    for (int j = i; j < n; ++j) {
      const int e = linking_matrix[i * n + j];
      if (j == i) {
        row += format_text("%5d", e);
        continue;
      }
      // Two closed curves cross an even number of times in a projection, so their signs sum to an
      // even number. An entry of -4 is a linking number of -2, which adds -2 to the signed total
      // and 2 to the unsigned one.
      if (e % 2 != 0) {
        complain("!bad data in xing info");
        return false;
      }
      row += format_text("%5d", e / 2);
      // Only pairs above the diagonal are written: three components give lines of two, one and no
      // numbers.
      if (file) std::fprintf(file, "%d ", e / 2);
      signed_total += e / 2;
      unsigned_total += std::abs(e / 2);
    }
    if (file) std::fputs("\n", file);
    if (console) print_message_string(row + "\n");
  }
  print_message(format_text("total linking numbers are %d (signed) and %d (unsigned)\n", signed_total, unsigned_total));
  post_data_int('L', signed_total);
  post_data_int('U', unsigned_total);
  // The posted matrix holds the raw sums, not halved, and the diagonal too.
  post_data_matrix('F', linking_matrix.data(), n);
  last_linking_number = unsigned_total;
  return true;
}

// The result is the writhe, not a linking number; 0 also stands for a refusal or the method form.
int linking_run(int a, int b, const std::string& word1, const std::string& word2, int count) {
  if (count >= 1 && match_option(word1, "method")) {
    method_option(word2, count);
    return 0;
  }
  // The file is put in place only when the matrix is written whole.
  AtomicOutput out;
  FILE* file = nullptr;
  if (!check_crossing_preconditions(kLongCodeCrossingLimit)) return 0;
  if (count == 1 && word1[0] != '?') {
    if (!out.open(word1)) return 0;
    file = out.file();
  }
  linking_matrix.assign(static_cast<std::size_t>(component_count) * component_count, 0);
  if (count >= 1) {
    // The matrix is read with the lower component first, so `lnknum 2 0` looks at row 0, column 2.
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (lo < 0 || hi >= component_count) {
      complain_with_int("!no component with that number (%d)", lo < 0 ? lo : hi);
      finish_linking_run();
      return 0;
    }
    a = lo;
    b = hi;
  }
  current_diagram.crossing_writhe = 0;
  // From here every exit has to pass through finish_linking_run, or the mode would carry over into
  // the next run.
  if (linking_method_new) xing_between_components = true;
  find_crossings();
  free_crossing_list();
  const int n = component_count;
  if (count >= 2) {
    print_message(format_text("linking number of #%d with #%d is %d\n", a, b, linking_matrix[a * n + b] / 2));
    post_data_int('L', linking_matrix[a * n + b] / 2);
  } else if (count == 1 && word1[0] == '?') {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        print_message(format_text("%d, %d: %f\n", i, j, linking_matrix[i * n + j] / 2.0));
  } else if (!print_linking_matrix(file)) {
    finish_linking_run();
    return 0;
  }
  const int writhe = current_diagram.crossing_writhe;
  linking_matrix.clear();
  // Tested before finish_linking_run, which resets the mode.
  if (!xing_between_components) print_formatted_int("writhe is %d\n", writhe);
  finish_linking_run();
  if (out.is_open()) out.commit();
  return writhe;
}

void write_record_line(const CrossingRecord& r, FILE* file, bool console) {
  const std::string line = format_text("%d %d %d %d %f %f %f %f %f %d\n", r.id, r.spare, r.under_segment,
                                       r.over_segment, r.under_t, r.over_t, r.x, r.y, r.angle, r.sign);
  if (file) std::fputs(line.c_str(), file);
  if (console) print_message(line);
}

void lnknum_command(CommandArgs& a) {
  constexpr const char* kForms = "lnknum, lnknum A B, lnknum ?, lnknum FILE or lnknum method [new|old]";
  // Two words are two components of the link; no form takes three.
  // A word or a fraction names no component; a whole number past the link gets the count's own
  // message.
  const bool pair = a.argc == 2 && !match_option(a.words[1], "method");
  int ends[2] = {a.ints[0], a.ints[1]};
  for (int k = 0; pair && k < 2; ++k) {
    const double v = a.doubles[static_cast<std::size_t>(k)];
    // `lnknum 0 9` passes as whole numbers even with two components; linking_run then complains
    // about 9.
    const bool whole = is_number_kind(a.kinds[static_cast<std::size_t>(k)]) && v == std::floor(v) && std::fabs(v) <= INT_MAX;
    if (!whole && !component_argument(a, k, &ends[k])) return;
  }
  if (!no_more_arguments(a, 2, kForms)) return;
  compute_linking_numbers(1, 0, ends[0], ends[1], a.words[1], a.words[2], a.argc);
}
void writhe_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "writhe")) return;
  if (untrusted_size_refused("writhe", bead_count, kUntrustedDiagramBeads)) return;
  compute_linking_numbers(1, 1, 0, 0, a.words[1], a.words[2], a.argc);
}
void crossing_command(CommandArgs& a) {
  if (no_more_arguments(a, 1, "crossing [FILE]")) write_crossing_info_file(a.words[1], a.argc);
}
void clwrithe_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "clwrithe")) print_message("clwrithe is being implemented...\n");
}
}  // namespace

// print reaches only the writhe run; linking runs print regardless.
int compute_linking_numbers(int print, int mode, int a, int b, const std::string& word1, const std::string& word2,
                            int count) {
  if (mode == 1) return writhe_run(print);
  return linking_run(a, b, word1, word2, count);
}

// All records are written whatever wanted_id is; it only picks the one whose position goes to x
// and y. A negative id asks for none, so finding nothing is then no error.
int write_crossing_info(int print, int wanted_id, double* x, double* y, FILE* file) {
  if (!check_crossing_preconditions()) return 0;
  find_crossings();
  if (file) std::fprintf(file, "%d %d\n", bead_count, component_count);
  int found = 0;
  for (const CrossingRecord& r : current_diagram.crossing_list) {
    write_record_line(r, file, print != 0);
    if (r.id == wanted_id) {
      found = 1;
      if (x) *x = r.x;
      if (y) *y = r.y;
    }
  }
  free_crossing_list();
  if (wanted_id >= 0 && !found) complain("no crossing with that ID number");
  return found;
}

void write_crossing_info_file(const std::string& name, int count) {
  if (count < 1) {
    write_crossing_info(1, -1, nullptr, nullptr, nullptr);
    return;
  }
  // A refused link leaves no empty file behind.
  if (!check_crossing_preconditions()) return;
  std::string path = name;
  ensure_extension(".txt", path);
  AtomicOutput out;
  if (!out.open(path)) return;
  // With no id wanted the result says nothing about the writing, so it is not looked at; the
  // commit decides whether the file counts as written.
  write_crossing_info(0, -1, nullptr, nullptr, out.file());
  if (!out.commit()) return;
  print_formatted_string("crossing info written to file `%s'\n", path.c_str());
}

void register_linking_commands() {
  register_command("crossing,crossings", crossing_command);
  register_command("lnknum,lnknumber,lnkn", lnknum_command);
  register_command("writhe", writhe_command);
  register_command("clwrithe", clwrithe_command);
}
