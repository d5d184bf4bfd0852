/*
 * Saves the link in the knot store to a file, as text, as lattice steps or in the native form. The
 * save command goes through save_with_format, which resolves special names and settles the format,
 * then hands that format to save_knot_file by setting par::sformat for the length of the call.
 * save_knot_file finishes the name, checks the bead count, picks the writer and puts the file in
 * place through AtomicOutput. Quick saves start in save_knot_file and come back in through a
 * command line of their own, while osave has a separate raw dump. The save index, the quick-save
 * counter and the append flag last from one command to the next.
 */
#include "knotio/knot_saving.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/string_utilities.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "knotio/knot_bytes.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_objects.h"
#include "knotio/native_knot_file.h"
#include "physics/energies.h"
#include "physics/knot_placement.h"

// Null until something sets it; callers of save_graph_or_complain test it first, because that
// function calls it unchecked.
int (*save_graph_file_hook)(const std::string& name) = nullptr;
// Used as a printf format with one double, so it must hold exactly one real conversion; `save -c`
// checks this before it changes it. Formats that print with a fixed %f or %.0f ignore it.
std::string coordinate_output_format = "%.15g";
// Good for one save: set by `save -a` and cleared by save_knot_file just before it opens the file.
int append_next_save = 0;
int save_index = 0;
// Stays empty until an index form is first used, which makes it "%d.k".
std::string save_index_format;
// The number the next quick save takes; 0 gives the letter a.
int quick_save_index = 0;

