#include "knotio/knot_loading.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/lua_command.h"
#include "command/reset.h"
#include "command/utility_commands.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/display_requests.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "knotio/knot_objects.h"
#include "lattice/bfacf_transfer.h"
#include "physics/geometric_measures.h"
#include "physics/knot_placement.h"

std::string last_loaded_file;
std::string last_saved_file;
std::array<std::string, 10> recent_saved_files;
int recent_saved_index = 0;
std::string quick_save_prefix;
std::string last_quick_save_prefix;
std::string last_quick_save_name = "__not_set";
int load_bead_offset = 0;
int twist_section_seen = 0;
int file_colours_given = 0;
CatalogueLabel catalogue_label;

int (*recall_knot_hook)(const std::string& name, int combine) = nullptr;
int (*store_knot_hook)(const std::string& name) = nullptr;
bool (*read_text_knot_hook)(std::FILE* f, const std::string& name, LoadedKnot& knot) = nullptr;
int (*read_afm_file_hook)(const std::string& name) = nullptr;
int (*read_chromosome_walk_hook)(const std::string& name, const int* ints, int argc) = nullptr;
int (*direct_sum_hook)(const std::string& file, int a, int b, int argc) = nullptr;

const char* link_word(int components) { return components == 1 ? "knot" : components > 1 ? "link" : "file"; }

namespace {
// A file's COMM line may load another file: a file that loads itself must end somewhere.
constexpr int kMaxNestedFileCommands = 8;

bool is_memory_name(const std::string& name) {
  if (name.empty()) return false;
  const char c = name[0];
  // ".tmp" names a knot in memory; "./f.k" and "../f.k" are files.
  if (c == '.') return name.compare(0, 2, "..") != 0 && name.find('/') == std::string::npos;
  return c == '|' || c == '\\' || c == '-';
}

// The largest knot file read: the reader's offsets and section lengths are 32-bit.
constexpr long long kMaxKnotFileBytes = 0x7FFFFFFFLL;
// What a knot file needs at most, in the format that needs the most: for a bead a text line of
// three numbers at full precision (some 80 characters), or in a native file its coordinates in
// double precision, its base-pair frame, base letter and cluster entry (52 bytes); for a
// component its header lines or sections (name, colour, radius, twist); and once the name,
// metadata, view, command lines and the sections of other features (a Celtic design of the
// most cells, 69 MB, among them).
constexpr long long kKnotFileBytesPerBead = 128;
constexpr long long kKnotFileBytesPerComponent = 1024;
constexpr long long kKnotFileBytesBesides = 128LL << 20;

// The first bytes of the stream, which is left at its start again.
std::size_t peek_head(std::FILE* f, std::uint8_t (&head)[12]) {
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fseek(f, 0, SEEK_SET);
  return got;
}

void reflect_link_in_z() {
  for (int i = 0; i < bead_count; ++i) bead_positions[i].z = -bead_positions[i].z;
}

// The largest extent of the link becomes size, about the centre of its box.
void fit_link_to_size(double size) {
  Vec3 lo, hi;
  knot_bounding_box(hi, lo);
  const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  if (extent <= 0.0) return;
  const double s = size / extent;
  const Vec3 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  for (int i = 0; i < bead_count; ++i) {
    Vec3& p = bead_positions[i];
    p = Vec3{c.x + s * (p.x - c.x), c.y + s * (p.y - c.y), c.z + s * (p.z - c.z)};
  }
}

// Component c starts at its bead `start` (the ring's order kept).
void rotate_component_start(int c, int start) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  std::rotate(bead_positions.data() + r.first, bead_positions.data() + start, bead_positions.data() + r.last + 1);
}

// The two components of a loaded link become one: the first runs from its bead of greatest x,
// the second from its bead of least x; they are placed one unit either side of the origin and
// joined so that their first edges run opposite ways.
void join_two_components() {
  const ComponentRecord a = component_table[0], b = component_table[1];
  int ia = a.first, ib = b.first;
  for (int i = a.first; i <= a.last; ++i)
    if (bead_positions[i].x > bead_positions[ia].x) ia = i;
  for (int i = b.first; i <= b.last; ++i)
    if (bead_positions[i].x < bead_positions[ib].x) ib = i;
  rotate_component_start(0, ia);
  rotate_component_start(1, ib);
  const Vec3 pa = bead_positions[a.first], pb = bead_positions[b.first];
  for (int i = a.first; i <= a.last; ++i) add_vector(bead_positions[i], bead_positions[i], Vec3{-pa.x, -1 - pa.y, -pa.z});
  for (int i = b.first; i <= b.last; ++i) add_vector(bead_positions[i], bead_positions[i], Vec3{-pb.x, 1 - pb.y, -pb.z});
  if (a.last > a.first && b.last > b.first) {
    const double dya = bead_positions[a.first].y - bead_positions[a.first + 1].y;
    const double dyb = bead_positions[b.first].y - bead_positions[b.first + 1].y;
    // Reversed about its first bead, which stays where it was put.
    if (dya * dyb > 0) std::reverse(bead_positions.data() + b.first + 1, bead_positions.data() + b.last + 1);
  }
  component_count = 1;
  component_table[0].last = bead_count - 1;
  link_all_components();
  centre_knot_by("");
}

