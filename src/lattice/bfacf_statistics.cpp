/*
 * Measures the lattice knot held in the engine and passes the results on as printed text, posted
 * data or chart values. After a batch, push_length_window stores the edge count in a ring buffer,
 * and push_plot_quantity asks plot_quantity_value for the chosen measure and hands it to the strip
 * chart. The option handlers read the same engine and settings: one picks the quantity, one
 * allocates or averages the window, the others print counts and ratios. The window must be
 * allocated before a push has any effect, and averaging needs at least one push.
 */
#include "lattice/bfacf_statistics.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/lattice_engine.h"
#include "lattice/strip_chart.h"
#include "physics/average_crossing_number.h"
#include "physics/geometric_measures.h"
#include "physics/knot_placement.h"

namespace {
// At four bytes an entry, the largest window takes 200 million bytes.
constexpr int kMaxWindow = 50000000;

// The sliding window of edge counts: each batch writes at the position and moves on; written
// counts the entries filled so far, so that a window not yet full averages what it holds.
struct LengthWindow {
  // Null until a window is allocated, which is how the other functions tell that there is none.
  std::unique_ptr<int32_t[]> entries;
  int size = 0;
  int position = 0;
  int written = 0;
};
LengthWindow length_window;
bool chart_sized = false;

void jitter_for_crossings() {
  if (bfacf_settings.jitter > 0) jitter_beads(bfacf_settings.jitter);
}

bool length_average(double* average) {
  const LengthWindow& w = length_window;
  if (!w.entries) {
    complain("!length window not allocated");
    return false;
  }
  if (w.written == 0) {
    complain("!length window is empty");
    return false;
  }
  // The sum is 64-bit because a full window can pass 2^31: 50000000 entries of 100 edges already
  // make 5000000000.
  long long sum = 0;
  // Filling starts at slot 0, so the first written slots are the filled ones. Once the window has
  // wrapped all slots count, and their order does not matter for an average.
  for (int k = 0; k < w.written; ++k) sum += w.entries[k];
  *average = static_cast<double>(sum) / w.written;
  post_data_double('M', *average);
  return true;
}

void allocate_window(int n) {
  if (n < 1 || n > kMaxWindow) {
    complain_with_int("!Inappropriate length of %d for window size", n);
    return;
  }
  // The new array is obtained before the old window is touched, so a refused size or a failed
  // allocation leaves the old window and its contents in use.
  std::unique_ptr<int32_t[]> entries(new (std::nothrow) int32_t[static_cast<std::size_t>(n)]());
  if (!entries) {
    complain("!failed to get memory!");
    return;
  }
  // Position and written restart at 0: a new window keeps none of the old counts.
  length_window = LengthWindow{std::move(entries), n, 0, 0};
  print_message(format_text("Length window of size %d allocated\n", n));
}

const char* quantity_name(int q) {
  switch (q) {
    case 2: return "length\n";
    case 4: return "radius of gyration\n";
    case 8: return "ACN\n";
    case 16: return "space writhe\n";
    case 32: return "entropy\n";
    case 64: return "stick to step ratio\n";
    case 128: return "volume to step ratio\n";
    default: return "nothing\n";
  }
}
}  // namespace

// Adds up the counts of the three kinds of move open to the knot as it stands; the plot uses this
// total as the entropy.
double bfacf_entropy() {
  if (!bfacf_engine) return 0;
  int m = 0, z = 0, p = 0;
  count_possible_moves(bfacf_engine, &m, &z, &p);
  return m + z + p;
}

double stick_to_step_ratio() {
  if (!bfacf_engine) return 0;
  const int corners = count_lattice_corners(bfacf_engine);
  return corners == 0 ? 0.0 : static_cast<double>(bfacf_engine->edges_in_use) / corners;
}

double volume_to_step_ratio() {
  if (!bfacf_engine) return 0;
  int a = 0, b = 0, c = 0;
  lattice_extent(bfacf_engine, &a, &b, &c);
  // Counts the edges of an a by b by c box of the lattice. Extents 1, 1, 1 give 3 + 6 + 3 = 12,
  // the edges of a cube; a flat 1, 1, 0 gives 4, so a unit square scores 100. The products are
  // taken in double so that large boxes do not overflow int.
  const double e = a + b + c + 2.0 * (double(a) * b + double(b) * c + double(c) * a) + 3.0 * a * b * c;
  return e <= 0 ? 0.0 : 100.0 * bfacf_engine->edges_in_use / e;
}

bool plot_quantity_value(int quantity, double* value) {
  switch (quantity) {
    case 2: *value = bfacf_engine ? bfacf_engine->edges_in_use : 0; return true;
    case 4: *value = first_component_radius_of_gyration(); return true;
    // Both crossing measures jitter the beads first when the jitter setting is positive, so asking
    // for the value can move the beads in the store.
    case 8: jitter_for_crossings(); *value = compute_exact_acn(); return true;
    case 16: jitter_for_crossings(); *value = compute_space_writhe(); return true;
    case 32: *value = bfacf_entropy(); return true;
    case 64: *value = stick_to_step_ratio(); return true;
    case 128: *value = volume_to_step_ratio(); return true;
    // The value is left untouched here, so callers must test the result before using it.
    default: return false;
  }
}

void plot_quantity_changed() {
  // The chart's numvalues command runs once per program run, at the first change of quantity.
  if (!chart_sized) {
    chart_sized = true;
    execute_command_line("plot numvalues 0");
  }
  const int q = bfacf_settings.plot_quantity;
  print_message(std::string("currently plotting ") + quantity_name(q));
  if (q == 1) {
    execute_command_line("plot off");
  } else {
    execute_command_line("plot on");
    run_bfacf_line_if_available("txt on");
  }
}