namespace {
bool is_text_format(int f) {
  // This list must match the cases of write_text_knot. A format with a case there but no entry
  // here would go to the native writer. 18 is left out because it has a writer of its own.
  switch (f) {
    case 3: case 5: case 6: case 10: case 12: case 13: case 15: case 16: case 17: case 19: case 20: case 22: case 100:
      return true;
    default:
      return false;
  }
}

// The stdio buffer of a saved knot file: its blocks of coordinates reach the kernel in few
// writes.
constexpr std::size_t kSaveBufferBytes = 1 << 20;

// ---- Text formats ----
std::string coord(double v) { return format_text(coordinate_output_format.c_str(), v); }

std::string triple(const Vec3& p, const char* sep = " ") { return coord(p.x) + sep + coord(p.y) + sep + coord(p.z); }

bool put(std::FILE* f, const std::string& text) { return write_bytes(f, text.data(), text.size()); }

bool one_component_only() {
  if (component_count == 1) return true;
  complain("!must be a one component knot");
  return false;
}

// Rounded differences written as repeated letters.
std::string jump_letters(const Vec3& from, const Vec3& to) {
  std::string s;
  const int d[3] = {round_to_int(to.x - from.x), round_to_int(to.y - from.y), round_to_int(to.z - from.z)};
  const char pos[3] = {'e', 'n', 'u'}, neg[3] = {'w', 's', 'd'};
  // The count is the size of the rounded difference and the letter its sign, axis by axis: a move
  // of (2, -1, 0) gives "ees", and a zero adds nothing.
  for (int k = 0; k < 3; ++k) s.append(static_cast<std::size_t>(std::abs(d[k])), d[k] > 0 ? pos[k] : neg[k]);
  return s;
}

// ---- Naming ----
void replace_all_text(std::string& text, const std::string& from, const std::string& to) {
  // An empty text is found at every position, so without this return the loop would not end.
  if (from.empty()) return;
  // The search goes on after the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
}

// 1: finished, nothing to save; 0: name holds the file to save.
int save_index_name(std::string& name, const std::string& word2, int argc) {
  if (save_index_format.empty()) save_index_format = "%d.k";
  auto next_name = [] { return format_text(save_index_format.c_str(), save_index); };
  // A second word sets the format or the index and saves nothing, hence the 1 returned on each
  // path here.
  if (argc == 2) {
    if (name == "*f") {
      // The word is later used as a printf format with one int, so anything but a single integer
      // conversion is refused before it is stored.
      if (!is_single_conversion_format(word2, "diouxX")) {
        complain_with_string("!bad save index format `%s', one integer conversion wanted", word2.c_str());
        return 1;
      }
      save_index_format = word2;
    } else if (name == "*i") {
      int v = 0;
      double d = 0;
      std::string w = word2;
      parse_word_value(w, &v, &d);
      save_index = v;
      print_message(format_text("index set to %d\n", save_index));
    } else {
      complain("!unknown option");
      return 1;
    }
    print_message_string("next save will be to file `" + next_name() + "'\n");
    return 1;
  }
  if (argc != 1) {
    complain("!bad usage of command");
    return 1;
  }
  // Stays 1 for the forms that just move or show the index; the two that name a file set it to 0.
  int result = 1;
  if (name == "*++") {
    ++save_index;
  } else if (name == "*--") {
    --save_index;
  } else if (name == "*f") {
    name = next_name();
    result = 0;
  } else if (name == "*f++") {
    // The name is formed before the index moves: with index 7 and the default format this save
    // goes to 7.k and the message announces 8.k. The index has moved on even if the save is then
    // refused.
    name = next_name();
    ++save_index;
    result = 0;
  } else if (name != "*f?") {
    complain("!unknown option");
    return 1;
  }
  print_message_string("next save will be to file `" + next_name() + "'\n");
  return result;
}

// The letters of a quick-save counter: a .. z, then aa, ab, ...
std::string quick_save_letters(int index) {
  if (index < 26) return std::string(1, static_cast<char>('a' + index));
  // Index 26 gives aa, 27 gives ab and 52 gives ba. The last pair of letters is zz, at 701.
  return std::string{static_cast<char>('a' - 1 + index / 26), static_cast<char>('a' + index % 26)};
}

void quick_save(const std::string& name) {
  // A bare `/` saves; the longer forms show the last name, set the prefix or set the counter, and
  // return without saving.
  if (name == "/?") {
    print_message_string(last_quick_save_name + "\n");
    return;
  }
  if (name.size() >= 3 && name[1] == '.') {
    quick_save_prefix = name.substr(2);
    return;
  }
  if (name.size() == 2 && std::isalpha(static_cast<unsigned char>(name[1]))) {
    // The letter given counts as already used: c is 99, so the counter becomes 3 and the next save
    // is d.
    quick_save_index = std::tolower(static_cast<unsigned char>(name[1])) - 96;
    return;
  }
  if (name.size() == 3 && std::isalpha(static_cast<unsigned char>(name[1])) &&
      std::isalpha(static_cast<unsigned char>(name[2]))) {
    // Also one past the letters given: ab gives 26 + 1 + 1 = 28, which quick_save_letters turns
    // into ac.
    quick_save_index = 26 * (std::tolower(static_cast<unsigned char>(name[1])) - 96) +
                       (std::tolower(static_cast<unsigned char>(name[2])) - 97) + 1;
    return;
  }
  if (name.size() != 1) {
    print_message_string(format_text("unknown usage `%s'\n", name.c_str()));
    return;
  }
  if (quick_save_prefix.empty()) {
    std::vector<std::string> pieces;
    std::string date = format_date(std::time(nullptr), "%c %Z"), piece;
    // The added space closes the last piece, and empty pieces from double spaces are dropped.
    for (char ch : date + " ") {
      if (ch == ' ') {
        if (!piece.empty()) pieces.push_back(piece);
        piece.clear();
      } else {
        piece += ch;
      }
    }
    // With the C locale's order of weekday, month, day, time and year, this joins day, month and
    // the year's last two digits in lower case. A date text of fewer than five pieces falls back
    // to "quick". The prefix is then kept for later quick saves.
    if (pieces.size() >= 5) {
      std::string p = pieces[2] + pieces[1] + (pieces[4].size() > 2 ? pieces[4].substr(2, 2) : pieces[4]);
      for (char& ch : p) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      quick_save_prefix = p;
    } else {
      quick_save_prefix = "quick";
    }
  }
  // Raised for this one save whatever the user chose, and put back at the end.
  const int saved_noclobber = par::noclobber;
  par::noclobber = 1;
  execute_command_line("meta -date");
  const std::string letters = quick_save_letters(quick_save_index);
  last_quick_save_name = quick_save_prefix + letters;
  last_quick_save_prefix = quick_save_prefix;
  // Run as a command line, so the quick save passes the same checks as a typed one. Nothing comes
  // back from it: the last name is already set and the counter moves on whatever the outcome.
  execute_command_line("save " + quick_save_prefix + letters + ".k");
  ++quick_save_index;
  par::noclobber = saved_noclobber;
}

// 1: do not save.
int energy_gated_save() {
  if (par::savimprove != 2) {
    complain_with_int("!unknown value of %d for savimprove", par::savimprove);
    return 1;
  }
  // Energies of 50, 60 and 40 in turn, starting from 0, save the first, refuse the second and save
  // the third.
  const double e = energy_function();
  // A savenergy of 0 (as it starts) holds no energy yet: the first gated save sets it, and
  // from then on only a lower energy is saved.
  if (e < par::savenergy || par::savenergy == 0) {
    print_message(format_text("knot energy is %f\n", e));
    print_message(format_text("changing `savenergy' from %f to %f\n", par::savenergy, e));
    par::savenergy = e;
    return 0;
  }
  print_message(format_text("knot energy of %f not less than maximum of %f, not saving\n", e, par::savenergy));
  return 1;
}

// The graph of graph mode goes to a graph file of its own.
int save_graph_or_complain(const std::string& name, int argc) {
  if (argc < 1 || name.empty()) {
    complain("!Needs an argument.");
    return 0;
  }
  return save_graph_file_hook(name);
}

// The old raw dump of the store, in the host's byte order.
int raw_save(std::string name, int argc) {
  if (argc < 1 || name.empty()) {
    complain("!Needs an argument.");
    return 0;
  }
  // A `%` before the last character makes the name a format for the iteration number: "k%d" at
  // iteration 40 gives "k40". When the first `%` is the last character, the name is used as it
  // stands.
  const std::size_t pct = name.find('%');
  if (name.size() >= 2 && pct != std::string::npos && pct < name.size() - 1) {
    if (!is_single_conversion_format(name, "diouxX")) {
      complain_with_string("!bad file name format `%s', one integer conversion wanted", name.c_str());
      return 0;
    }
    name = format_text(name.c_str(), par::iteration);
  }
  // The notice comes first, as it always has: before anything the open may complain.
  if (par::str_vm) print_message("\nView matrix saved.\n\n");
  AtomicOutput out;
  if (!out.open(name)) return 0;
  std::FILE* f = out.file();
  if (par::str_vm) {
    write_bytes(f, "View-M\0\0", 8);
    write_bytes(f, view_matrix.data(), sizeof(double) * 16);
  }
  // The order is the whole format, since no tags mark the parts: the component count, first and
  // last bead of each component, the bead count, then the complete prev, next and position arrays.
  // Colours and closed flags are not written.
  auto put_int = [f](std::int32_t v) { write_bytes(f, &v, 4); };
  put_int(component_count);
  for (int c = 0; c < component_count; ++c) {
    put_int(component_table[static_cast<std::size_t>(c)].first);
    put_int(component_table[static_cast<std::size_t>(c)].last);
  }
  put_int(bead_count);
  write_bytes(f, bead_prev.data(), 4 * static_cast<std::size_t>(bead_count));
  write_bytes(f, bead_next.data(), 4 * static_cast<std::size_t>(bead_count));
  write_bytes(f, bead_positions.data(), sizeof(Vec3) * static_cast<std::size_t>(bead_count));
  if (!out.commit()) return 0;
  if (par::verbose) print_message(format_text("%s saved to `%s'.\n", link_word(component_count), name.c_str()));
  return 1;
}

int format_from_word(const std::string& word) {
  static const struct {
    const char* word;
    int value;
  } table[] = {{"float", 0},    {"LOCF", 0},   {"short", 1},  {"LOCS", 1},     {"char", 2},  {"LOCC", 2},
               {"LOCI", 4},     {"ascii", 3},  {"raw", 3},    {"txt", 3},      {"int", 6},   {"iraw", 6},
               {"oascii", 16},  {"oraw", 16},  {"ming", 5},   {"double", 14},  {"LOCD", 14}, {"trace", 10},
               {"newsud", 18},  {"html", 12},  {"oneline", 17}, {"vect", 19},  {"basepair", 22},
               {"eobj", 20},    {"cube", 21},  {"clk", 21},   {"qhull", 100}};
  // The first entry that matches wins, so the order of the table matters wherever a word could
  // match more than one.
  for (const auto& e : table)
    if (match_option_nocase(word, e.word)) return e.value;
  return -1;
}

void save_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  if (!no_more_arguments(a, w1 == "-a" ? 3 : 2, "save FILE [FORMAT], save -a FILE [FORMAT], save -c [CONVERSION]")) return;
  if (par::savimprove != 0 && energy_gated_save()) return;
  if (w1 == "-a") {
    // The file name and format each stand one word later than in a plain save, and argc is lowered
    // to match. The numbers count from the first argument, so words[3] goes with ints[2].
    append_next_save = 1;
    save_with_format(a.words[2], a.words[3], a.ints[2], a.kinds[2], a.argc - 1);
    // Needed although save_knot_file clears the flag too: a save refused before it gets that far
    // would leave it set, and the next plain save would append.
    append_next_save = 0;
    return;
  }
  if (w1 == "-c") {
    if (a.argc >= 2) {
      // Cut before the check, so the text that is checked is the text that is stored.
      const std::string text = a.words[2].substr(0, 11);
      if (!is_single_conversion_format(text, "eEfFgGaA")) {
        complain_with_string("!bad coordinate format `%s', one real conversion wanted", text.c_str());
        return;
      }
      coordinate_output_format = text;
      print_message(format_text("coordinate output format set to `%s'\n", coordinate_output_format.c_str()));
    }
    return;
  }
  save_with_format(w1, a.words[2], a.ints[1], a.kinds[1], a.argc);
}