// Resolves the special names; false after a complaint.
bool resolve_special_name(std::string& name) {
  if (name == "*" || name == "*l") {
    if (last_loaded_file.empty()) {
      complain("!no last file loaded");
      return false;
    }
    name = last_loaded_file;
  } else if (name.compare(0, 2, "*s") == 0) {
    if (name.size() == 2) {
      if (last_saved_file.empty()) {
        complain("!no last file saved");
        return false;
      }
      name = last_saved_file;
    } else if (name.size() == 3 && std::isdigit(static_cast<unsigned char>(name[2]))) {
      const int k = name[2] - '0';
      name = recent_saved_file(k);
      if (name.empty()) {
        complain_with_int("!nothing found looking back %d saves", k);
        return false;
      }
    } else {
      complain("!bad usage");
      return false;
    }
  } else if (!name.empty() && name[0] == '/' && name.size() <= 4) {
    name = name.size() == 1 ? last_quick_save_name + ".k" : last_quick_save_prefix + name.substr(1) + ".k";
  }
  return true;
}

bool is_walk_file(const std::uint8_t* head, std::size_t size) {
  if (size < 4) return false;
  for (std::size_t k = 0; k < 4; ++k)
    if (head[k] == 0 || !std::strchr("newsudNEWSUD", head[k])) return false;
  return true;
}

void after_load(const std::string& shown_name, const std::string& opened_name, bool reflect, const LoadedKnot& knot,
                bool osum) {
  if (osum && component_count >= 2) {
    if (component_count == 2)
      join_two_components();
    else
      complain("!direct sum not implemented for links yet!");
  }
  last_load_time = seconds_since_start();
  if (par::verbose && par::memolast) {
    std::string line = format_text("%s loaded from `%s'", link_word(component_count), shown_name.c_str());
    if (reflect) line += format_text(" (actually, `%s' reflected in z-direction)", opened_name.c_str());
    print_message_string(line + "\n");
  }
  catalogue_label.on = false;
  if (reflect) reflect_link_in_z();
  if (par::afflag) fit_link_to_size(par::afsize);
  if (par::afcentre) centre_knot_by("");
  recolour_after_load();
  if (!par::aftwist) {
    if (!knot.twist_seen) {
      par::twist = 0.0;
      par::itw = 0;
    } else {
      par::itw = 1;
    }
  }
  knot_changed();
  if (!knot_name.empty() && par::verbose) print_message_string(knot_name + "\n");
  if (knot.fraction_q != 0) {
    knot_fraction = KnotFraction{knot.fraction_p, knot.fraction_q};
    print_message(format_text("Rational knot with fraction %d/%d.\n", knot.fraction_p, knot.fraction_q));
  }
}

// Reads the stream (from its start; size bytes long) into a knot apart from the store, for a
// load that combines after the link or replaces it; false after a complaint.
bool read_knot_stream(std::FILE* f, long long size, const std::string& name, bool combine, LoadedKnot& knot) {
  load_bead_offset = combine ? bead_count : 0;
  std::uint8_t head[12];
  const std::size_t got = peek_head(f, head);
  bool ok = false;
  if (has_native_knot_magic(head, got)) {
    ok = read_native_knot_stream(f, size, load_bead_offset, knot);
  } else {
    if (par::verbose >= 2) print_message("Loading ascii coord data.\n");
    if (!read_text_knot_hook) {
      complain_with_string("!`%s' is not a knot file this program can read", name.c_str());
      return false;
    }
    ok = read_text_knot_hook(f, name, knot);
  }
  return ok && !find_null_component(knot);
}

