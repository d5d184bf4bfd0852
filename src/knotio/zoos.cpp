/*
 * Carries out the `zoo` command: knots are gathered into named lists of cells, shown, put back as
 * the current link or written out as records. zoo_command picks a handler by its first word. The
 * filling handlers build cells and hand them to a zoo from make_zoo, which also makes that zoo
 * current; adding, loading and exporting then work on current_zoo, so a zoo must have been made or
 * set first. Loading goes through install_knot, which replaces the link in the store.
 */
#include "knotio/zoos.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "core/atomic_output.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/string_utilities.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_records.h"
#include "knotio/sequence_files.h"
#include "physics/catalogue.h"

// A std::map keeps its elements in place when others are inserted, so current_zoo may point
// straight into it; the pointer goes stale only when its zoo is erased.
std::map<std::string, Zoo> zoos;
Zoo* current_zoo = nullptr;
int zoo_counter = 1;

namespace {

constexpr int kTestZooEntries = 36;

// Reads one record from the named file into the knot; 1 when it read whole. Unopenable
// files give the complaint of the path search.
int read_record_file(const std::string& name, Knot& knot) {
  std::FILE* f = nullptr;
  // -1 keeps a file that could not be opened apart from one that opened but did not read whole;
  // callers test for a negative result and stop without a message of their own.
  if (!open_on_path(name, "rb", &f)) return -1;
  const int ok = Knot::readFile(f, knot);
  close_file(f);
  return ok;
}

// Returns an empty zoo under this name and makes it current. A zoo already there loses its cells,
// so callers that may fail gather their cells first and call this last.
Zoo& make_zoo(const std::string& name) {
  Zoo& z = zoos[name];
  z = Zoo{};
  z.name = name;
  current_zoo = &z;
  return z;
}

// The count includes the option word, so 2 means that one name was given. With any other count, or
// an empty name, the counter supplies one: zoo1 at first, then zoo2. A given name leaves the
// counter alone.
void new_zoo(const std::string& word, int count) {
  std::string name = word;
  if (count != 2 || name.empty()) name = format_text("zoo%d", zoo_counter++);
  make_zoo(name);
  print_message(format_text("created zoo `%s'\n", name.c_str()));
}

void add_current_knot_to_zoo(const std::string& word, int count) {
  if (component_count <= 0) {
    complain("!nothing to add");
    return;
  }
  if (!current_zoo) {
    complain("!no current zoo");
    return;
  }
  ZooCell cell;
  Knot::copyFromCurrentKnot(cell.cellKnot);
  // Names need not be unique: several unnamed additions are all called "cell". Loading by name
  // finds the first of them, the others are reached by index.
  cell.name = count == 2 ? word : "cell";
  current_zoo->cells.push_back(std::move(cell));
  if (par::verbose >= 2) print_message(format_text("current knot added to zoo `%s'\n", current_zoo->name.c_str()));
}

void set_current_zoo(const std::string& word, int count) {
  if (count != 2) {
    print_message("Usage: zoo set ZOO-NAME\n");
    return;
  }
  Zoo* z = find_zoo(word);
  if (!z) return;
  current_zoo = z;
  print_message(format_text("current zoo set to `%s'\n", z->name.c_str()));
}

bool have_cells() {
  if (!current_zoo) {
    complain("!no current zoo");
    return false;
  }
  if (current_zoo->cells.empty()) {
    complain("!current zoo has no cells");
    return false;
  }
  return true;
}

// The undo snapshot comes first, while the store still holds the old link. Installing from a copy
// leaves the cell's own knot untouched whatever the installation does to its argument, so a cell
// can be loaded again.
void install_knot(Knot& knot) {
  make_undo_snapshot();
  Knot copy = knot;
  if (Knot::installAsCurrentKnot(copy)) knot_changed();
}

void load_cell(const CommandArgs& a) {
  if (!have_cells()) return;
  const int n = static_cast<int>(current_zoo->cells.size());
  ZooCell* cell = nullptr;
  // The kinds and ints arrays start at the word after the command, while words counts the command
  // too: kinds[1], ints[1] and words[2] all describe the same argument. An integer is taken as an
  // index from 0, so with 3 cells 0 to 2 are accepted, and a cell whose name is a number is found
  // by position, not by name.
  if (a.kinds[1] == kWordInteger) {
    const int k = a.ints[1];
    if (k < 0) {
      complain_with_int("!invalid index %d", k);
      return;
    }
    if (k >= n) {
      complain(format_text("!invalid index %d, zoo has only %s", k, format_count_noun(n, "cell").c_str()));
      return;
    }
    cell = &current_zoo->cells[static_cast<std::size_t>(k)];
  } else {
    for (ZooCell& c : current_zoo->cells)
      if (c.name == a.words[2]) {
        cell = &c;
        break;
      }
    if (!cell) {
      complain(format_text("!zoo `%s' has no cell with name `%s'", current_zoo->name.c_str(), a.words[2].c_str()));
      return;
    }
  }
  // Tested before the check for an empty knot, because create_cell stores only a command and
  // leaves the cell's knot as it was built.
  if (!cell->createCommand.empty()) {
    print_message(format_text("would use command `%s' to create the cell's knot\n", cell->createCommand.c_str()));
    return;
  }
  if (cell->cellKnot.numVertices() == 0) {
    complain_with_string("!cell `%s' holds no knot, the link is kept", cell->name.c_str());
    return;
  }
  install_knot(cell->cellKnot);
}

void list_zoos(const std::string& word, int count) {
  if (zoos.empty()) {
    print_message("no zoos\n");
    return;
  }
  if (count >= 2) {
    Zoo* z = find_zoo(word);
    if (!z) return;
    print_message(format_text("Zoo %s\n", z->name.c_str()));
    for (const ZooCell& c : z->cells)
      print_message(format_text("%s: %s, %s\n", c.name.c_str(), format_count_noun(c.cellKnot.numEdges(), "edge").c_str(),
                                format_count_noun(c.cellKnot.numFilaments(), "filament").c_str()));
    return;
  }
  // The map yields the zoos sorted by name, not in the order they were made.
  for (const auto& [name, z] : zoos)
    print_message(format_text("%s: %s\n", name.c_str(), format_count_noun(static_cast<int>(z.cells.size()), "cell").c_str()));
}

// The new cell gets no name and no knot, just the command text, so an index is the way to pick it.
void create_cell(const std::string& word, int count) {
  if (!current_zoo) {
    complain("!no current zoo");
    return;
  }
  if (count != 2) {
    print_message("Usage: zoo create CREATE-COMMAND\n");
    return;
  }
  ZooCell cell;
  cell.createCommand = word;
  current_zoo->cells.push_back(std::move(cell));
  print_message(format_text("create command `%s' added to zoo `%s'\n", word.c_str(), current_zoo->name.c_str()));
}

void fill_from_directory(const std::string& path, int count) {
  if (count != 2) {
    print_message("Usage: zoo dir DIRECTORY-PATH\n");
    return;
  }
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    complain_with_string("!directory `%s' does not exist", path.c_str());
    return;
  }
  // Made before any file is read, so the zoo exists and is current even when no file qualifies.
  // The path serves as its name, and filling from the same path again starts it afresh.
  Zoo& z = make_zoo(path);
  print_message(format_text("created zoo `%s'\n", path.c_str()));
  // Subfolders are not entered. The order of a directory iterator is unspecified, so cell indexes
  // need not follow the file names; an error while stepping ends the loop and keeps the cells
  // found so far.
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!std::filesystem::is_regular_file(it->path(), ec2)) continue;
    const std::string entry = it->path().string();
    std::FILE* f = open_regular_file(entry);
    if (!f) continue;
    ZooCell cell;
    const int saved_silent = par::silent;
    // Raised for the read alone, since a folder may hold files that are no records; the former
    // value is back before the added or ignoring line is printed.
    par::silent = 1;
    const int ok = Knot::readFile(f, cell.cellKnot);
    par::silent = saved_silent;
    std::fclose(f);
    // Only a whole record with a knot in it makes a cell: loading one would empty the link.
    if (ok == 1 && cell.cellKnot.numVertices() > 0) {
      z.cells.push_back(std::move(cell));
      print_message(format_text("added `%s' to zoo\n", entry.c_str()));
    } else {
      print_message(format_text("ignoring `%s'\n", entry.c_str()));
    }
  }
}

