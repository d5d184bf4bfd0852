/*
 * Runs the `test` command, a collection of small checks and experiments, each reached by a
 * keyword. test_command walks the keyword table in order, checks the typed words against the form
 * kept for the chosen test, and only then calls its function with the same CommandArgs. Because of
 * that order the functions can read their arguments through word, int_at and real_at with little
 * checking of their own. Several tests act on shared state, such as the current link, the numbered
 * parameters and par::dirty, and others run ordinary command lines. Window services come through
 * test_command_hooks, whose members are checked for null before they are called.
 */
#include "extras/test_command.h"

#include <dirent.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "construct/edit.h"
#include "construct/helices_arcs_spools.h"
#include "construct/select.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/digests.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/string_utilities.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"
#include "core/vectors.h"
#include "export/mrc_volumes.h"
#include "extras/segment_components.h"
#include "extras/test_geometry.h"
#include "extras/test_runs.h"
#include "knotio/internal_files.h"
#include "knotio/knot_objects.h"
#include "knotio/test_bed.h"
#include "links/openal.h"
#include "lattice/lattice_paths.h"
#include "physics/knot_placement.h"
#include "render/filled_faces.h"
#include "render/image_readers.h"
#include "tangle/lzw/lzwe_container.h"
#include "tangle/rational_enumeration.h"
#include "render/window_table.h"
#include "workspace/graph_files.h"

// POSIX leaves it to the program to declare this variable; no header is bound to do so.
extern char** environ;

TestCommandHooks test_command_hooks;
// Links two tests: `save` writes this file and `bknot` reads it back along the read path.
std::string test_knot_file = "test-knot.kor";
std::string test_image_file = "test.png";
// Placed between home_directory plus a slash and a bare file name, so it has to end in a slash
// itself.
std::string test_demo_folder = "basic/";