// Installs a knot read whole, then runs its file's lines; 0 after a complaint.
int install_read_knot(LoadedKnot& knot, bool read_ok, const std::string& shown, const std::string& opened,
                      bool combine, bool osum, bool reflect) {
  if (!read_ok) {
    complain("!aborting load");
    if (par::memolast) last_loaded_file.clear();
    return 0;
  }
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  if (!install_loaded_knot(knot, combine)) {
    complain("!aborting load");
    if (par::memolast) last_loaded_file.clear();
    return 0;
  }
  twist_section_seen = knot.twist_seen ? 1 : 0;
  // Noted before the file's own commands run: a file that sets the view scale keeps it.
  note_new_link();
  after_load(shown, opened, reflect, knot, osum);
  // The file's own lines come last, as if typed right after the load: the load's automatic
  // colours, twist and fitting do not undo what they set.
  run_untrusted_command_lines(knot.commands);
  post_data_string('f', shown);
  return 1;
}

void load_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  const std::string& w2 = a.words[2];
  if (a.argc >= 1 && w1 == "sum") {
    if (!direct_sum_hook) {
      complain("!direct sums are not available");
      return;
    }
    direct_sum_hook(w2, a.ints[2], a.ints[3], a.argc - 1);
    return;
  }
  if (a.argc >= 2 && ends_with_ignore_case(".fa", w2) && match_option(w1, "chrom")) {
    if (!read_chromosome_walk_hook) {
      complain("!chromosome walks are not available");
      return;
    }
    read_chromosome_walk_hook(w2, a.ints.data(), a.argc);
    return;
  }
  load_knot_file(w1, w2, a.argc);
}

void nload_command(CommandArgs& a) {
  if (a.words[1] == "new") return;
  complain("!command has been removed");
  execute_command_line("twfix");
  set_catalogue_label(a.ints[0], a.ints[1], a.ints[2], a.argc);
}

void oload_command(CommandArgs&) { complain("!command has been removed"); }
}  // namespace

std::string recent_saved_file(int k) {
  const int slot = ((recent_saved_index - 1 - k) % 10 + 10) % 10;
  return recent_saved_files[static_cast<std::size_t>(slot)];
}

void remember_saved_file(const std::string& name) {
  last_save_time = seconds_since_start();
  last_saved_file = name;
  recent_saved_files[static_cast<std::size_t>(recent_saved_index)] = name;
  recent_saved_index = (recent_saved_index + 1) % 10;
}

bool preferences_file_name(std::string& name) {
  if (preferences_folder.empty()) {
    complain("!prefences folder not set");
    return false;
  }
  if (name.size() <= 1) {
    complain("!no file name given");
    return false;
  }
  name = format_text("%s/%s", preferences_folder.c_str(), name.c_str() + 1);
  return true;
}

void reset_knot_file_state() {
  twist_section_seen = 0;
  knot_name.clear();
  clear_knot_metadata();
  loaded_iteration = 0;
}

void recolour_after_load() {
  if (file_colours_given) return;
  if (par::auto_colour) {
    set_hue_increment_from_components();
  } else if (recolour_components_hook) {
    recolour_components_hook();
  }
}

void set_catalogue_label(int a, int b, int c, int count) {
  if (count == 2) {
    catalogue_label = CatalogueLabel{true, a, b, 0};
  } else if (count == 3) {
    catalogue_label = CatalogueLabel{true, a, c, b};
  } else {
    catalogue_label.on = false;
    if (count != 0) print_message(format_text("illegal number (%d) of parameters\n", count));
  }
}

void run_untrusted_command_lines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  if (untrusted_command_depth >= kMaxNestedFileCommands) {
    complain("!knot files load one another too deeply, commands ignored");
    return;
  }
  // One source: the file's lines, and those of the files they load, share one budget.
  UntrustedOrigin origin(UntrustedOrigin::kFileData);
  for (const std::string& line : lines) execute_command_line(line);
}

int load_knot_bytes(const std::string& bytes, const std::string& name, bool combine, bool reflect) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
      bytes.empty() ? nullptr : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"), std::fclose);
  LoadedKnot knot;
  const bool read = f && read_knot_stream(f.get(), static_cast<long long>(bytes.size()), name, combine, knot);
  f.reset();
  return install_read_knot(knot, read, name, name, combine, false, reflect);
}

long long knot_file_bytes_needed(long long beads, long long components) {
  return beads * kKnotFileBytesPerBead + components * kKnotFileBytesPerComponent + kKnotFileBytesBesides;
}