// Cells are collected apart and handed over at the end, so an early return leaves an existing
// "basic" zoo and the current zoo as they were.
void fill_test_zoo() {
  std::vector<ZooCell> cells;
  for (int k = 1; k <= kTestZooEntries; ++k) {
    std::string name;
    if (!get_knot_table_name(k, nullptr, nullptr, nullptr, &name)) return;
    ZooCell cell;
    cell.name = name;
    const int ok = read_record_file(name, cell.cellKnot);
    if (ok < 0) return;  // the whole option stops: no zoo
    // A half-read record would show a damaged knot: only whole ones are kept.
    if (ok == 1) cells.push_back(std::move(cell));
  }
  make_zoo("basic").cells = std::move(cells);
}

void load_single_record(const std::string& name) {
  Knot knot;
  const int ok = read_record_file(name, knot);
  if (ok < 0) return;
  // A damaged record, or one without a point, leaves the link as it was.
  if (ok == 1 && knot.numVertices() > 0) install_knot(knot);
  else if (ok == 1) complain_with_string("!the record in `%s' holds no knot, the link is kept", name.c_str());
  else print_message("*****  no...  :-(  *****\n");
}

void export_zoo_movie(const std::string& name, int count) {
  if (!have_cells()) return;
  if (count != 2) {
    print_message("Usage: zoo movie MOVIE-FILE\n");
    return;
  }
  AtomicOutput out;
  if (!out.open(name)) return;
  bool ok = true;
  // Once a write fails, ok short-circuits the remaining ones. The output is committed only when
  // each cell was written, otherwise it is abandoned.
  for (ZooCell& c : current_zoo->cells) ok = ok && Knot::writeFile(out.file(), c.cellKnot, 0) == 1;
  if (!ok) {
    out.abandon();
    complain_with_string("!error writing file `%s'", name.c_str());
    return;
  }
  if (out.commit()) print_message(format_text("exported movie to file `%s'\n", name.c_str()));
}

