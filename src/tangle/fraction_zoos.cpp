/*
 * Loads fractions from text files, binary pair files or an enumeration and offers them as zoo
 * cells to the tangle solver. open_solver_zoo() prepares the view, fills the source for the chosen
 * kind and opens the grid. Cells are then drawn or picked through show_fraction_zoo_cell(), which
 * serves kinds 0 and 1 from the current fraction file and passes higher kinds to ctsfrz(). A pick
 * writes p and q into the solver settings. The kind, window starts and saved view values are
 * globals shared by opening, paging and picking, so a zoo has to be opened before its cells are
 * used.
 */
#include "tangle/fraction_zoos.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_loading.h"
#include "physics/relaxation_driver.h"
#include "tangle/rational_enumeration.h"
#include "tangle/reaction_paths.h"
#include "tangle/tangle_calculator.h"
#include "tangle/tsolver.h"

FractionFile fraction_files[2] = {{0, {}, "ConwayFractions.txt"}, {0, {}, "ConwayFractionsLinks.txt"}};
int fraction_file_index = 0;
int zoo_kind = 0, fraction_target = 0, zoo_size = 5;
int zoo_window_start[5] = {0, 0, 0, 0, 0};
FractionList* tzoo_target = nullptr;
double saved_view_scale = 0.35, saved_tube_radius = 0.4;
int last_distance_pair[2] = {0, 0};
void (*open_fraction_zoo_hook)(int first, int size) = nullptr;
void (*solver_zoo_buttons_hook)(int shown) = nullptr;
void (*solver_panel_refresh_hook)() = nullptr;

namespace {
constexpr int kMaxFractions = 10220;
// The "%101s" in parse_entry() must agree with this limit; its token buffer has one byte more for
// the terminator.
constexpr std::size_t kMaxLine = 101;
std::unique_ptr<FractionList> lists[3];

// A line "5_2^ 7 3" gives name "5_2", display name "5_2*", p 7, q 3 and marked 1. On false the
// entry may be half filled, so the caller drops the whole table.
bool parse_entry(const std::string& line, FractionZooEntry& e) {
  char token[kMaxLine + 1] = {};
  int p = 0, q = 0;
  if (std::sscanf(line.c_str(), "%101s %d %d", token, &p, &q) != 3) return false;
  e = FractionZooEntry{};
  for (const char* c = token; *c; ++c) {
    if (*c == '^' || *c == '*')
      e.marked = 1;
    else
      e.name += *c;
  }
  // The name is a file name for the loader, along the read path only.
  if (!name_stays_in_folder(e.name)) return false;
  e.display_name = e.marked ? e.name + "*" : e.name;
  e.p = p, e.q = q;
  return true;
}

void fill_list(FractionList* list, const std::vector<std::int32_t>& pq) {
  const std::size_t n = pq.size() / 2;
  list->p.resize(n);
  list->q.resize(n);
  // The pairs lie flat, p before q: 3,1,5,2 becomes p = 3,5 and q = 1,2. The window start and the
  // picked index are left alone.
  for (std::size_t k = 0; k < n; ++k) list->p[k] = pq[2 * k], list->q[k] = pq[2 * k + 1];
  list->count = static_cast<int>(n);
}

void restore_view_after_pick() {
  par::vscale = saved_view_scale;
  par::cyl_rad = saved_tube_radius;
}

void refresh_panel() {
  if (solver_panel_refresh_hook) solver_panel_refresh_hook();
}

void zangle_command(CommandArgs& a) { load_knot_by_fraction(a.argc >= 1 ? a.words[1] : std::string()); }
}  // namespace

FractionList* fraction_list(int k) { return k >= 0 && k < 3 ? lists[k].get() : nullptr; }

void make_fraction_lists() {
  // Lists that already exist are kept, so a repeated call loses neither their entries nor their
  // window positions.
  for (auto& l : lists)
    if (!l) l = std::make_unique<FractionList>();
}