void osave_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "osave [FILE]")) return;
  if (graph_mode && save_graph_file_hook) {
    save_graph_or_complain(a.words[1], a.argc);
    return;
  }
  raw_save(a.words[1], a.argc);
}
}  // namespace

bool write_text_knot(std::FILE* f, int sformat) {
  // False can mean a refusal or a failed write; save_knot_file tells them apart by the stream's
  // error flag. The one-component formats therefore refuse before writing anything.
  bool ok = true;
  auto beads_of = [](int c) -> const ComponentRecord& { return component_table[static_cast<std::size_t>(c)]; };
  switch (sformat) {
    case 3:
    case 100:
      // Format 100 starts with the dimension and the number of points and puts no blank line
      // between components, which format 3 does.
      if (sformat == 100) ok = put(f, format_text("3\n%d\n", bead_count));
      for (int c = 0; ok && c < component_count; ++c) {
        if (sformat == 3 && c > 0) ok = put(f, "\n");
        for (int i = beads_of(c).first; ok && i <= beads_of(c).last; ++i) ok = put(f, triple(bead_positions[i]) + "\n");
      }
      return ok;
    case 16:
      for (int c = 0; ok && c < component_count; ++c) {
        ok = put(f, format_text("Component %d of %d %s\n", c, component_count, beads_of(c).closed ? "closed" : "open"));
        for (int i = beads_of(c).first; ok && i <= beads_of(c).last; ++i) ok = put(f, triple(bead_positions[i]) + "\n");
      }
      return ok;
    case 5:
      if (!one_component_only()) return false;
      ok = put(f, format_text("{%d}\n", bead_count));
      for (int i = 0; ok && i < bead_count; ++i) ok = put(f, triple(bead_positions[i], ",\t ") + "\n");
      return ok;
    case 17:
      if (!one_component_only()) return false;
      ok = put(f, format_text("%d  ", bead_count));
      for (int i = 0; ok && i < bead_count; ++i) ok = put(f, triple(bead_positions[i]) + "  ");
      return ok && put(f, "\n");
    case 6:
    case 15:
    case 13:
    case 12: {
      // Formats 6 and 15 print the same whole numbers; they differ in save_knot_file, which moves
      // the link to the lattice first for 6. Format 13 makes table rows, with & between columns
      // and two backslashes at the end.
      const char* line = sformat == 13 ? "%.0f & %.0f & %.0f\\\\\n" : sformat == 12 ? "%f %f %f\n" : "%.0f %.0f %.0f\n";
      if (sformat == 12) ok = put(f, "<html><head></head><body><pre>\n");
      for (int c = 0; ok && c < component_count; ++c) {
        if (c > 0) ok = put(f, "\n");
        for (int i = beads_of(c).first; ok && i <= beads_of(c).last; ++i) {
          const Vec3& p = bead_positions[i];
          ok = put(f, format_text(line, p.x, p.y, p.z));
        }
      }
      if (ok && sformat == 12) ok = put(f, "</pre></body></html>\n");
      return ok;
    }
    case 19: {
      std::string counts, ones;
      for (int c = 0; c < component_count; ++c) {
        const int n = beads_of(c).last - beads_of(c).first + 1;
        // A minus sign marks a closed component: a closed one of 10 beads and an open one of 5
        // give "-10 5". The second list says that each component brings one colour.
        counts += format_text(c ? " %s%d" : "%s%d", beads_of(c).closed ? "-" : "", n);
        ones += c ? " 1" : "1";
      }
      ok = put(f, format_text("VECT\n%d %d %d\n", component_count, bead_count, component_count)) &&
           put(f, counts + "\n") && put(f, ones + "\n");
      // Runs straight through the store, so the counts above fit the points only while components
      // lie there in order and without gaps.
      for (int i = 0; ok && i < bead_count; ++i) ok = put(f, triple(bead_positions[i]) + "\n");
      for (int c = 0; ok && c < component_count; ++c) {
        const auto& col = beads_of(c).colour;
        ok = put(f, format_text("%f %f %f 1\n", col[0], col[1], col[2]));
      }
      return ok;
    }
    case 20: {
      ok = put(f, knot_name.empty() ? std::string("# a knot\n") : "# " + knot_name + "\n") &&
           put(f, format_text("%d\n", bead_count));
      for (int i = 0; ok && i < bead_count; ++i) ok = put(f, triple(bead_positions[i]) + "\n");
      for (int c = 0; ok && c < component_count; ++c) {
        std::string line = beads_of(c).closed ? "l" : "s";
        // Bead numbers count from 0 and match the order of the point lines above.
        for (int i = beads_of(c).first; i <= beads_of(c).last; ++i) line += format_text(" %d", i);
        ok = put(f, line + "\n");
      }
      return ok;
    }
    case 22:
      for (int c = 0; ok && c < component_count; ++c)
        for (int i = beads_of(c).first; ok && i <= beads_of(c).last; ++i) {
          const Vec3& p = bead_positions[i];
          ok = put(f, format_text("a %d %f %f %f\n", c, p.x, p.y, p.z));
        }
      return ok;
    case 10: {
      // A closed component is drawn back to its first bead, which adds one line to the total
      // announced at the top: two closed components of 4 beads make 10. The leading 0 starts a new
      // stroke and 1 continues it.
      int closed = 0;
      for (int c = 0; c < component_count; ++c) closed += beads_of(c).closed ? 1 : 0;
      ok = put(f, format_text("%d\n", bead_count + closed));
      for (int c = 0; ok && c < component_count; ++c) {
        const ComponentRecord& r = beads_of(c);
        for (int i = r.first; ok && i <= r.last; ++i) {
          const Vec3& p = bead_positions[i];
          ok = put(f, format_text("%d %f %f %f\n", i == r.first ? 0 : 1, p.x, p.y, p.z));
        }
        if (ok && r.closed) {
          const Vec3& p = bead_positions[r.first];
          ok = put(f, format_text("%d %f %f %f\n", 1, p.x, p.y, p.z));
        }
      }
      return ok;
    }
    default:
      complain_with_int("!bad value (%d) for save format", sformat);
      return false;
  }
}