// Every knot of a sequence file becomes a cell (in pairs, every two knots one two-part cell,
// as the 2SAP runs write them); the link in the store is put back after.
void fill_from_sequence(const std::string& file, const std::string& zoo_name, int count, bool pairs,
                        const char* usage) {
  if (count < 2) {
    print_message(usage);
    return;
  }
  // The sequence functions deliver each knot through the store, overwriting the current link, so
  // the link and its name are saved here and restored once the sequence is closed, also when it
  // could not be opened.
  Knot saved;
  Knot::copyFromCurrentKnot(saved);
  const std::string saved_name = knot_name;
  std::vector<ZooCell> cells;
  if (open_sequence(file)) {
    while (!sequence_at_end && component_count > 0) {
      ZooCell cell;
      // Copied before stepping on, so the last knot is kept although the step after it sets
      // sequence_at_end. With pairs, five knots give cell "0" from the first two and cell "1" from
      // the next two; the fifth finds no partner and is dropped.
      Knot::copyFromCurrentKnot(cell.cellKnot);
      next_sequence_knot();
      if (pairs) {
        if (sequence_at_end) break;  // a knot without its partner is no pair
        Knot second;
        Knot::copyFromCurrentKnot(second);
        cell.cellKnot.appendFilaments(second);
        next_sequence_knot();
      }
      cell.name = format_text("%d", static_cast<int>(cells.size()));
      cells.push_back(std::move(cell));
    }
    close_sequence();
  }
  if (Knot::installAsCurrentKnot(saved)) knot_name = saved_name;
  knot_changed();
  // With nothing read, no zoo is made or replaced, and no automatic name is used up.
  if (cells.empty()) return;
  const std::string name = count >= 3 ? zoo_name : format_text("zoo%d", zoo_counter++);
  make_zoo(name).cells = std::move(cells);
  print_message(format_text("created zoo `%s' of %s\n", name.c_str(),
                            format_count_noun(static_cast<int>(current_zoo->cells.size()), "cell").c_str()));
}