PairFileRead read_pair_file(const std::string& file, int count, std::vector<std::int32_t>& pq, int& whole) {
  pq.clear();
  whole = 0;
  std::FILE* f = nullptr;
  if (!open_on_path_quietly(file, "rb", &f)) return PairFileRead::kNotOpened;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  // A pair takes 8 bytes: a count of 3 needs 24, so a 20-byte file is refused with whole = 2. A
  // count of 0 passes and gives an empty result.
  if (count < 0 || size < 0 || static_cast<long long>(count) * 8 > size) {
    std::fclose(f);
    whole = size < 0 ? 0 : static_cast<int>(std::min<long>(size / 8, 1L << 30));
    return PairFileRead::kShort;
  }
  pq.resize(static_cast<std::size_t>(count) * 2);
  const std::size_t got = pq.empty() ? 0 : std::fread(pq.data(), sizeof(std::int32_t), pq.size(), f);
  std::fclose(f);
  if (got != pq.size()) {
    whole = static_cast<int>(got / 2);
    pq.clear();
    return PairFileRead::kShort;
  }
  return PairFileRead::kOk;
}

// Reads the current file once: a positive count marks it as loaded and later calls return 1 at
// once. The first line holds the number of entries, and each following line holds one. Callers
// should test the result only for zero, since the first successful call returns the count instead.
// After a failure the count stays 0, so the next call tries again.
int read_fraction_file() {
  FractionFile& F = fraction_files[fraction_file_index & 1];
  if (F.count > 0) return 1;
  std::FILE* f = nullptr;
  if (!open_on_path(own_file(F.file_name), "r", &f)) return 0;
  std::string line;
  bool too_long = false;
  long n = 0;
  if (read_bounded_line(f, line, kMaxLine, too_long) && !too_long) {
    char* end = nullptr;
    errno = 0;
    n = std::strtol(line.c_str(), &end, 10);
    // Text without a number, or one out of range, becomes 0 and so falls into the refusal below.
    if (end == line.c_str() || errno == ERANGE) n = 0;
  }
  if (n < 1 || n > kMaxFractions) {
    std::fclose(f);
    complain_with_int("!Strange value of `%d' found for number of fractions.", n);
    F.count = 0;
    return 0;
  }
  std::vector<FractionZooEntry> entries(static_cast<std::size_t>(n));
  for (long k = 1; k <= n; ++k) {
    if (!read_bounded_line(f, line, kMaxLine, too_long) || too_long || !parse_entry(line, entries[static_cast<std::size_t>(k - 1)])) {
      std::fclose(f);
      // Entry k stands on line k + 1 of the file, after the line with the count.
      complain_with_int("!line #%d contains anomolous information of a disturbing sort!", k + 1);
      F.count = 0;
      F.entries.clear();
      return 0;
    }
  }
  std::fclose(f);
  F.entries = std::move(entries);
  F.count = static_cast<int>(n);
  if (par::Debug || par::verbose >= 3)
    print_message(format_text("%d fractions read from file `%s'.\n", F.count, F.file_name.c_str()));
  return F.count;
}

const FractionZooEntry* find_fraction_entry(int p, int q) {
  if (!read_fraction_file()) return nullptr;
  // p and q are compared as written, without reducing: 6/4 does not find an entry 3/2.
  for (const FractionZooEntry& e : fraction_files[fraction_file_index & 1].entries)
    if (e.p == p && e.q == q) return &e;
  return nullptr;
}

std::string fraction_display_name(int p, int q) {
  const FractionZooEntry* e = find_fraction_entry(p, q);
  return e ? e->display_name : std::string();
}

void tsolver_read_fractions(const std::string& file_name, int count, FractionList* list) {
  if (!list) {
    complain("!tsolver_read_fractions(): null pointer");
    return;
  }
  // Emptied before the file is opened, so a failed read cannot leave the old fractions on show.
  list->count = 0;
  std::vector<std::int32_t> pq;
  int whole = 0;
  const PairFileRead read = read_pair_file(file_name, count, pq, whole);
  if (read == PairFileRead::kNotOpened) {
    complain("!Can't open file.");
    return;
  }
  if (read == PairFileRead::kShort) {
    complain(format_text("!End of file reached before end of data (got %d pairs, expecting %d), %d %d", whole, count,
                         1, 0));
    list->p.clear(), list->q.clear();
    return;
  }
  fill_list(list, pq);
  print_message(format_text("%d fractions read (old method)\n", count));
}