bool knot_file_too_large(const std::string& name, long long size) {
  if (running_untrusted()) {
    const long long limit = knot_file_bytes_needed(kMaxUntrustedBeads, kMaxUntrustedComponents);
    if (size <= limit) return false;
    complain_once_in_source(format_text("!secure mode: `%s' refused unread, its %lld bytes are more than the %lld a knot "
                                        "file of the largest link from a file's data or in secure mode (%lld beads, %lld "
                                        "components) can need",
                                        name.c_str(), size, limit, kMaxUntrustedBeads, kMaxUntrustedComponents));
    return true;
  }
  const long long limit = std::min(kMaxKnotFileBytes, knot_file_bytes_needed(kMaxLoadedBeads, kMaxLoadedComponents));
  if (size <= limit) return false;
  complain(format_text("!`%s' refused unread, its %lld bytes are more than the %lld a knot file can hold", name.c_str(),
                       size, limit));
  return true;
}

int load_knot_file(const std::string& word1, const std::string& word2, int argc) {
  if (argc == 0) {
    print_usage(
        "\nUsage:\n  load KNOT_FILE\n  load combine KNOT_FILE\n  load sum KNOT_FILE\n  where KNOT_FILE is one of "
        "several formats (binary, text, NEWSUD)\n");
    return 0;
  }
  if (par::sformat == 11) {
    complain("sformat 11 is obsolete, use something like `load |tmp'");
    return 1;
  }
  bool combine = false, osum = false;
  std::string name;
  if (argc == 1) {
    name = word1;
  } else if (argc == 2) {
    if (match_option(word1, "combine")) {
      combine = true;
    } else if (match_option(word1, "osum")) {
      combine = osum = true;
    } else {
      complain_with_string("!unknown option `%s'", word1.c_str());
      return 0;
    }
    name = word2;
  } else {
    complain_with_int("!bad number (%d) of arguments", argc);
    return 0;
  }
  if (is_memory_name(name)) {
    if (!recall_knot_hook) {
      complain("!knot memory is not available");
      return 0;
    }
    return recall_knot_hook(name.substr(1), combine ? 1 : 0);
  }
  if (!name.empty() && name[0] == '&' && !preferences_file_name(name)) return 0;
  if (!resolve_special_name(name)) return 0;
  // Untrusted, only files along the read path: no absolute name and no way up a folder.
  if (read_off_path_refused(name, "load " + name)) return 0;
  if (par::memolast) last_loaded_file = name;
  // One of our own files ("@NAME") is shown by its name, as complaints name it.
  const std::string shown = name.substr(std::min(name.find_first_not_of('@'), name.size()));
  bool reflect = false;
  if (name.size() > 1 && name.back() == '*') {
    name.pop_back();
    reflect = true;
  }
  std::FILE* opened = nullptr;
  if (!open_on_path(name, "rb", &opened)) return 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(opened, std::fclose);
  // A file larger than any link it may bring is refused before a byte of it is read: a sparse
  // file of gigabytes takes no time and no memory.
  struct stat st{};
  if (::fstat(::fileno(f.get()), &st) != 0) {
    complain_with_string("!error reading file header from `%s'", name.c_str());
    return 0;
  }
  if (knot_file_too_large(name, static_cast<long long>(st.st_size))) return 0;
  std::uint8_t head[12];
  const std::size_t got = peek_head(f.get(), head);
  // The name goes to the reader as a value: whatever it holds, it never becomes a command line.
  if (got >= 4 && std::memcmp(head, "Tyrn", 4) == 0) {
    f.reset();
    run_lua_file_with_arguments(own_file("load-tyrn"), {name});
    return 1;
  }
  if (is_walk_file(head, got)) {
    f.reset();
    run_command_with_words("newsud", {name});
    return 1;
  }
  // AFM height data are plain numbers, however few: they come before the header test.
  if (!has_native_knot_magic(head, got) && ends_with_ignore_case(".afm", name)) {
    f.reset();
    if (!read_afm_file_hook) {
      complain("!AFM height files are not available");
      return 0;
    }
    if (!read_afm_file_hook(name)) return 0;
    execute_command_line("mode p");
    return 1;
  }
  if (got < 12) {
    complain_with_string("!error reading file header from `%s'", name.c_str());
    return 0;
  }
  LoadedKnot knot;
  const bool read = read_knot_stream(f.get(), static_cast<long long>(st.st_size), name, combine, knot);
  // The file is closed before its lines run: they may load others.
  f.reset();
  return install_read_knot(knot, read, shown, name, combine, osum, reflect);
}

void register_io_commands() {
  last_loaded_file_name = &last_loaded_file;
  // `clk load NAME` and `clk combine FILE` read their knot like the load command does.
  bfacf_load_knot_file_hook = [](const std::string& path) { return load_knot_file(path, std::string(), 1) == 1; };
  add_reset_step(ResetPlace::kShapes, [] { knot_fraction = KnotFraction{}; });
  register_command("load,laod", load_command);
  register_command("nload", nload_command);
  register_command("oload", oload_command);
}
