/*
 * Turns a catalogue entry number, a table name such as 3_1, or a random draw into a file name, and
 * hands that name to a load hook. The numbering rests on one table of counts, which is walked
 * forwards to name an entry and summed to find the entry of a name. The `knot` command checks its
 * arguments and passes them to one dispatcher, whose tests run in a fixed order, with the random
 * draw last. Two further lists are read from files on first use and kept until they are forgotten.
 */
#include "physics/catalogue.h"

#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"

std::function<int(const std::string& name)> catalogue_load_hook;
// Called with (crossings, index, 0, 2) for a knot and (crossings, components, index, 3) for a
// link; the last argument says how many of the others count.
std::function<void(int a, int b, int c, int count)> catalogue_label_hook;

// Key into catalogue_folder_table, read each time a name is built. A value with no row there is
// accepted and is not an error.
int catalogue_folder = 1;
bool writhe_catalogue = false;
std::map<int, std::string> catalogue_folder_table = {{1, ""}, {2, "ms/"}, {4, "mseq/"}, {8, "mscl/"}};
std::map<int, SpecialEntry> special_collection;
bool special_collection_loaded = false;
std::vector<std::string> newcd_manifest;

namespace {

// Entries per crossing number (0..10) for one to five components, in entry order.
constexpr std::array<std::array<int, 11>, 5> kKnotTableCounts = {{
    {1, 0, 0, 1, 1, 2, 3, 7, 21, 49, 165},
    {1, 0, 1, 0, 1, 1, 3, 8, 16, 61, 0},
    {1, 0, 0, 0, 0, 0, 3, 1, 10, 21, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

// The first row belongs to the c folders and the second to the d folders; columns are crossings 3
// to 8. Files in a folder are numbered from 0, so a count of 160 covers 0.k to 159.k.
constexpr std::array<std::array<int, 6>, 2> kDecorativeCounts = {{
    {160, 162, 160, 134, 160, 63},
    {160, 160, 160, 160, 160, 64},
}};

// Without a hook nothing is loaded and the result is 0.
int load_name(const std::string& name) { return catalogue_load_hook ? catalogue_load_hook(name) : 0; }

// `count` is the number of words given after the command. With exactly three, a word3 of two or
// more characters becomes a folder in front of the name; a single character is ignored. A number
// out of range ends here, after get_knot_table_name has printed its message.
void load_table_entry(int number, const std::string& word3, int count, bool label) {
  int crossings = 0, index = 0, components = 0;
  std::string name;
  if (!get_knot_table_name(number, &crossings, &index, &components, &name)) return;
  if (par::verbose != 0) print_message(format_text("%4d: ", number));
  const std::string file = count == 3 && word3.size() >= 2 ? word3 + "/" + name : name;
  load_name(file);
  if (label && catalogue_label_hook) {
    if (components == 1) catalogue_label_hook(crossings, index, 0, 2);
    else catalogue_label_hook(crossings, components, index, 3);
  }
}

// Knots and links known by names of their own, and the entries they are.
const std::map<std::string, std::string> kCommonNames = {
    {"unknot", "0_1"},       {"trefoil", "3_1"},     {"figure-eight", "4_1"}, {"figure8", "4_1"},
    {"cinquefoil", "5_1"},   {"pentafoil", "5_1"},   {"three-twist", "5_2"},  {"stevedore", "6_1"},
    {"unlink", "0_2_1"},     {"hopf", "2_2_1"},      {"solomon", "4_2_1"},    {"whitehead", "5_2_1"},
    {"borromean", "6_3_2"},
};

// A whole decimal number of at most three digits.
bool read_small_number(const std::string& text, int& out) {
  // The three-digit limit keeps atoi far from overflow, and the digit test refuses signs, blanks
  // and empty pieces.
  if (text.empty() || text.size() > 3 || !is_all_digits(text)) return false;
  out = std::atoi(text.c_str());
  return true;
}

// The entry number of the table name "C_I" (or "C.I") of a knot of C crossings, index I, or
// "C_K_I" (or "C.K.I") of a link of K components; 0 when the table has no such entry.
int entry_of_table_name(const std::string& name) {
  // One separator is chosen for the whole name. In a mixed name such as 3_1.2 the piece "1.2" then
  // fails the digit test, and the name is refused.
  const char sep = name.find('_') != std::string::npos ? '_' : '.';
  std::vector<int> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = name.find(sep, start);
    int v = 0;
    if (!read_small_number(name.substr(start, at == std::string::npos ? std::string::npos : at - start), v)) return 0;
    parts.push_back(v);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (parts.size() != 2 && parts.size() != 3) return 0;
  const int crossings = parts[0], components = parts.size() == 2 ? 1 : parts[1], index = parts.back();
  // These bounds must hold before the table is indexed. A knot has just the two-part form, so
  // 3_1_1 is refused.
  if (crossings > 10 || components < 1 || components > 5 || (parts.size() == 3 && components == 1)) return 0;
  const auto& counts = kKnotTableCounts[static_cast<std::size_t>(components - 1)];
  if (index < 1 || index > counts[static_cast<std::size_t>(crossings)]) return 0;
  // Adds up the cells before this one: all eleven columns of the earlier component rows, then the
  // smaller crossing numbers of its own row. For 2_2_1 that is 1 + 250 + 1 + 0 = 252. This is the
  // inverse of the walk in get_knot_table_name, so both must use the same cell order.
  int entry = index;
  for (int c = 1; c <= components; ++c)
    for (int n = 0; n <= 10 && (c < components || n < crossings); ++n)
      entry += kKnotTableCounts[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(n)];
  return entry;
}

// The entry a word names: a table name in either naming, or a common name in any case; 0 for
// none.
int entry_named(const std::string& word) {
  std::string lower;
  for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto common = kCommonNames.find(lower);
  // Common names are translated to table names and not to numbers, so they follow the counts:
  // trefoil becomes 3_1 and then entry 2.
  return entry_of_table_name(common == kCommonNames.end() ? word : common->second);
}

bool is_whole_number(const std::string& word) {
  // An optional sign needs at least one digit after it, so a lone "+" or "-" is not a number.
  const std::size_t sign = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  return word.size() > sign && is_all_digits(word.substr(sign));
}

// A word that reads whole as a number (1e12, 2.5).
bool is_number_text(const std::string& word) {
  if (word.empty()) return false;
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  // strtod must have used the whole word; trailing characters, as in 3_1, make it no number.
  return end && *end == '\0';
}

// The entry a word of `knot` names, or 0 after the complaint that says what names one.
int entry_named_or_complain(const std::string& word) {
  const int entry = entry_named(word);
  if (entry == 0)
    complain_with_string("!`%s' names no catalogue entry: name a knot as 3_1 or 3.1, a link as 2_2_1 "
                         "(crossings, components, index), or one of trefoil, figure-eight, cinquefoil, "
                         "three-twist, stevedore, hopf, solomon, whitehead, borromean, unknot, unlink",
                         word.c_str());
  return entry;
}

// A manifest entry names a file inside the catalogue's folder: no absolute path, no way out.
bool is_safe_manifest_entry(const std::string& entry) { return name_stays_in_folder(entry); }

}  // namespace

// The output pointers may be null when the caller does not need them. On failure none of them is
// written.
bool get_knot_table_name(int number, int* crossings, int* index, int* components, std::string* name) {
  if (number < 1 || number > kCatalogueEntries) {
    print_message(format_text("index must be in the range from 1 to %d\n", kCatalogueEntries));
    return false;
  }
  int n = 0, c = 1, rest = number;
  // Entry 1 is the first cell itself, and the loop steps on before it looks, so it is left out.
  // Otherwise each pass takes the count of the cell just left from `rest` until it fits the
  // current cell. For 4: after 0 crossings 3 are left, after 3 crossings 2, after 4 crossings 1,
  // which gives 5 crossings, index 1. Cells with count 0 are passed because `rest` is at least 1.
  if (number > 1) {
    int current = 1;
    do {
      if (++n == 11) {
        n = 0;
        if (++c == 6) {
          complain("!Table doesn't go that far.");
          return false;
        }
      }
      rest -= current;
      current = kKnotTableCounts[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(n)];
    } while (rest > current);
  }
  if (crossings) *crossings = n;
  if (index) *index = rest;
  if (components) *components = c;
  if (name) {
    const auto folder = catalogue_folder_table.find(catalogue_folder);
    const std::string prefix = folder == catalogue_folder_table.end() ? "" : folder->second;
    const char sep = writhe_catalogue ? '_' : '.';
    *name = c == 1 ? format_text("%s%d%c%d", prefix.c_str(), n, sep, rest)
                   : format_text("%s%d%c%d%c%d", prefix.c_str(), n, sep, c, sep, rest);
  }
  return true;
}

bool load_special_collection() {
  // Set before the file is opened, so a missing file is complained about once and not tried again
  // until forget_catalogue_lists.
  special_collection_loaded = true;
  std::FILE* f = nullptr;
  if (!open_on_path("@SpecialCollection.txt", "r", &f)) {
    complain("!can't find special collection database");
    return false;
  }
  special_collection.clear();
  std::string line;
  int key = 0;
  // Lines are read whole, however long.
  for (int ch = std::fgetc(f);; ch = std::fgetc(f)) {
    // The end of the file also ends a line, so a last line without a newline is kept.
    if (ch == EOF || ch == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Lines shorter than three characters are skipped without using up a key. The keys therefore
      // run from 0 without gaps, which the random draw relies on.
      if (line.size() >= 3) special_collection[key++].text = line;
      line.clear();
      if (ch == EOF) break;
    } else {
      line.push_back(static_cast<char>(ch));
    }
  }
  close_file(f);
  // Every entry starts with an age equal to the number of entries, above the threshold of the
  // draw, so all can be picked at first.
  for (auto& [k, entry] : special_collection) entry.age = key;
  print_message(format_text("%d knots & links loaded from the special collection\n", key));
  return true;
}

void load_random_special_knot() {
  if (!special_collection_loaded) load_special_collection();
  const int n = static_cast<int>(special_collection.size());
  if (n == 0) return;
  int r = 0;
  std::string draws;
  // Redraws while the entry was picked too recently. With 8 entries the threshold is 6, so a
  // picked entry sits out the next 6 picks. At most 6 entries can be below the threshold at once,
  // which leaves some to find.
  do {
    r = rand_integer(0, n);
    if (par::Debug) draws += format_text("%d:%d ", r, special_collection[r].age);
  } while (special_collection[r].age < (3 * n) / 4);
  if (par::Debug) print_message(draws + "\n");
  // The line is a file name for the loader, never a command line, and one along the read path.
  const std::string& entry = special_collection[r].text;
  if (is_safe_manifest_entry(entry))
    load_name(entry);
  else
    complain_with_string("!refusing special collection entry `%s'", entry.c_str());
  // Ages count picks, and a refused entry is aged as well. The reset must follow the increment, or
  // the picked entry would start at 1 and come back one pick early.
  for (auto& [k, entry] : special_collection) ++entry.age;
  special_collection[r].age = 0;
}

void load_random_newcd_knot() {
  // An empty list is the sign that the manifest is still to be read, so a failed or empty read is
  // tried again on the next call.
  if (newcd_manifest.empty()) {
    std::FILE* f = nullptr;
    if (!open_on_path("@newcd/Manifest.txt", "r", &f)) return;
    std::string line;
    for (int ch = std::fgetc(f);; ch = std::fgetc(f)) {
      if (ch == EOF || ch == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) newcd_manifest.push_back(line);
        line.clear();
        if (ch == EOF) break;
      } else {
        line.push_back(static_cast<char>(ch));
      }
    }
    close_file(f);
    print_message(format_text("found %d knots in newcd catalogue\n", static_cast<int>(newcd_manifest.size())));
  }
  if (newcd_manifest.empty()) return;
  const std::size_t r = static_cast<std::size_t>(static_cast<double>(newcd_manifest.size()) * rand_uniform());
  // The clamp keeps the index inside the list even if the product rounds up to its size.
  const std::string& entry = newcd_manifest[std::min(r, newcd_manifest.size() - 1)];
  if (!is_safe_manifest_entry(entry)) {
    complain_with_string("!refusing newcd entry `%s'", entry.c_str());
    return;
  }
  load_name("newcd/" + entry);
}

void load_random_decorative_knot(int crossings, const std::string& letter_word, int count) {
  std::string letter = letter_word;
  // Without a third word, or with one starting with "a", the letter is drawn evenly. Any other
  // letter but c ends up in the d folders.
  if (count < 3 || (!letter.empty() && letter[0] == 'a')) letter = rand_uniform() < 0.5 ? "c" : "d";
  if (crossings == 0 || count < 2) {
    // Truncation gives 3 to 8: a draw of 0.5 gives 6.
    crossings = static_cast<int>(6.0 * rand_uniform() + 3.0);
  } else if (crossings < 3 || crossings > 8) {
    complain_with_int("!Bad catalogue number (%d).", crossings);
    return;
  }
  const bool c = !letter.empty() && letter[0] == 'c';
  const int n = kDecorativeCounts[c ? 0 : 1][static_cast<std::size_t>(crossings - 3)];
  // Indices start at 0: with crossings 8, letter d and a draw of 0.5, 64 * 0.5 gives the file
  // d8/32.k.
  const int index = static_cast<int>(n * rand_uniform());
  load_name(format_text("%s%d/%d.k", c ? "c" : "d", crossings, index));
}

void forget_catalogue_lists() {
  special_collection.clear();
  special_collection_loaded = false;
  newcd_manifest.clear();
}

// int1 and int2 are the numeric readings of word1 and word2. The order of the tests matters: the
// option words must come before the test for entry names, which refuses words it does not know.
void knot_command_body(const std::string& word1, const std::string& word2, int int1, int int2,
                       const std::string& word3, int count) {
  if (match_option(word1, "special")) {
    load_random_special_knot();
    return;
  }
  if (match_option(word1, "vary")) {
    const int r = rand_integer(1, 100);
    // About three draws in ten take a knot, the others a two-component link; 251 is the first
    // entry with two components and 343 the first with three.
    load_table_entry(r < 30 ? rand_integer(2, 251) : rand_integer(251, 343), word3, count, false);
    return;
  }
  if (match_option(word1, "catalog") || match_option(word1, "catalogue")) {
    if (count >= 2) {
      if (match_option_nocase(word2, "redaII") || match_option_nocase(word2, "writhe")) writhe_catalogue = true;
      else if (match_option_nocase(word2, "SK") || match_option_nocase(word2, "Skeinora")) writhe_catalogue = false;
      else complain("unknown option, choose from: writhe Skeinora");
    }
    print_message(std::string("knot catalog is currently ") + (writhe_catalogue ? "writhe\n" : "Skeinora\n"));
    return;
  }
  if (match_option(word1, "number") || match_option(word1, "name")) {
    // A word that matches both options counts as `number`, which sets no label.
    const bool label = match_option(word1, "name") && !match_option(word1, "number");
    // A name after them (3_1, 3.1, trefoil) is its entry; any other number is N as it reads.
    int entry = count >= 2 ? int2 : 0;
    // Table names win over decimals: 3.1 is entry 2, while 3.5 names nothing and is refused below
    // as a fraction. With no word after the option, entry stays 0 and gets the range message.
    if (count >= 2 && !is_whole_number(word2)) {
      const int named = entry_named(word2);
      if (named == 0 && !is_number_text(word2)) {
        entry_named_or_complain(word2);
        return;
      }
      // A fraction is no entry (3.5 loaded entry 4); a whole number beyond an int gets the
      // range message.
      if (named == 0 && std::strtod(word2.c_str(), nullptr) != std::floor(std::strtod(word2.c_str(), nullptr))) {
        complain(format_text("!`%s' is not a knot number (1 to 384) or the name of an entry", word2.c_str()));
        return;
      }
      if (named != 0) entry = named;
    }
    load_table_entry(entry, word3, count, label);
    return;
  }
  // Any other word but a number and the two catalogue words names an entry (3_1, 2.2.1,
  // trefoil), or is refused: it never falls through to a random entry.
  if (!word1.empty() && !is_whole_number(word1) && !match_option(word1, "cd") && word1 != "newcd") {
    const int entry = entry_named_or_complain(word1);
    if (entry != 0) load_table_entry(entry, word3, count, false);
    return;
  }
  // The random entry is drawn before the two decorative words are looked at.
  int lo = 1, hi = 384;
  // A class is a component count. The limits follow the table's running totals: 250 knots, then
  // 92, 36 and 5 links of two, three and four components, so these groups start at 1, 251, 343 and
  // 379. Class 1 starts at 2, which leaves out the crossingless entry. Changed counts need changed
  // limits here and in `vary`.
  switch (int1) {
    case 1: lo = 2, hi = 251; break;
    case 2: lo = 251, hi = 343; break;
    case 3: lo = 343, hi = 379; break;
    case 4: lo = 379, hi = 384; break;
    default: break;
  }
  const int r = rand_integer(lo, hi);
  if (match_option_checked(word1, "cd")) {
    load_random_decorative_knot(int2, word3, count);
    return;
  }
  if (word1 == "newcd") {
    load_random_newcd_knot();
    return;
  }
  load_table_entry(r, word3, count, false);
}

void run_knot_command(const std::string& word1, int int1, int int2, const std::string& word3, int count) {
  knot_command_body(word1, "", int1, int2, word3, count);
}

namespace {
void knot_command(CommandArgs& a) {
  constexpr const char* kForms = "knot [CLASS], knot number|name N [FOLDER], knot NAME, knot special, "
                                 "knot vary, knot catalog [writhe|Skeinora], knot cd [N [c|d|a]] or knot newcd";
  const std::string& w = a.words[1];
  const bool alone = match_option(w, "special") || w == "newcd";
  const bool catalogue = match_option(w, "catalog") || match_option(w, "catalogue");
  if (!no_more_arguments(a, alone ? 1 : catalogue ? 2 : 3, kForms)) return;
  // The crossing number of the decorative catalogues is a whole number (0 draws one).
  if (a.argc >= 2 && !catalogue && match_option(w, "cd")) {
    int crossings = 0;
    if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a crossing number (3 to 8, or 0 for any)", &crossings)) return;
  }
  knot_command_body(w, a.words[2], a.ints[0], a.ints[1], a.words[3], a.argc);
}
}  // namespace

void register_knot_catalogue_commands() { register_command("knot,k", knot_command); }