void zoo_command(CommandArgs& a) {
  // The record reader's messages are routed to print_record_message once, at the first use of the
  // command.
  static bool routine_installed = false;
  if (!routine_installed) {
    record_message_routine = print_record_message;
    routine_installed = true;
  }
  const std::string& w = a.words[1];
  const int count = a.argc;
  // The options that take no word, or one, refuse words past it (the others print their usage
  // for a wrong count).
  const char* const usage = "zoo init|test|stest|s, zoo load|f|movie NAME, zoo list|create|dir|new|add|set ..., "
                            "zoo 2sap|sequence FILE [ZOO]";
  const bool bare = w == "init" || w == "test" || w == "stest" || w == "s";
  const bool one = w == "load" || w == "f" || w == "movie";
  if ((bare || one) && !no_more_arguments(a, bare ? 1 : 2, usage)) return;
  // load_cell and load_single_record do not check the word count themselves, so a missing word has
  // to be stopped here; the movie option checks its own.
  if ((w == "load" || w == "f") && !argument_given(a, 1, w == "load" ? "a cell number or name" : "a file name")) return;
  if (w == "init") clear_zoos();
  else if (w == "test") fill_test_zoo();
  else if (w == "stest") run_own_script("75trefoils.sks");
  else if (w == "list") list_zoos(a.words[2], count);
  else if (w == "load") load_cell(a);
  else if (w == "create") create_cell(a.words[2], count);
  else if (w == "dir") fill_from_directory(a.words[2], count);
  else if (w == "2sap") fill_from_sequence(a.words[2], a.words[3], count, true, "Usage: zoo 2sap fileName zooName\n       zoo 2sap fileName\n");
  else if (w == "sequence") fill_from_sequence(a.words[2], a.words[3], count, false, "Usage: zoo sequence fileName zooName\n       zoo sequence fileName\n");
  else if (w == "new") new_zoo(a.words[2], count);
  else if (w == "add") add_current_knot_to_zoo(a.words[2], count);
  else if (w == "set") set_current_zoo(a.words[2], count);
  else if (w == "f") load_single_record(a.words[2]);
  else if (w == "s") {
  } else if (w == "movie") export_zoo_movie(a.words[2], count);
  else complain_with_string("!unknown option `%s'", w.c_str());
}

}  // namespace

// Looks up with find, because indexing the map would add an empty zoo for an unknown name. The
// pointer holds until that zoo is erased.
Zoo* find_zoo(const std::string& name) {
  auto it = zoos.find(name);
  if (it == zoos.end()) {
    complain_with_string("!no zoo with name `%s'", name.c_str());
    return nullptr;
  }
  return &it->second;
}

// Clearing destroys the zoo that current_zoo points to, so the pointer must be nulled with it.
// zoo_counter is kept: after zoo1 and zoo2 are cleared, the next automatic name is zoo3.
void clear_zoos() {
  zoos.clear();
  current_zoo = nullptr;
}

void print_record_message(const std::string& text) {
  if (!text.empty() && text[0] == '!') complain(text);
  else print_message(text + "\n");
}

void register_zoo_commands() {
  // As a reset hook, clear_zoos runs on `reset` as well as on `zoo init`.
  add_reset_hook(clear_zoos, "zoos");
  register_command("zoo", zoo_command);
}