void tsolver_read_fractions(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs, int count,
                            FractionList* list) {
  if (static_cast<int>(pairs.size()) != count) {
    complain_with_two("!number expected (%d) != number found (%d)", count, static_cast<long long>(pairs.size()));
    return;
  }
  if (!list) {
    complain("!tsolver_read_fractions(): null pointer");
    return;
  }
  print_message(format_text("reading %d tangles (new method)\n", count));
  std::vector<std::int32_t> pq;
  pq.reserve(pairs.size() * 2);
  for (const auto& [p, q] : pairs) pq.push_back(p), pq.push_back(q);
  fill_list(list, pq);
  print_message(format_text("%d fractions read (new method)\n", count));
}

int rslzfg(FractionList* list, int n) {
  if (!list) {
    complain("!rslzfg: null pointer");
    return 0;
  }
  // rstz() takes no list argument and fills whatever this points to, so it has to be set before
  // the command below runs.
  tzoo_target = list;
  if (solver_settings.use_legacy_method) {
    const std::string line = format_text("construct tzoo %d %d", n, list->window_start);
    print_message(format_text(">>> using old method tzoo: %s\n", line.c_str()));
    execute_command_line(line);
    return 1;
  }
  int ok = 0;
  const std::vector<RationalPair> pairs = enumerate_rational_tangles(n, list->window_start, ok);
  if (!ok) {
    complain("!" + rational_enumeration_error());
    return 0;
  }
  tsolver_read_fractions(pairs, static_cast<int>(pairs.size()), list);
  return 1;
}

void rstz(const std::string& file_name, int count) {
  if (!tzoo_target) {
    complain("!rstz: null pointer");
    return;
  }
  tsolver_read_fractions(file_name, count, tzoo_target);
}

void read_distance_one_list(const std::string& file_name, int count) {
  make_fraction_lists();
  lists[0]->window_start = 0;
  tsolver_read_fractions(file_name, count, lists[0].get());
}

const char* fraction_zoo_target_words() {
  static const char* const words[] = {"A and B", "Z and V", "f1 and g1", "f2 and g2", "Z and V"};
  return words[zoo_kind >= 0 && zoo_kind < 5 ? zoo_kind : 0];
}

void open_solver_zoo(int kind) {
  if (!open_fraction_zoo_hook) {
    complain("!something is wrong!");
    return;
  }
  // The cells empty the store directly: the link from before the zoo stays one undo away.
  if (make_undo_snapshot_hook && component_count > 0) make_undo_snapshot_hook();
  start_relaxation(0);
  for (const char* line : {"sphere off", "colour off", "txt init", "select off", "scenery off", "mode s"})
    execute_command_line(line);
  // Drawing cells overwrites both values, so they are taken before the grid opens at the end of
  // this function; restore_view_after_pick() puts them back.
  saved_view_scale = par::vscale;
  saved_tube_radius = par::cyl_rad;
  execute_command_line("string");
  zoo_kind = kind;
  if (solver_zoo_buttons_hook) solver_zoo_buttons_hook(0);
  int first = 0;
  if (kind == 0 || kind == 1) {
    if (!read_fraction_file()) return;
    fraction_target = kind;
    first = zoo_window_start[kind];
  } else if (kind == 2 || kind == 3) {
    make_fraction_lists();
    FractionList* l = lists[kind - 1].get();
    // The list will hold one window only, 25 fractions at zoo size 5, while cell numbers go on
    // counting from the start of the enumeration. ctsfrz() relies on this flag to convert between
    // the two.
    l->open_ended = 1;
    if (!rslzfg(l, zoo_size * zoo_size)) return;
    first = l->window_start;
  } else if (kind == 4) {
    if (!find_distance_one_knots()) return;
    first = lists[0]->window_start;
  } else {
    return;
  }
  // Window starts count from 0, cell numbers from 1.
  open_fraction_zoo_hook(first + 1, zoo_size);
}