void push_length_window() {
  LengthWindow& w = length_window;
  if (!w.entries || !bfacf_engine) return;
  w.entries[w.position] = bfacf_engine->edges_in_use;
  // Wraps to overwrite the oldest entry: with size 3, position 2 is followed by 0.
  w.position = (w.position + 1) % w.size;
  if (w.written < w.size) ++w.written;
}

void push_plot_quantity() {
  double v = 0;
  if (plot_quantity_value(bfacf_settings.plot_quantity, &v)) plot_push_value(v);
}

int length_window_size() { return length_window.size; }

void bfacf_plot_option(CommandArgs& a) {
  if (!windows_needed("clk plot")) return;
  // Without a word the setting stays, and only the report and the chart switch are repeated.
  if (a.argc < 2) {
    plot_quantity_changed();
    return;
  }
  static const struct {
    const char* word;
    int quantity;
  } kWords[] = {{"length", 2}, {"swrithe", 16}, {"acn", 8}, {"rog", 4}, {"nothing", 1}, {"entropy", 32}};
  for (const auto& k : kWords)
    if (match_option_nocase(a.words[2], k.word)) {
      bfacf_settings.plot_quantity = k.quantity;
      plot_quantity_changed();
      return;
    }
  complain_with_string(
      "!unknown option `%s', choose from:  nothing  length  rog  swrithe  acn  entropy\n     or use the radio "
      "button on the control panel",
      a.words[2].c_str());
}

void length_window_command(CommandArgs& a) {
  const std::string& w = a.words[2];
  // The words are read first: none, or another, used to do nothing without a word.
  constexpr const char* kForms = "clk length window [N] | average | saverage | show";
  int whole = 0;
  // The option itself counts in argc, so `window N` may reach 3 and the other words 2.
  if (!argument_given(a, 1, "window, average, saverage or show") ||
      !no_more_arguments(a, match_option(w, "window") ? 3 : 2, kForms))
    return;
  if (!match_option(w, "window") && !match_option(w, "average") && !match_option(w, "saverage") &&
      !match_option(w, "show")) {
    unknown_option(a, 1, kForms);
    return;
  }
  if (match_option(w, "window") && a.argc >= 3 && !integer_argument(a, 2, INT_MIN, INT_MAX, "a window size", &whole))
    return;
  if (match_option(w, "window")) {
    // Ints are numbered one below words: the size is words[3] and ints[2]. A missing size becomes
    // 0, which allocate_window refuses with its complaint.
    allocate_window(a.argc >= 3 ? a.ints[2] : 0);
  } else if (match_option(w, "average")) {
    double average = 0;
    if (length_average(&average)) print_message(format_text("%f\n", average));
  } else if (match_option(w, "saverage")) {
    double average = 0;
    // Here the average is only posted as data, not printed; an empty or missing window still
    // brings the complaint.
    length_average(&average);
  } else if (match_option(w, "show")) {
    std::string line;
    // Shows at most the first 30 slots in storage order, not by age, and slots not yet filled
    // appear as 0. Without a window the size is 0 and a blank line is printed.
    const int n = length_window.size < 30 ? length_window.size : 30;
    for (int k = 0; k < n; ++k) line += format_text("%d ", length_window.entries[k]);
    print_message_string(line + "\n");
  }
}

void bfacf_moves_option(CommandArgs& a) {
  // A true result means there is no engine to work on, so the handler stops.
  if (check_bfacf_loaded()) return;
  int m = 0, z = 0, p = 0;
  count_possible_moves(bfacf_engine, &m, &z, &p);
  const int t = m + z + p;
  // The spelling of the option decides the output: a name starting with m prints the three counts
  // and the total, another name the total alone.
  if (!a.words[1].empty() && a.words[1][0] == 'm')
    print_message(format_text("%d %d %d %d\n", m, z, p, t));
  else
    print_message(format_text("%d\n", t));
  post_data_int('T', t);
  // The positions -2, 0 and 2 are the changes in edge count that the three kinds of BFACF move
  // make.
  post_data_int_at('B', m, -2);
  post_data_int_at('B', z, 0);
  post_data_int_at('B', p, 2);
}

void bfacf_stos_option(CommandArgs& a) {
  if (no_more_arguments(a, 1, "clk stos")) print_message(format_text("%f\n", stick_to_step_ratio()));
}
void bfacf_vtos_option(CommandArgs& a) {
  if (no_more_arguments(a, 1, "clk vtos")) print_message(format_text("%f\n", volume_to_step_ratio()));
}
void bfacf_nsticks_option(CommandArgs& a) {
  if (no_more_arguments(a, 1, "clk nsticks")) print_message(format_text("%d\n", count_lattice_corners(bfacf_engine)));
}

void bfacf_statistics_option(CommandArgs&) {
  if (!bfacf_engine) return;
  int c[4] = {0, 0, 0, 0};
  classify_lattice_edges(bfacf_engine, &c[0], &c[1], &c[2], &c[3]);
  const double sum = c[0] + c[1] + c[2] + c[3];
  double pct[4];
  // Counts of 1, 1, 2 and 0 give 25, 25, 50 and 0 percent; with no edges classified the shares are
  // 0 instead of a division by zero.
  for (int k = 0; k < 4; ++k) pct[k] = sum > 0 ? 100.0 * c[k] / sum : 0.0;
  print_message(format_text("case 1: %d (%.1f%%), case 2: %d (%.1f%%), case 3: %d (%.1f%%), case 4: %d (%.1f%%)\n",
                            c[0], pct[0], c[1], pct[1], c[2], pct[2], c[3], pct[3]));
}