bool write_newsud_text(std::FILE* f) {
  std::string line;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (c > 0) {
      const ComponentRecord& p = component_table[static_cast<std::size_t>(c - 1)];
      // The jump starts where the path stands: a closed component has come back to its first bead,
      // an open one stopped at its last. Jumps are in small letters and edges in capitals, which
      // keeps them apart in the one line.
      line += jump_letters(bead_positions[p.closed ? p.first : p.last], bead_positions[r.first]);
    }
    // A closed component has one more step, from the last bead back to the first.
    const int end = r.closed ? r.last : r.last - 1;
    for (int i = r.first; i <= end; ++i) {
      const Vec3& a = bead_positions[i];
      const Vec3& b = bead_positions[i == r.last ? r.first : i + 1];
      const int d[3] = {round_to_int(b.x - a.x), round_to_int(b.y - a.y), round_to_int(b.z - a.z)};
      // Only a single unit along one axis has size 1; a diagonal such as (1, 1, 0) has size 2 and
      // is refused. Exactly one difference is then nonzero, which the choice of letter below
      // relies on.
      const int size = std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]);
      if (size == 0) {
        complain("!found an increment of zero");
        return false;
      }
      if (size != 1) {
        complain("!knot not suitable for this output format\nconsider doing a `translate to lattice'");
        return false;
      }
      line += d[0] ? (d[0] > 0 ? 'E' : 'W') : d[1] ? (d[1] > 0 ? 'N' : 'S') : (d[2] > 0 ? 'U' : 'D');
    }
  }
  // Written once the whole line is built, so a refusal above leaves the stream untouched.
  return put(f, line + "\n");
}