void page_solver_zoo(int direction) {
  int step = zoo_size * zoo_size;
  if (direction == 0) step = -step;
  if (zoo_kind == 0 || zoo_kind == 1) {
    const int count = fraction_files[fraction_file_index & 1].count;
    int s = zoo_window_start[fraction_target] + step;
    // The upper limit comes first because it can be negative. With 100 entries and a step of 25
    // the last start is 75; with 20 entries it would be -5, which the next test raises to 0.
    if (s > count - step) s = count - step;
    if (s < 0) s = 0;
    zoo_window_start[fraction_target] = s;
    open_solver_zoo(fraction_target);
    return;
  }
  FractionList* l = lists[zoo_kind == 4 ? 0 : zoo_kind - 1].get();
  if (l) {
    // A closed list stops before a page that would be empty: with 60 entries and a step of 25,
    // start 50 is kept, since 75 is past the end. An open-ended list has no upper end, because
    // reopening the zoo makes the next window.
    if (!l->open_ended && l->window_start + step >= l->count) step = 0;
    l->window_start = std::max(0, l->window_start + step);
  }
  open_solver_zoo(zoo_kind);
}

void step_distance_one_zoo(int delta) {
  FractionList* r1 = lists[0].get();
  if (!r1) return;
  if (r1->count <= 0) {
    complain("!Absurd size for distance 1 zoo!");
    return;
  }
  const int c = r1->count;
  // Wraps around at both ends: with 10 entries, picked 0 and delta -1 give index 9, which is cell
  // 10. The second remainder brings steps of more than a whole round backwards into range. The
  // cell is picked, not just drawn.
  show_fraction_zoo_cell((((c + delta + r1->picked) % c) + c) % c + 1, 1);
}

void select_zoo_kind(int radio_value) {
  // The old positions belong to the file shown before, so both file zoos start again at their
  // first entry.
  for (int& s : zoo_window_start) s = 0;
  if (radio_value == 1) fraction_file_index = 0;
  if (radio_value == 2) fraction_file_index = 1;
}

std::string show_fraction_zoo_cell(int n, int pick) {
  if (n < 1) return {};
  if (zoo_kind >= 2) return ctsfrz(n, pick);
  if (!read_fraction_file()) return {};
  const FractionFile& F = fraction_files[fraction_file_index & 1];
  // Cells past the end repeat the table from its start: with 30 entries, cell 31 shows entry 0.
  const int i = (n - 1) % F.count;
  const FractionZooEntry& E = F.entries[static_cast<std::size_t>(i)];
  const std::string caption = format_text("%d: %s   %d/%d\n", i, E.display_name.c_str(), E.p, E.q);
  if (pick == 0) {
    if (solver_settings.zoo_mode == 2) {
      par::cyl_rad = 0.4;
      push_fraction_tangle(E.p, E.q);
      apply_tangle_operator('N');
    } else {
      par::vscale = 0.35;
      par::cyl_rad = 0.9;
      // Cleared before loading, because a component count still at zero afterwards is how a
      // missing catalogue file is noticed.
      bead_count = component_count = 0;
      // Links and knots without a catalogue file are built from their fraction instead.
      complain_if_not_found = 0;
      load_knot_file(E.name, std::string(), 1);
      complain_if_not_found = 1;
      if (component_count == 0) {
        par::cyl_rad = 0.4;
        push_fraction_tangle(E.p, E.q);
        apply_tangle_operator('N');
      }
      // Negating z reflects the drawn curve, which gives the mirror image for a marked entry.
      if (E.marked) execute_command_line("scale 1 1 -1");
    }
    return caption;
  }
  print_message_string(caption);
  // The drawn cells go first, then the view values return. The settings must be written before
  // update_solvable_flag(), and the panel is refreshed last so that it shows the new state.
  execute_command_line("delete all");
  restore_view_after_pick();
  SolverSettings& s = solver_settings;
  if (fraction_target == 0)
    s.A = E.p, s.B = E.q;
  else
    s.Z = E.p, s.V = E.q;
  update_solvable_flag();
  refresh_panel();
  return caption;
}