namespace {

using SubTest = void (*)(const CommandArgs& a);

// Ackermann grows so fast that a few arguments beyond (3, n) would run for hours.
constexpr long long kAckermannStepLimit = 100000000;

// Each argument of a sub-test is words[k + 1]; absent ones read as the empty word and zero.
const std::string& word(const CommandArgs& a, int k) { return a.words[static_cast<std::size_t>(k + 1)]; }
// The numeric arrays leave out the command word, so they run one index behind words. In `test
// midpoint 2 5` the 2 is words[2] but doubles[1], and both word(a, 1) and real_at(a, 1) reach it.
// Argument 0 is the keyword.
int int_at(const CommandArgs& a, int k) { return a.ints[static_cast<std::size_t>(k)]; }
double real_at(const CommandArgs& a, int k) { return a.doubles[static_cast<std::size_t>(k)]; }

// Wraps each piece in > and < so that blanks at its ends, or an empty piece, can be seen.
// Splitting a|b at the bar prints `a|b : >a< >b<`.
void print_split(const std::string& delimiter, const std::string& text) {
  std::string line = text + " :";
  for (const std::string& piece : split_string(delimiter, text)) line += " >" + piece + "<";
  print_message_string(line + "\n");
}

void explode_test(const CommandArgs& a) {
  // The count includes the keyword, so 3 means that both a delimiter and a text were given. With
  // fewer words the built-in samples are split instead.
  if (a.argc == 3) {
    print_split(word(a, 1), word(a, 2));
    return;
  }
  for (const char* text : {"|", "a1+b1+|b2+a2+", "a1+b1+|", "b1-a2-b3-a4-b5+a6+|b2-a3-b7+a5+b6+a8+|a1-b8+a7+b4-"})
    print_split("|", text);
}

void temp_test(const CommandArgs&) {
  for (int k = 0; k <= 180; k += 10) {
    // The angle whose cosine lies midway between 1 and cos k. For k = 90 that is acos(0.5) = 60
    // degrees, and for k = 180 it is acos(0) = 90.
    const double angle = std::acos((1 + std::cos(k * M_PI / 180)) / 2) * 180 / M_PI;
    std::printf("%d  %f %f\n", k, static_cast<double>(k), angle);
  }
  std::fflush(stdout);
}

// The ring distance of the crossing code's locality test: beads within 4 steps on a ring of 14.
bool near_on_ring(int i, int j, int n) {
  int d = std::abs(i - j);
  // Takes the shorter way round. Beads 0 and 12 on a ring of 14 are 12 steps apart one way and 2
  // the other, so they count as near.
  if (n - d < d) d = n - d;
  return d <= 4;
}

void local_test(const CommandArgs&) {
  // Shows the sign that % gives for negative numbers: C++ rounds the quotient towards zero, so -5
  // % 2 is -1, not 1.
  for (int k = -5; k <= 4; ++k) std::printf("%d:%d ", k, k % 2);
  std::printf("\n");
  for (int i = 0; i < 14; ++i) {
    std::printf("%d: ", i);
    for (int j = 0; j < 14; ++j)
      if (near_on_ring(i, j, 14)) std::printf("%d ", j);
    std::printf("\n");
  }
  std::fflush(stdout);
}

// The form for this test asks only for two numbers (RR), so the range of an int is checked here,
// before the values are taken from the integer array. The computation itself runs under a step
// limit and reports failure instead of a value when it cannot finish within it.
void ackermann_test(const CommandArgs& a) {
  // A number beyond an int would be computed as the end of the range.
  for (int k = 1; k <= 2; ++k) {
    int checked = 0;
    if (is_number_kind(a.kinds[static_cast<std::size_t>(k)]) &&
        !whole_argument(a, k, INT_MIN, INT_MAX, "a whole number", &checked))
      return;
  }
  const int m = int_at(a, 1), n = int_at(a, 2);
  int value = 0;
  if (!compute_ackermann_bounded(m, n, kAckermannStepLimit, &value)) {
    complain(format_text("!Ackermann (%d, %d) is too large to compute", m, n));
    return;
  }
  print_message(format_text("Ackermann (%d, %d) is %d\n", m, n, value));
}

// A round trip: the first line shows the colour as HSV, the second shows that result converted
// back, to be compared with the numbers typed.
void rgb_test(const CommandArgs& a) {
  double h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
  convert_rgb_to_hsv(&h, &s, &v, real_at(a, 1), real_at(a, 2), real_at(a, 3));
  print_message(format_text("%f %f %f\n", h, s, v));
  convert_hsv_to_rgb(&r, &g, &b, h, s, v);
  print_message(format_text("%f %f %f\n", r, g, b));
}

void eee_test(const CommandArgs& a) { print_message(has_file_extension(word(a, 1)) ? "YES\n" : "NO\n"); }

void md5_test(const CommandArgs& a) {
  const std::string& text = word(a, 1);
  // An MD5 digest is 16 bytes, so 32 hexadecimal digits and the closing NUL.
  char hex[33] = {};
  md5_hex(hex, text.c_str());
  unsigned first = 0, second = 0;
  md5_fold(&first, &second, text.c_str());
  print_message_string(format_text("%s %s x%0x x%0x %d %d\n", text.c_str(), hex, first, second,
                                   static_cast<int>(first), static_cast<int>(second)));
}

void tp_test(const CommandArgs& a) { print_date_fields(word(a, 1)); }

void cofm_test(const CommandArgs&) {
  for (int k = 0; k < 2; ++k) {
    print_labelled_vector4("va", 0, 0, 0, 0);
    print_labelled_vector4("vb", 0, 0, 0, 0);
  }
}

// Returns a reference so that the caller can change the parameter in place.
double& numbered_parameter(int k) {
  static double* const slots[] = {&par::par0, &par::par1, &par::par2, &par::par3, &par::par4,
                                  &par::par5, &par::par6, &par::par7, &par::par8, &par::par9};
  // A number outside 1 to 9 falls back to par0 instead of indexing past the table.
  return *slots[k >= 1 && k <= 9 ? k : 0];
}

// "parmod" and "paradjust" share their first three letters; the fourth tells them apart, so
// "par" alone adjusts.
void parameter_test(const CommandArgs& a) {
  double& slot = numbered_parameter(int_at(a, 1));
  // Argument 0 is the keyword as it was typed, possibly abbreviated, so its length is tested
  // before its fourth letter is read.
  if (word(a, 0).size() > 3 && word(a, 0)[3] == 'm') {
    const int m = int_at(a, 3);
    // The parameter is rounded to the nearest whole number before A is added. With the parameter
    // at 4, `parmod 1 3 5` makes 7 and stores 7 mod 5 = 2.
    const long long n = std::llround(slot) + int_at(a, 2);
    // M = 0 stores the plain sum, as a remainder by zero is undefined. Adding m first lifts a
    // small negative sum: with M = 5, -2 becomes 3, where a bare % would leave -2.
    slot = static_cast<double>(m == 0 ? n : ((n + m) % m));
    return;
  }
  // Scale first, then offset: `paradjust 1 3 4` turns 2 into 4 + 3 * 2 = 10. A fourth number
  // divides the whole result, so a further 5 gives 2.
  slot = real_at(a, 3) + real_at(a, 2) * slot;
  if (a.argc >= 5) slot /= real_at(a, 4);
}

void par3_test(const CommandArgs& a) { par::par3 *= real_at(a, 1); }
void tanmag_test(const CommandArgs& a) { par::tanmag *= real_at(a, 1); }
void tess_test(const CommandArgs& a) { set_tess_winding_rule(int_at(a, 1)); }
void cursor_test(const CommandArgs&) { print_message("0 0\n"); }
void glut_test(const CommandArgs&) { print_message("this version of Skeinora uses GLUT\n"); }
void freeglut_test(const CommandArgs&) { print_message("oldglut\n"); }

void psize_test(const CommandArgs&) {
  print_message(format_text("pointer size is %d bits\n", static_cast<int>(8 * sizeof(void*))));
  print_message(format_text("sizeof FilamentC is %d bytes\n", static_cast<int>(sizeof(ComponentRecord))));
}

void mac_test(const CommandArgs&) {
  print_message("started from command line: ");
  print_message(started_from_command_line ? "yes\n" : "no\n");
  print_message_string(format_text("start directory: %s\n", start_folder.c_str()));
}

// Names only: values can hold secrets, and nothing goes to the system log.
void env_test(const CommandArgs&) {
  // Handles a null environ as well as the null pointer that ends the list.
  for (char** e = environ; e && *e; ++e) {
    const char* equals = std::strchr(*e, '=');
    const std::string name = equals ? std::string(*e, static_cast<std::size_t>(equals - *e)) : std::string(*e);
    print_message_string(name + "\n");
  }
  utsname system{};
  int major = 0, minor = 0;
  // Takes the first two numbers of the kernel release, so a release of 5.15.0-generic prints 5.15.
  // Both stay 0 when uname fails.
  if (uname(&system) == 0) std::sscanf(system.release, "%d.%d", &major, &minor);
  print_message(format_text("%d.%d\n", major, minor));
}

void fs_test(const CommandArgs&) { test_list_directory(); }
void explode3_test(const CommandArgs&) { test_string_utilities(); }

void dir_test(const CommandArgs& a) {
  const std::string path = a.argc >= 2 ? word(a, 1) : std::string(".");
  DIR* d = opendir(path.c_str());
  if (!d) {
    // Has to come straight after opendir, since another library call could overwrite the errno it
    // reports.
    std::perror(path.c_str());
    return;
  }
  std::printf("Directory stream is now open");
  int count = 0;
  while (const dirent* entry = readdir(d)) {
    std::printf(" %s", shown_text(entry->d_name).c_str());
    // Counts whatever readdir returns, so subdirectories and the entries . and .. are included
    // where the file system lists them.
    ++count;
  }
  std::printf("\n\nreaddir() found a total of %i files\n", count);
  if (closedir(d) == 0)
    std::printf("\nDirectory stream is now closed\n");
  else
    std::perror("closedir");
  std::fflush(stdout);
}

// Only parameters on the link's own beads: past bead_count the arrays hold beads of an earlier link.
void midpoint_test(const CommandArgs& a) {
  const double s = real_at(a, 1), t = real_at(a, 2);
  // Written as the negation of what is allowed, so that a NaN, which fails each comparison, is
  // refused too. With no beads no number passes, since none is both at least 0 and below 0.
  if (!(s >= 0 && s < bead_count && t >= 0 && t < bead_count)) {
    complain("!bead parameters must lie on the link's beads");
    return;
  }
  Vec3 p, q;
  point_at_bead_parameter(p, s);
  point_at_bead_parameter(q, t);
  print_message(format_text("%f %f %f\n", (p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2));
}

// Replaces the positions of the beads in place with normally distributed coordinates. The number
// of beads and their division into components are left alone.
void rrr_test(const CommandArgs&) {
  for (int b = 0; b < bead_count; ++b) {
    const double x = rand_normal(), y = rand_normal(), z = rand_normal();
    bead_positions[b] = {x, y, z};
  }
  par::dirty = 1;
}

// Arcs of lengths a / b, a c / b, a c^2 / b, ... below a b, all between the same two random
// points with the same two random tangents: a family of ever looser loops.
void bezier_test(const CommandArgs& a) {
  const double la = real_at(a, 1), lb = real_at(a, 2), lc = real_at(a, 3);
  constexpr int kSamples = 66, kMostArcs = 1000;
  // The factor must exceed 1 or the lengths would never reach their upper end. The negated
  // comparisons also refuse NaN, and the finite checks keep out an upper end or a factor that has
  // overflowed.
  if (!(la > 0) || !(lb > 0) || !(lc > 1) || !std::isfinite(la * lb) || !std::isfinite(lc)) {
    complain("!test bezier needs lengths a, b > 0 and a factor c > 1");
    return;
  }
  int arcs = 0;
  // A trial run that only counts, so that too long a series is refused while the present link is
  // still there. With a = 4, b = 2, c = 2 the lengths are 2 and 4, and 8 is no longer below 8, so
  // there are two arcs. A factor barely above 1 stops the count at 1001.
  for (double l = la / lb; l < la * lb && arcs <= kMostArcs; l *= lc) ++arcs;
  if (arcs > kMostArcs) {
    complain_with_int("!test bezier would make more than %d arcs", kMostArcs);
    return;
  }
  // Every refusal lies above this line; from here on the old link is given up.
  if (component_count > 0) delete_component(0, "all", 1);
  Vec3 p0, p1, t0, t1;
  random_vector_in_box(p0, 2);
  random_vector_in_box(p1, 2);
  random_unit_vector(t0);
  random_unit_vector(t1);
  double l = la / lb;
  // Repeats the multiplication of the counting loop from the same start, so the lengths are the
  // ones that were counted. The four end vectors are drawn once, outside the loop, which makes
  // length the only difference between the arcs.
  for (int k = 0; k < arcs; ++k, l *= lc) add_bezier_arc_of_length(p0, t0, p1, t1, kSamples, l);
  link_all_components();
  set_hue_increment_from_components();
  par::dirty = 1;
}

void openal_test(const CommandArgs&) { openal_test_stub(); }

// A window of the solver's enumeration of rational tangles: n fractions after the first k.
void ravelix_test(const CommandArgs& a) {
  int ok = 0;
  const std::vector<RationalPair> window = enumerate_rational_tangles(int_at(a, 1), int_at(a, 2), ok);
  if (!ok) {
    complain("!" + rational_enumeration_error());
    return;
  }
  for (const RationalPair& f : window) print_message(format_text("%d %d\n", f.first, f.second));
}

void clkembed_test(const CommandArgs&) {
  // The complaint does not end the test; the translation to the lattice still runs after it.
  complain("!obsolete test, use `embed clk' command instead\n");
  translate_knot_to_lattice();
}

void pam_test(const CommandArgs& a) {
  const ImagePixels image = load_pam_image(word(a, 1));
  if (image.empty()) {
    complain("!test failed");
    return;
  }
  print_message(format_text("good load of PAM of size %dx%d\n", image.width, image.height));
}

// The default volume of the original experiment is outside data that is not shipped, so a
// file must be named.
void mrc_test(const CommandArgs& a) {
  int nx = 0, ny = 0, nz = 0;
  // The form lets the file name be left out, so its absence is caught here. The test on the count
  // comes first and keeps the reader from being called without a name.
  if (a.argc < 2 || !read_mrc_file(word(a, 1), &nx, &ny, &nz)) {
    complain("!test failed");
    return;
  }
  print_message(format_text("good load of MRC of size %dx%dx%d\n", nx, ny, nz));
}

// Only the first letter of the first word counts, so `open` does the same as `o`. An empty word or
// another letter does nothing. The third word matters only to `p`, which writes it as a line of
// the named file.
void file_test(const CommandArgs& a) {
  const std::string& name = word(a, 2);
  switch (word(a, 1).empty() ? '\0' : word(a, 1)[0]) {
    case 'c': close_internal_file_by_name(name); break;
    case 'e': run_internal_file(name); break;
    case 'o': open_internal_file(name); break;
    case 'p': write_internal_line_by_name(name, word(a, 3)); break;
    default: break;
  }
}

// Takes an internal file through its whole life: opened, filled with four command lines, closed,
// and then run by its name. The writing goes through the handle, while the run needs the name
// alone.
void intfex_test(const CommandArgs&) {
  const std::int32_t handle = open_internal_file("gumby");
  for (const char* line : {"knot", "cut span x 0", "cut span y 0", "sradius = 0.3"}) write_internal_line(handle, line);
  close_internal_file(handle);
  run_internal_file("gumby");
}

// Runs by name the internal file that intfex fills, so intfex is meant to come first.
void if2_test(const CommandArgs&) { run_internal_file("gumby"); }

void fan_test(const CommandArgs& a) { fan_segment_test(real_at(a, 1)); }
void cone_test(const CommandArgs& a) { cone_segment_test(real_at(a, 1)); }
void nxings_command_test(const CommandArgs& a) { nxings_test(int_at(a, 1), int_at(a, 2)); }

void format_test(const CommandArgs&) { format_table_test(); }
void yikes_test(const CommandArgs&) { script_guard_test(); }
void separation_test(const CommandArgs&) { separation_recorder_test(); }
// The arguments may be left out: a missing word is passed on as an empty string and a missing
// number as 0.
void waste_test(const CommandArgs& a) { spending_counter_test(a.argc >= 2 ? word(a, 1) : std::string(), int_at(a, 2)); }

// The graph file named after the keyword, read with the representation in force.
void load_test(const CommandArgs& a) { load_graph_file(word(a, 1)); }

// A keyword whose service this build lacks says so rather than doing nothing.
void unavailable(const CommandArgs& a) {
  complain_with_string("!test `%s' is not available in this build", word(a, 0).c_str());
}

// Does nothing without graphics or without the hook, so the callers need no check of their own. A
// null handler switches the tracking of the pointer off.
void set_passive_motion(void (*handler)(int, int)) {
  if (graphics_on && test_command_hooks.set_passive_motion) test_command_hooks.set_passive_motion(handler);
}

// A left-out number reads as 0, so a bare `test select` switches the hover picking off.
void select_test(const CommandArgs& a) {
  if (int_at(a, 1) != 0) {
    set_passive_motion(pick_hover);
    print_message("select on\n");
  } else {
    set_passive_motion(nullptr);
    print_message("select off\n");
  }
}

void drag_test(const CommandArgs& a) {
  if (int_at(a, 1) != 0) {
    // The edit state is set before the motion handler is installed, so the handler finds drag mode
    // already in force at its first call.
    mouse_edit_on = 1;
    edit_action = kEditDrag;
    set_passive_motion(edit_passive_motion);
    if (graphics_on) install_mouse_edit_callbacks(1);
    par::drag = 1;
    print_message("drag on\n");
  } else {
    set_passive_motion(nullptr);
    // This runs the program's own `select` command, not the select test above.
    execute_command_line("select off");
    par::drag = 0;
    print_message("drag off\n");
  }
}

void mdspan_test(const CommandArgs& a) {
  if (test_command_hooks.hand_tracker_stub)
    test_command_hooks.hand_tracker_stub();
  else
    unavailable(a);
}

void time_test(const CommandArgs&) {
  // GLUT's clock runs only with graphics; without them its reading is 0.
  auto glut_ms = [] { return graphics_on && test_command_hooks.glut_elapsed_ms ? test_command_hooks.glut_elapsed_ms() : 0; };
  const double global = milliseconds_since_start();
  const int glut = glut_ms();
  // Both clocks are read afresh here, so the difference can deviate a little from global minus
  // glut as printed. Without graphics the second clock reads 0 and the difference is simply the
  // first clock's time.
  const double diff = milliseconds_since_start() - static_cast<double>(glut_ms());
  print_message(format_text("global %.0f, glut %d, diff %.0f\n", global, glut, diff));
}

// Lighting off in the Command Window's own GL context; the view is current again afterwards.
void bug_test(const CommandArgs&) {
  if (!graphics_on || !test_command_hooks.lighting_off) return;
  // Lighting is changed only when the window could be made current; otherwise the call would land
  // in whichever context was current before. The view is made current again in either case.
  if (make_window_current(2)) {
    test_command_hooks.lighting_off();
    redisplay_window(2);
  }
  make_view_current();
}

void contour_test(const CommandArgs&) { run_arena_action("from"); }

void save_test(const CommandArgs&) {
  // Without its link the test would save and then delete the user's own.
  const long long complaints = complaint_count;
  execute_command_line("load brunnian4.k");
  if (complaint_count != complaints) return;
  execute_command_line("open 2");
  execute_command_line("open 0");
  Knot knot;
  // The copy has to be taken before everything is deleted. The count printed afterwards comes from
  // the copy, which shows that it no longer depends on the current link.
  Knot::copyFromCurrentKnot(knot);
  execute_command_line("delete all");
  print_message(format_text("number of filaments is %d\n", knot.numFilaments()));
  knot.name = "Pluto";
  knot.metaPairs = {{"type", "dwarf planet"},
                    {"orbital period", "247.94 years"},
                    {"perihelion", "29.658 AU"},
                    {"aphelion", "49.305 AU"},
                    {"discovery date", "February 18, 1930"}};
  // The output is committed only after the whole record has been written without an error; a
  // failed write ends in the complaint, with no commit.
  AtomicOutput out;
  if (!out.open(test_knot_file)) return;
  if (Knot::writeFile(out.file(), knot, 0))
    out.commit();
  else
    complain_with_string("!error writing file `%s'", test_knot_file.c_str());
}

void bknot_test(const CommandArgs&) {
  std::FILE* in = nullptr;
  if (!open_on_path_quietly(test_knot_file, "rb", &in)) return;
  Knot knot;
  const int ok = Knot::readFile(in, knot);
  // Closed before the result is looked at, so that the early return below does not leave the file
  // open.
  std::fclose(in);
  // A damaged record, or one without a point, leaves the link as it was.
  if (!ok || knot.numVertices() == 0) {
    complain_with_string("!bad knot record in `%s'", test_knot_file.c_str());
    return;
  }
  // The rest of the program is told of a change only when the record was really installed.
  if (Knot::installAsCurrentKnot(knot)) knot_changed();
  par::dirty = 1;
}

void lzw_test(const CommandArgs&) {
  std::vector<std::uint8_t> data;
  if (!read_lzwe_file(home_directory + "/" + test_demo_folder + "tDistvalues3.lzwe", data, false)) {
    complain("!major failure!");
    return;
  }
  AtomicOutput out;
  if (!out.open("c-test.dat")) return;
  std::fwrite(data.data(), 1, data.size(), out.file());
  out.commit();
}

// The image writer takes no images of this kind: the check ends in its complaint, and no
// empty file is left behind.
void png_test(const CommandArgs&) {
  std::printf("sizes: %d %d\n", 4, 8);
  std::fflush(stdout);
  complain("!option not supported");
}

void grid_test(const CommandArgs&) {
  if (component_count == 0) execute_command_line("load div.k");
  // Checked a second time because the load just above can fail; without a link there is nothing to
  // show or copy.
  if (component_count == 0) return;
  for (const char* line : {"mode cb", "vscale = .666", "bradius = .12", "cradius = .1", "label-mode = 3",
                           "show labels grid orient"})
    execute_command_line(line);
  Knot knot;
  Knot::copyFromCurrentKnot(knot);
  knot.name = "Darura";
  Knot::joinByEndpoints(knot);
}

void tween_command_test(const CommandArgs& a) { tween_test(a); }
void view_test(const CommandArgs& a) { view_blend_test(a); }
void rotate_test(const CommandArgs& a) { rotate_input_test(real_at(a, 1), real_at(a, 2), real_at(a, 3), real_at(a, 4)); }
void raw_test(const CommandArgs& a) { raw_coordinate_test(int_at(a, 1), real_at(a, 2)); }
void unproject_command_test(const CommandArgs&) { unproject_test(); }
void depth_command_test(const CommandArgs&) { depth_test(); }
void project_command_test(const CommandArgs&) { project_test(); }
void gpos_test(const CommandArgs&) { tangent_angles_test(); }
void luis_test(const CommandArgs&) { circumsphere_test(); }
void sphere_test(const CommandArgs&) { circumcentre_chain_test(); }
void ken_test(const CommandArgs& a) {
  if (a.argc >= 2 && !count_within_int(a, 1, "samples")) return;
  // Three cases reach the sampling: -1 when no number was typed, 0 for a negative one, and
  // otherwise the number itself. Its range was checked on the line before, so the integer read
  // here is a true count.
  sphere_sampling_test(a.argc >= 2 ? std::max(0, int_at(a, 1)) : -1);
}
void pitch_command_test(const CommandArgs& a) { pitch_test(real_at(a, 1)); }
void tetra_test(const CommandArgs&) { planet_volume_test(); }
void cell_test(const CommandArgs& a) { cell_lattice_test(word(a, 1), int_at(a, 2)); }
void icos_test(const CommandArgs& a) { icosahedron_test(int_at(a, 1)); }
void incr_test(const CommandArgs&) { centroid_steps_test(); }
void xing_test(const CommandArgs&) { crossing_list_test(); }
void lnknum_test(const CommandArgs&) { execute_command_line("lnknum"); }

void scale_test(const CommandArgs& a) {
  // Multiplies the scale in force, so repeated calls add up: a factor of 2 given twice enlarges
  // four times.
  par::vscale *= real_at(a, 1);
  par::dirty = 1;
  redisplay_view();
}

void data_test(const CommandArgs& a) { sphere_trials_test(a); }
void diagram_test(const CommandArgs& a) { start_diagram_check(word(a, 1)); }
void link_test(const CommandArgs& a) { bfacf_size_search(int_at(a, 1)); }
void elec_test(const CommandArgs&) { elec_timing_test(); }
void falloff_command_test(const CommandArgs&) { falloff_test(); }
void pelec_test(const CommandArgs&) { force_law_test("pelec"); }
void pmech_test(const CommandArgs&) { force_law_test("pmech"); }
void amech_test(const CommandArgs&) { force_law_test("amech"); }

void inert(const CommandArgs&) {}


// One row of the keyword table. Several rows may share a function, as parmod and paradjust do, and
// that function then has to tell them apart by the word typed.
struct Keyword {
  const char* name;
  // An exact keyword must be typed in full and is passed over by abbreviations. So `explode` runs
  // its own test, while `explod` goes on to explode3, which is not exact.
  bool exact;
  SubTest run;
};

// In the order of comparison: an abbreviation selects the first prefix keyword it begins.
const Keyword kKeywords[] = {
    {"select", false, select_test}, {"drag", true, drag_test},     {"reg", true, inert},
    {"mdspan", true, mdspan_test},  {"triad", true, inert},          {"rgb", true, rgb_test},
    {"grid", true, grid_test},    {"cofm", true, cofm_test},       {"int", true, inert},
    {"tween", true, tween_command_test},   {"bknot", true, bknot_test},    {"save", true, save_test},
    {"lzw", true, lzw_test},     {"png", true, png_test},      {"contour", true, contour_test},
    {"explode", true, explode_test}, {"cell", false, cell_test},   {"rotate", false, rotate_test},
    {"data", false, data_test},   {"elec", false, elec_test},    {"falloff", false, falloff_command_test},
    {"pelec", false, pelec_test},  {"parmod", false, parameter_test}, {"paradjust", false, parameter_test},
    {"tess", false, tess_test},     {"glut", false, glut_test},      {"explode3", false, explode3_test},
    {"ackermann", true, ackermann_test}, {"fs", false, fs_test},     {"sbd", false, inert},
    {"eee", false, eee_test},       {"pmech", false, pmech_test},   {"amech", false, amech_test},
    {"format", false, format_test}, {"time", false, time_test},    {"bezier", false, bezier_test},
    {"fan", false, fan_test},       {"cone", false, cone_test},      {"ravelix", true, ravelix_test},
    {"temp", false, temp_test},     {"nxings", false, nxings_command_test}, {"depth", false, depth_command_test},
    {"diagram", false, diagram_test}, {"luis", true, luis_test},    {"env", false, env_test},
    {"sphere", false, sphere_test}, {"md5", true, md5_test},         {"xing", true, xing_test},
    {"lfl", true, inert},           {"file", true, file_test},       {"scale", false, scale_test},
    {"link", true, link_test},    {"tanmag", false, tanmag_test},  {"yikes", true, yikes_test},
    {"9.48", false, separation_test},   {"par3", true, par3_test},       {"openal", true, openal_test},
    {"intfex", true, intfex_test},  {"if2", false, if2_test},        {"local", false, local_test},
    {"lnknum", false, lnknum_test}, {"midpoint", false, midpoint_test}, {"icos", false, icos_test},
    {"clkembed", false, clkembed_test}, {"unproject", false, unproject_command_test}, {"project", false, project_command_test},
    {"tetra", false, tetra_test},  {"freeglut", false, freeglut_test}, {"pitch", false, pitch_command_test},
    {"rays", false, inert},   {"raw", false, raw_test},     {"view", false, view_test},
    {"cursor", false, cursor_test}, {"mac", false, mac_test},        {"incr", false, incr_test},
    {"bug", false, bug_test},    {"pam", false, pam_test},        {"ken", false, ken_test},
    {"mrc", false, mrc_test},       {"gpos", false, gpos_test},    {"rrr", false, rrr_test},
    {"psize", false, psize_test},   {"osc", false, inert},           {"dir", false, dir_test},
    {"waste", false, waste_test},  {"load", false, load_test},    {"tp", true, tp_test},
};

bool keyword_matches(const Keyword& k, const std::string& w) {
  if (k.exact) return w == k.name;
  // The empty word begins every keyword, so without this check a bare `test` would run the first
  // keyword that can be abbreviated.
  return !w.empty() && match_option(w, k.name);
}

}  // namespace

namespace {
// What each test takes after its keyword, one letter a place: R a number, I a whole number, W a
// word; a small letter may be left out, and * takes any words after. A test without a row
// reads its words itself.
struct TestForm {
  // Compared with the full name from the keyword table, not with the abbreviation typed, so a
  // renamed keyword needs its row here renamed too.
  const char* name;
  const char* places;
  const char* usage;
};
// In each row the capital letters stand before the small ones and a * stands last. The reader
// relies on both: it stops at the first missing optional word and looks for the star only at the
// end.
const TestForm kTestForms[] = {
    {"select", "i", "test select [0|1]"},        {"drag", "i", "test drag [0|1]"},
    {"mdspan", "", "test mdspan"},               {"rgb", "RRR", "test rgb R G B"},
    {"grid", "", "test grid"},                   {"cofm", "", "test cofm"},
    {"bknot", "", "test bknot"},                 {"save", "", "test save"},
    {"lzw", "", "test lzw"},                     {"png", "", "test png"},
    {"contour", "", "test contour"},             {"explode", "ww", "test explode [DELIMITER TEXT]"},
    {"rotate", "rrrr", "test rotate [A B C D]"}, {"elec", "", "test elec"},
    {"falloff", "", "test falloff"},             {"pelec", "", "test pelec"},
    {"parmod", "III", "test parmod K A M"},      {"paradjust", "IRRr", "test paradjust K S O [D]"},
    {"tess", "I", "test tess MODE"},             {"glut", "", "test glut"},
    {"explode3", "", "test explode3"},           {"ackermann", "RR", "test ackermann M N"},
    {"fs", "", "test fs"},                       {"eee", "W", "test eee NAME"},
    {"pmech", "", "test pmech"},                 {"amech", "", "test amech"},
    {"format", "", "test format"},               {"time", "", "test time"},
    {"bezier", "RRR", "test bezier A B C"},      {"fan", "R", "test fan ANGLE"},
    {"cone", "R", "test cone ANGLE"},            {"ravelix", "II", "test ravelix N K"},
    {"temp", "", "test temp"},                   {"nxings", "II", "test nxings P Q"},
    {"depth", "", "test depth"},                 {"diagram", "w", "test diagram [WORD]"},
    {"luis", "", "test luis"},                   {"env", "", "test env"},
    {"sphere", "", "test sphere"},               {"md5", "W*", "test md5 TEXT"},
    {"xing", "", "test xing"},                   {"file", "WWw", "test file LETTER NAME [LINE]"},
    {"scale", "R", "test scale FACTOR"},         {"link", "i", "test link [N]"},
    {"tanmag", "R", "test tanmag FACTOR"},       {"yikes", "", "test yikes"},
    {"9.48", "", "test 9.48"},                   {"par3", "R", "test par3 FACTOR"},
    {"openal", "", "test openal"},               {"intfex", "", "test intfex"},
    {"if2", "", "test if2"},                     {"local", "", "test local"},
    {"lnknum", "", "test lnknum"},               {"midpoint", "RR", "test midpoint S T"},
    {"icos", "i", "test icos [LEVEL]"},          {"clkembed", "", "test clkembed"},
    {"unproject", "", "test unproject"},         {"project", "", "test project"},
    {"tetra", "", "test tetra"},                 {"freeglut", "", "test freeglut"},
    {"pitch", "r", "test pitch [P]"},            {"raw", "ir", "test raw [N [R]]"},
    {"cursor", "", "test cursor"},               {"mac", "", "test mac"},
    {"incr", "", "test incr"},                   {"bug", "", "test bug"},
    {"pam", "W", "test pam FILE"},               {"ken", "r", "test ken [SAMPLES]"},
    {"mrc", "w", "test mrc [FILE]"},             {"gpos", "", "test gpos"},
    {"rrr", "", "test rrr"},                     {"psize", "", "test psize"},
    {"dir", "w", "test dir [PATH]"},             {"waste", "wi", "test waste [WORD [N]]"},
    {"load", "W", "test load FILE"},             {"tp", "W*", "test tp TEXT"},
    {"view", "RRRRRRRRRRRRRR", "test view X1 Y1 Z1 U1 V1 W1 X2 Y2 Z2 U2 V2 W2 T D"},
};

// data: nothing, FILE or close, run N, or NSEGS RADIUS VIEWS.
bool data_words_read(const CommandArgs& a) {
  const char* usage = "test data [FILE | close | run N | NSEGS RADIUS VIEWS]";
  // The checks need somewhere to put their results, but v and n are dropped: the test reads its
  // numbers from the arguments again.
  double v = 0;
  int n = 0;
  // The keyword counts as one of the four words, which leaves room for the longest form, NSEGS
  // RADIUS VIEWS.
  if (!no_more_arguments(a, 4, usage)) return false;
  // The number of words picks the form: 3 can only be `data run N` and 4 only the three numbers.
  // With one or two words nothing more is checked here, and the test sorts out FILE and close
  // itself.
  if (a.argc == 3) {
    if (!match_option(a.words[2], "run")) return unknown_option(a, 1, usage);
    return integer_argument(a, 2, 0, 1000000, "a number of trials", &n);
  }
  if (a.argc == 4)
    return integer_argument(a, 1, 1, 1000000, "a number of segments", &n) && positive_real(a, 2, "a radius", &v) &&
           integer_argument(a, 3, 1, 1000000, "a number of views", &n);
  return true;
}

// The words after the keyword against the test's form: every refusal is one complaint.
bool test_words_read(const CommandArgs& a, const char* name) {
  // data has several forms that differ in length, which one row of letters cannot express.
  if (std::strcmp(name, "data") == 0) return data_words_read(a);
  for (const TestForm& f : kTestForms) {
    if (std::strcmp(f.name, name) != 0) continue;
    const std::string places = f.places;
    const bool any_more = !places.empty() && places.back() == '*';
    // The star is not a place of its own. `W*` has one place and no upper limit on words, while
    // `RRR` has three and allows four words with the keyword.
    const int count = static_cast<int>(places.size()) - (any_more ? 1 : 0);
    if (!any_more && !no_more_arguments(a, count + 1, f.usage)) return false;
    for (int k = 0; k < count; ++k) {
      const char c = places[static_cast<std::size_t>(k)];
      const int index = k + 1;
      const bool required = std::isupper(static_cast<unsigned char>(c)) != 0;
      if (index >= a.argc) {
        // The first missing optional word ends the check with success, as only optional ones can
        // follow it. In `test paradjust 2 3 4` the count is 4, so the place for D, index 4, is
        // missing and allowed to be.
        if (!required) return true;
        return argument_given(a, index, std::toupper(static_cast<unsigned char>(c)) == 'W' ? "a word" : "a number");
      }
      double v = 0;
      int n = 0;
      const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (kind == 'R' && !real_argument(a, index, "a number", &v)) return false;
      if (kind == 'I' && !integer_argument(a, index, INT_MIN, INT_MAX, "a whole number", &n)) return false;
    }
    return true;
  }
  // A keyword without a row passes unchecked. A new test that takes numbers therefore needs a row
  // or has to check its own words.
  return true;
}
}  // namespace

void test_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  // The first match decides, so the order of the table is part of the command's behaviour: moving
  // a row can change what an abbreviation runs.
  for (const Keyword& k : kKeywords) {
    if (!keyword_matches(k, w)) continue;
    // Outside developer mode the row is skipped, not refused, so the search goes on and `test md5`
    // ends as an unknown test.
    if (std::strcmp(k.name, "md5") == 0 && !developer_mode) continue;
    // parmod and paradjust share one test, told apart by the fourth letter typed.
    const char* form = k.run == parameter_test ? (w.size() > 3 && w[3] == 'm' ? "parmod" : "paradjust") : k.name;
    // A refusal ends the command here without trying later keywords. Its complaint has already
    // been made, so none is added.
    if (!test_words_read(a, form)) return;
    k.run(a);
    return;
  }
  complain_with_string("!Unknown test `%s'", w.c_str());
}

void register_test_commands() { register_command("test", test_command); }