int save_knot_file(const std::string& given, int argc) {
  std::string name = given;
  // A slash counts as a quick save up to nine characters in all; a longer name goes on as a path.
  // The 1 returned here says the request was handled, not that a file was written.
  if (!name.empty() && name[0] == '/' && name.size() <= 9) {
    quick_save(name);
    return 1;
  }
  if (graph_mode) return save_graph_file_hook ? save_graph_or_complain(name, argc) : raw_save(name, argc);
  // Format 11 is let past without an argument so that it can reach its own complaint further down.
  if (argc == 0 && par::sformat != 11) {
    complain("!needs an argument (save)");
    return 0;
  }
  // A native file also keeps what its sections own without a link (a Celtic design).
  const bool native = !is_text_format(par::sformat) && par::sformat != 18;
  if (component_count == 0 && !(native && knot_sections_have_content())) {
    complain("!nothing to save");
    return 0;
  }
  if (name == "*" || name == "*l") {
    if (last_loaded_file.empty()) {
      complain("!no last file loaded, not saving");
      return 0;
    }
    name = last_loaded_file;
  } else if (name == "*s") {
    if (last_saved_file.empty()) {
      complain("!no last file saved, not saving");
      return 0;
    }
    name = last_saved_file;
  } else if (name == "*t") {
    // Named after the time the program has run: 754 seconds give 12m34s.
    const int s = round_to_int(seconds_since_start());
    name = format_text("%02dm%02ds", s / 60, s % 60);
  }
  static const char kRandomChars[] = "1234567890poiuytrewqasdfghjklmnbvcxz";
  for (char& ch : name)
    if (ch == '?') ch = kRandomChars[rand_integer(0, 36)];
  // Both limits are themselves allowed.
  if (bead_count < par::savlow || bead_count > par::savhigh) {
    if (par::verbose)
      print_message(format_text("number of beads (%d) outside of range [%d, %d], not saving\n", bead_count, par::savlow,
                                par::savhigh));
    return 0;
  }
  if (par::sformat == 11) {
    complain("sformat 11 is obsolete, use something like `save |tmp'");
    return 0;
  }
  // The first `\#` becomes the bead count, so `k\#.k` with 30 beads is saved as k30.k.
  const std::size_t hash = name.find("\\#");
  if (hash != std::string::npos) name.replace(hash, 2, std::to_string(bead_count));
  const int format = par::sformat;
  if (format == 12 && !ends_with_ignore_case(".html", name)) name += ".html";
  // Taken and cleared before the open, so that a failure from here on cannot make the next save
  // append.
  const bool append = append_next_save != 0;
  append_next_save = 0;

  // The bytes go straight into the one writer's file: a fresh file put in place only when they
  // are all written (or an append cut back to the old end when one fails), so no copy of them
  // is held first.
  AtomicOutput out;
  if (!out.open(name, append ? AtomicOutput::Mode::kAppend : AtomicOutput::Mode::kReplace)) return 0;
  std::FILE* f = out.file();
  // setvbuf has to come before any other operation on the stream, so it stands ahead of the
  // writers. With a null buffer the library provides the memory.
  std::setvbuf(f, nullptr, _IOFBF, kSaveBufferBytes);
  bool ok;
  if (is_text_format(format)) {
    // The step to the lattice must come before the writer, which prints the coordinates as it
    // finds them in the store.
    if (format == 6) translate_to_cubic_lattice();
    ok = write_text_knot(f, format);
  } else if (format == 18) {
    ok = write_newsud_text(f);
  } else {
    if (format == 21) translate_to_cubic_lattice();
    ok = write_native_knot_file(f, format);
  }
  if (!ok && !std::ferror(f)) {
    // Refused by the writer itself (it said why): nothing is put in place.
    out.abandon();
    return 0;
  }
  // A stream error still goes on to commit, whose answer decides whether the save counts.
  if (!ok) out.fail();
  if (!out.commit()) return 0;
  // Reached only after a successful commit, so a refused or failed save is not remembered.
  remember_saved_file(name);
  if (is_text_format(format)) {
    if (par::verbose) print_message(format_text("%s saved to `%s' as plain text\n", link_word(component_count), name.c_str()));
  } else if (format == 18) {
    if (par::verbose) print_message(format_text("%s saved to `%s' as NEWSUD\n", link_word(component_count), name.c_str()));
  } else {
    if (par::verbose) print_message(format_text("%s saved to `%s'\n", link_word(component_count), name.c_str()));
    if (par::verbose >= 2) {
      std::string ring;
      for (int k = 0; k < 10; ++k)
        if (!recent_saved_file(k).empty()) ring += format_text("%d|%s ", k, recent_saved_file(k).c_str());
      print_message_string(ring + "\n");
    }
  }
  return 1;
}