// Serves the zoos backed by a FractionList: the kind selects the list and the pair of solver
// settings a pick will write. An index outside the list clears the drawing and returns "---" as
// the caption.
std::string ctsfrz(int n, int pick) {
  FractionList* L = nullptr;
  int *tp = nullptr, *tq = nullptr;
  SolverSettings& s = solver_settings;
  if (zoo_kind == 2) {
    L = lists[1].get(), tp = &s.f1, tq = &s.g1;
  } else if (zoo_kind == 3) {
    L = lists[2].get(), tp = &s.f2, tq = &s.g2;
  } else if (zoo_kind == 4) {
    L = lists[0].get(), tp = &s.Z, tq = &s.V;
    if (L) {
      if (solver_zoo_buttons_hook) solver_zoo_buttons_hook(1);
      L->picked = n - 1;
    }
  } else {
    complain_at_source_line("!Impossible (or at least extremely unlikely) situation.", __LINE__, __FILE__);
    return {};
  }
  if (!L) {
    complain("!ctsfrz: null");
    return {};
  }
  int i = n - 1;
  // An open-ended list stores its window from index 0: with window start 25, cell 26 is element 0.
  if (L->open_ended) i -= L->window_start;
  if (i < 0 || i >= L->count) {
    execute_command_line("delete all");
    complain("!index out of bounds.");
    return "---";
  }
  const int p = L->p[static_cast<std::size_t>(i)], q = L->q[static_cast<std::size_t>(i)];
  const std::string caption = format_text("%d: %s %d/%d", n, fraction_display_name(p, q).c_str(), p, q);
  if (pick == 0) {
    par::cyl_rad = 0.4;
    push_fraction_tangle(p, q);
    // Kind 4 lists knots, so the tangle is finished with 'N' as in the file zoos; the rational
    // tangles of kinds 2 and 3 get '.' instead.
    apply_tangle_operator(zoo_kind == 4 ? 'N' : '.');
    return caption;
  }
  *tp = p, *tq = q;
  execute_command_line("delete all");
  restore_view_after_pick();
  update_solvable_flag();
  refresh_panel();
  // Only a closed list starts the solver on a pick. open_solver_zoo() marks the lists of kinds 2
  // and 3 open-ended, so picking f1/g1 or f2/g2 there just stores the values.
  if (!L->open_ended) run_tangle_solver();
  return caption;
}

namespace {
// "(p/q)" with p and q integers of int range; nothing else.
bool parse_fraction_text(const std::string& text, int& p, int& q) {
  const char* c = text.c_str();
  if (*c++ != '(') return false;
  long v[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    char* end = nullptr;
    errno = 0;
    v[k] = std::strtol(c, &end, 10);
    // For "(7/3)" the first number must stop at the slash and the second at the closing
    // parenthesis. The int limits matter where long is wider, since the values are narrowed below.
    if (end == c || errno == ERANGE || v[k] < INT_MIN || v[k] > INT_MAX || *end != (k == 0 ? '/' : ')')) return false;
    c = end + 1;
  }
  p = static_cast<int>(v[0]), q = static_cast<int>(v[1]);
  // Text after the closing parenthesis makes the whole input invalid, although p and q are already
  // written by then.
  return *c == '\0';
}
}  // namespace

void load_knot_by_fraction(const std::string& text) {
  int p = 0, q = 0;
  if (!parse_fraction_text(text, p, q)) {
    complain(format_text("!`%s' is not a fraction (p/q)", text.c_str()));
    return;
  }
  // The lookup uses the file selected by fraction_file_index, so the same fraction can be found
  // among the knots and missing among the links.
  const std::string name = fraction_display_name(p, q);
  std::fprintf(stderr, "%s -> %d %d, %s\n", text.c_str(), p, q, name.c_str());
  std::fflush(stderr);
  if (name.empty()) {
    complain(format_text("!no knot with fraction %d/%d in `%s'", p, q,
                         fraction_files[fraction_file_index & 1].file_name.c_str()));
    return;
  }
  // The name goes to the loader itself: a name is data, never a command line.
  load_knot_file(name, std::string(), 1);
}

void register_fraction_zoo_commands() { register_command("zangle", zangle_command); }