int save_with_format(const std::string& given, const std::string& format_word, int format_int, int format_kind,
                     int argc) {
  if (argc == 0) {
    print_usage(
        "\nUsage:\n  save KNOT_FILE\n  save KNOT_FILE FORMAT\n    where FORMAT is one of: txt vect locs locd  (general "
        "knots)\n                            news newsud clk     (lattice knots)\n    all FORMAT options are "
        "case-insenstive\n    for txt vect news and newsud, you can also save in that\n    format by specifying it as "
        "the file name extension:\n  save KNOT_FILE.FORMAT\n");
    return 0;
  }
  if (graph_mode && save_graph_file_hook) return save_graph_or_complain(given, argc);
  std::string name = given;
  if (!name.empty() && name[0] == '&' && !preferences_file_name(name)) return 0;
  // The index forms are settled here; `*l`, `*s`, `*t` and a lone `*` go on to save_knot_file. The
  // length test comes first because a lone `*` has no second character to look up.
  if (name.size() >= 2 && name[0] == '*' && !std::strchr("lst", name[1])) {
    if (save_index_name(name, format_word, argc)) return 0;
    argc = 1;
  }
  // Tested before the memory names below, since it starts with a dot too.
  if (name == ".name") {
    if (knot_name.empty()) {
      complain("!knot is not named");
      return 0;
    }
    // The name came with the knot's data: as a file name it stays in the folder it is saved to.
    if (!is_plain_file_name(knot_name)) {
      complain_with_string("!the knot's name `%s' is no plain file name, nothing saved", knot_name.c_str());
      return 0;
    }
    name = knot_name + ".k";
  } else if (!name.empty() && (name[0] == '-' || name[0] == '\\' || name[0] == '|' ||
                               (name[0] == '.' && name.compare(0, 2, "..") != 0))) {
    if (!store_knot_hook) {
      complain("!knot memory is not available");
      return 0;
    }
    // The knot goes to memory under the name without its first character. A name starting with
    // `..` does not come here, as it is a relative path.
    return store_knot_hook(name.substr(1));
  }
  // Each `!` becomes the bead count: `k!.k` with 30 beads gives k30.k. This comes after the knot's
  // own name is filled in, so a `!` in that is replaced as well.
  replace_all_text(name, "!", std::to_string(bead_count));
  // The later choice wins: the sformat parameter, then the file name's ending, then a format given
  // as an argument.
  int format = par::sformat;
  if (ends_with_ignore_case(".txt", name)) format = 3;
  else if (ends_with_ignore_case(".vect", name)) format = 19;
  else if (ends_with_ignore_case(".news", name) || ends_with_ignore_case("newsud", name)) format = 18;
  if (argc >= 2) {
    if ((format_kind & 3) != 0) {
      // A number that names no save format used to write a file without its coordinates.
      format = format_int;
      // 7 to 9 and 23 to 99 are refused here; 11 passes and meets its own complaint in
      // save_knot_file.
      const bool known = (format >= 0 && format <= 6) || (format >= 10 && format <= 22) || format == 100;
      if (!known || format_kind != kWordInteger) {
        complain_with_string("!`%s' is not a save format: 0 to 6, 10 to 22 or 100, or a format word",
                             format_word.c_str());
        return 0;
      }
    } else {
      format = format_from_word(format_word);
      if (format < 0) {
        complain("!unknown option, nothing saved");
        return 0;
      }
    }
  }
  if (format != par::sformat && par::verbose >= 2)
    print_message(format_text("using save format %d instead of default specified by `sformat' (%d)\n", format,
                              par::sformat));
  // The parameter is how the format reaches save_knot_file and the command line of a quick save.
  // Nothing may return between setting it and putting it back, or this one save's format would
  // become the default.
  const int saved = par::sformat;
  par::sformat = format;
  const int result = save_knot_file(name, argc);
  par::sformat = saved;
  return result;
}

bool write_file_replacing(const std::string& name, const std::string& text) {
  return write_whole_file_on_path(name, text, false);
}

void register_save_commands() {
  register_command("save", save_command);
  register_command("osave", osave_command);
}
