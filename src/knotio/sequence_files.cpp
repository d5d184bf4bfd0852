/*
 * Reads a stream of knots one at a time, the newest replacing the current link. open_sequence
 * picks a format from the first bytes, rewinds and loads the first knot; next_sequence_knot goes
 * on from wherever the stream stands, through the same dispatch. The readers fill a LoadedKnot of
 * their own and hand it to install, so a record that breaks off halfway leaves the link alone.
 * sequence_at_end is the shared stop flag: a failed read sets it, and the file stays open until it
 * is closed. The output of `sequence write` is separate state.
 */
#include "knotio/sequence_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "command/if_until.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "knotio/knot_loading.h"
#include "knotio/native_knot_file.h"
#include "lattice/bfacf_transfer.h"
#include "lattice/cube_record.h"

bool sequence_at_end = true;
int sequence_knot_number = 1;
int sequence_value_limit = 60000;
// Borrowed from write_sequence_output, which owns the stream; null while no write sequence is
// open.
std::FILE* write_sequence_file = nullptr;

namespace {
enum class SequenceFormat { kCube, kNative, kThreeD, kTyrn, kShortPath, kTextLattice };

// Owned here and null when no sequence is open. Reaching the end does not close it, so "open" and
// "has more knots" are two separate questions.
std::FILE* sequence_file = nullptr;
std::string sequence_name;
SequenceFormat sequence_format = SequenceFormat::kTextLattice;
// A native sequence is read from the file as it goes: each knot file is found after the last,
// and the file's length bounds every section.
long long native_size = 0;
// Kept between calls so that a long run of text lines reuses one allocation.
std::vector<int> sequence_values;
// pair_open is set as soon as the 2SAP option is given and silences the loading messages;
// pair_mode follows once the first pair has been joined and makes each later step fetch two knots.
bool pair_open = false, pair_mode = false;

// A short-path line places at most this many beads.
constexpr int kMaxShortPathBeads = 55;

// One ring (or, for the short paths, open strings) waiting to be installed.
LoadedComponent& add_component(LoadedKnot& knot, int closed) {
  // The reference points into the components vector, so adding another component may invalidate
  // it.
  LoadedComponent& c = knot.components.emplace_back();
  c.closed = closed;
  c.has_coordinates = true;
  return c;
}

// In the two-polygon mode the pair is announced as a whole by the code that joins it, so the
// single knots must neither print nor use up a number.
bool quiet() { return pair_mode || pair_open; }

void end_of_sequence() {
  print_message("end of sequence reached\n");
  sequence_at_end = true;
}

// A complaint ends the sequence: the stream no longer stands at the start of a knot.
bool damaged(const std::string& message) {
  complain(message);
  sequence_at_end = true;
  return false;
}

// The knot replaces the link; false (the link kept) when the store refused it.
bool install(LoadedKnot& knot, bool announce) {
  // Every component is checked before the undo snapshot is taken, so a knot with points that can't
  // be stored leaves no undo step behind.
  knot.bead_total = 0;
  for (const LoadedComponent& c : knot.components) {
    knot.bead_total += c.points.size();
    if (!check_storable_points(c.points.data(), c.points.size(), "the sequence")) return damaged("!can't find next knot");
  }
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  if (!install_loaded_knot(knot, false)) {
    sequence_at_end = true;
    return false;
  }
  // The number advances inside the message, so sequence_knot_number counts announced knots and not
  // knots read.
  if (announce)
    print_message(format_text("Knot #%d loaded with %d vertices\n", sequence_knot_number++, bead_count));
  return true;
}

// A record is the magic "CUBE", a four-byte length with the high byte first, and that many bytes
// of body. Length bytes 0, 0, 1, 2 give 258. A missing magic or a body cut short counts as the end
// of the sequence, without a complaint.
bool read_cube_knot() {
  unsigned char head[8];
  if (std::fread(head, 1, 8, sequence_file) != 8 || std::memcmp(head, "CUBE", 4) != 0) {
    end_of_sequence();
    return false;
  }
  // The length comes from the file, so it is bounded before it sizes the buffer: 16 bytes plus
  // three bits a point, rounded up to whole bytes. A limit of 100 points would allow 16 + 307 / 8
  // = 54.
  const unsigned long length = (static_cast<unsigned long>(head[4]) << 24) | (head[5] << 16) | (head[6] << 8) | head[7];
  // A record can hold no more points than a knot file may.
  if (length > 16 + (3 * static_cast<unsigned long long>(kMaxLoadedBeads) + 7) / 8)
    return damaged(format_text("!CUBE record of %lu bytes is too large", length));
  // The eight head bytes go back in front because CubeReader is given the whole record.
  std::vector<std::uint8_t> record(head, head + 8);
  record.resize(8 + length);
  if (std::fread(record.data() + 8, 1, length, sequence_file) != length) {
    end_of_sequence();
    return false;
  }
  CubeReader in(record);
  std::vector<LatticeIVec3> points;
  const CubeReadResult r = read_cube_points(in, points, static_cast<int>(kMaxLoadedBeads));
  if (r == kCubeTooManyPoints) return damaged("!too many vertices");
  if (r != kCubeReadOk) {
    end_of_sequence();
    return false;
  }
  LoadedKnot knot;
  LoadedComponent& c = add_component(knot, 1);
  for (const LatticeIVec3& p : points) c.points.push_back(Vec3{double(p.x), double(p.y), double(p.z)});
  return install(knot, !quiet());
}

// A knot is a vertex count followed by that many coordinate triples; line breaks don't matter, as
// fscanf skips white space.
bool read_three_d_knot() {
  int n = 0;
  const int got = std::fscanf(sequence_file, "%d", &n);
  // EOF means that nothing but white space was left, the regular end. A result of 0 means text
  // that is no number, which is damage.
  if (got == EOF) {
    end_of_sequence();
    return false;
  }
  if (got != 1) return damaged("!can't find next knot");
  if (n < 3 || n > kMaxLoadedBeads) return damaged(format_text("!Unacceptable value of %d for number of vertices", n));
  LoadedKnot knot;
  LoadedComponent& c = add_component(knot, 1);
  c.points.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Vec3 p;
    if (std::fscanf(sequence_file, "%lf%lf%lf", &p.x, &p.y, &p.z) != 3) return damaged("!error reading coordinates");
    c.points.push_back(p);
  }
  return install(knot, !quiet());
}

// A walk is a start point, then step codes 1 to 6 along the axes, closed by -111; -999 in place of
// a start x ends the sequence. From 0 0 0 the codes 1 3 2 4 -111 visit (1,0,0), (1,1,0), (0,1,0)
// and (0,0,0); the last is dropped, which leaves four beads.
bool read_tyrn_knot() {
  if (!sequence_file) {
    complain("!no sequence opened");
    return false;
  }
  int x = 0, y = 0, z = 0;
  if (std::fscanf(sequence_file, "%d", &x) != 1 || x == -999) {
    end_of_sequence();
    return false;
  }
  if (std::fscanf(sequence_file, "%d%d", &y, &z) != 2) return damaged("!the walk has no start point");
  LoadedKnot knot;
  LoadedComponent& c = add_component(knot, 1);
  Vec3 p{double(x), double(y), double(z)};
  c.points.push_back(p);
  static const Vec3 kSteps[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (;;) {
    int code = 0;
    if (std::fscanf(sequence_file, "%d", &code) != 1) return damaged("!the walk ends before its closing -111");
    if (code == -111) break;
    // With codes of 7 and up refused and those below 1 skipped, code - 1 stays within the six
    // entries of kSteps.
    if (code >= 7) return damaged(format_text("!absurd value of %d found for increment", code));
    if (code < 1) continue;
    if (static_cast<long long>(c.points.size()) >= kMaxLoadedBeads) return damaged("!too many vertices");
    add_vector(p, p, kSteps[code - 1]);
    c.points.push_back(p);
  }
  // The last step comes back to the start, which has its bead already.
  if (c.points.size() > 1) c.points.pop_back();
  return install(knot, !quiet());
}

// Drops the newline but keeps a carriage return. An empty line still returns true; false means
// that the file ended with nothing read, so a last line without a newline is not lost.
bool read_line(std::FILE* f, std::string& line) {
  line.clear();
  int ch;
  while ((ch = std::fgetc(f)) != EOF) {
    if (ch == '\n') return true;
    line += static_cast<char>(ch);
  }
  return !line.empty();
}

// One line holds four arms parted by ":", two to a string; the strings start at (0,0,0) and
// (1,0,0). "W:S:E:N" gives (-1,0,0), (0,0,0), (0,-1,0) and (2,0,0), (1,0,0), (1,1,0), six beads
// with the two starts counted.
bool read_short_path_knot() {
  std::string line;
  if (!read_line(sequence_file, line)) {
    end_of_sequence();
    return false;
  }
  LoadedKnot knot;
  std::size_t at = 0;
  int beads = 0;
  for (int arm = 0; arm < 4; ++arm) {
    Vec3 p = arm < 2 ? Vec3{0, 0, 0} : Vec3{1, 0, 0};
    if (arm % 2 == 0) {
      add_component(knot, 0).points.push_back(p);
      ++beads;
    }
    std::vector<Vec3>& points = knot.components.back().points;
    for (;; ++at) {
      // Past the end of the line a zero character stands in, so the loop needs no separate end
      // test.
      const char ch = at < line.size() ? line[at] : '\0';
      Vec3 step;
      switch (ch) {
        case 'E': step = Vec3{1, 0, 0}; break;
        case 'W': step = Vec3{-1, 0, 0}; break;
        case 'N': step = Vec3{0, 1, 0}; break;
        case 'S': step = Vec3{0, -1, 0}; break;
        case 'U': step = Vec3{0, 0, 1}; break;
        case 'D': step = Vec3{0, 0, -1}; break;
        default: step = Vec3{0, 0, 0}; break;
      }
      // The first three arms must end in ":"; a line that stops early meets the zero character
      // there and is refused as a bad direction. The last arm may also end at a carriage return,
      // which read_line leaves in place.
      const bool arm_ends = arm < 3 ? ch == ':' : ch == '\r' || ch == '\0';
      if (arm_ends) break;
      if (step.x == 0 && step.y == 0 && step.z == 0)
        return damaged(format_text("!impossible direction `%d' found", static_cast<unsigned char>(ch)));
      if (++beads > kMaxShortPathBeads)
        return damaged(format_text("!short path needs more than %d beads, line refused", kMaxShortPathBeads));
      add_vector(p, p, step);
      points.push_back(p);
    }
    // Steps over the ":" so that the next arm begins at its first letter.
    ++at;
    // The first arm of each string runs backward from its start, so the second continues it.
    if (arm % 2 == 0) std::reverse(points.begin(), points.end());
  }
  return install(knot, false);
}

// Leaves the stream where the next magic "Skeinora 1.0" begins, at or after its position;
// false when there is none. (The magic holds its first letter once, so a failed match can
// only start again at that letter.)
bool find_native_magic(std::FILE* f) {
  static constexpr char kMagic[] = "Skeinora 1.0";
  constexpr std::size_t kLength = sizeof kMagic - 1;
  std::size_t matched = 0;
  // getc_unlocked takes no lock on the stream, so no other thread may use this file during the
  // search.
  for (int c; (c = getc_unlocked(f)) != EOF;) {
    // matched is the number of magic letters seen in a row. In "SkSkeinora 1.0" the second S
    // breaks a match of two and sets it back to 1, not 0, so the real magic is still found.
    matched = c == kMagic[matched] ? matched + 1 : c == kMagic[0] ? 1 : 0;
    if (matched == kLength) return std::fseek(f, -static_cast<long>(kLength), SEEK_CUR) == 0;
  }
  return false;
}

// Searches for the next magic instead of expecting it at once, so bytes between two knot files are
// passed over. The search leaves the stream on the magic, where read_native_knot_stream takes
// over.
bool read_native_knot() {
  if (!find_native_magic(sequence_file)) {
    end_of_sequence();
    return false;
  }
  LoadedKnot knot;
  if (!read_native_knot_stream(sequence_file, native_size, 0, knot) || find_null_component(knot))
    return damaged("!some bad data seen!");
  // The name and metadata of the previous knot go only once this one has read whole.
  reset_knot_file_state();
  if (!install(knot, true)) return false;
  recolour_after_load();
  return true;
}

// One line is one knot. A value count divisible by three is plain coordinates; one more than that
// means that the line starts with its vertex count, which must agree. "4 0 0 0 1 0 0 1 1 0 0 1 0"
// has 13 values, and (13 - 1) / 3 = 4 matches. A remainder of two is refused, and blank lines are
// skipped.
bool read_text_lattice_knot() {
  std::vector<int>& values = sequence_values;
  for (;;) {
    values.clear();
    bool in_number = false, negative = false, seen_any = false;
    long long value = 0;
    int ch;
    // Stores the number in progress, if there is one, and clears the sign for the next. It has to
    // run at every separator and at the end of the line, or the last value would be lost.
    auto finish_number = [&]() -> bool {
      if (!in_number) return true;
      if (static_cast<long long>(values.size()) >= sequence_value_limit) return damaged("!Too many vertices on input line!");
      values.push_back(static_cast<int>(negative ? -value : value));
      in_number = negative = false;
      value = 0;
      return true;
    };
    for (;;) {
      ch = std::fgetc(sequence_file);
      if (ch != EOF) seen_any = true;
      if (ch >= '0' && ch <= '9') {
        value = value * 10 + (ch - '0');
        // Tested after each digit, so value is at most INT_MAX before the next multiplication and
        // can't overflow a long long.
        if (value > INT_MAX) return damaged("!number too large on input line!");
        in_number = true;
      } else if (ch == '-') {
        // A minus sign also ends the number before it, so "3-4" reads as 3 and -4.
        if (!finish_number()) return false;
        negative = true;
      } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == EOF) {
        if (!finish_number()) return false;
        // End of file closes a line just as a newline does, so a last line without one still
        // yields its knot; the following call then finds nothing and ends the sequence.
        if (ch == '\n' || ch == EOF) break;
      } else {
        return damaged("!bad input seen!");
      }
    }
    if (values.empty()) {
      if (ch == EOF || !seen_any) {
        end_of_sequence();
        return false;
      }
      continue;  // a line without values
    }
    const long long count = static_cast<long long>(values.size());
    long long n = 0;
    std::size_t first = 0;
    if (count % 3 == 0) {
      n = count / 3;
    } else if (count % 3 == 1) {
      n = (count - 1) / 3;
      if (values[0] != n) return damaged(format_text("!unexpected number (%d) of vertices!", values[0]));
      first = 1;
    } else {
      return damaged(format_text("!ridiculous number (%lld) of values on input line!", count));
    }
    if (n < 2) return damaged(format_text("!worrisome value (%lld) for number of vertices!", n));
    if (n > kMaxLoadedBeads) return damaged(format_text("!excessive number (%lld) of vertices!", n));
    LoadedKnot knot;
    LoadedComponent& c = add_component(knot, 1);
    for (std::size_t k = first; k + 2 < values.size(); k += 3)
      c.points.push_back(Vec3{double(values[k]), double(values[k + 1]), double(values[k + 2])});
    return install(knot, !quiet());
  }
}

// True means that a knot was installed. Callers that ignore the result can look at sequence_at_end
// instead, which the readers set when they fail.
bool read_sequence_knot() {
  switch (sequence_format) {
    case SequenceFormat::kCube: return read_cube_knot();
    case SequenceFormat::kNative: return read_native_knot();
    case SequenceFormat::kThreeD: return read_three_d_knot();
    case SequenceFormat::kTyrn: return read_tyrn_knot();
    case SequenceFormat::kShortPath: return read_short_path_knot();
    case SequenceFormat::kTextLattice: return read_text_lattice_knot();
  }
  return false;
}

void close_read_sequence() {
  sequence_at_end = true;
  if (sequence_file) std::fclose(sequence_file);
  sequence_file = nullptr;
  native_size = 0;
  print_message(format_text("closing sequence `%s'\n", sequence_name.c_str()));
  sequence_name.clear();
}

// The format from the first bytes: see the file comment of the header for the six. A short
// path is told by the ":" between the arms of its first line, wherever in that line they are
// (a short first line ends inside the first twelve bytes).
SequenceFormat detect_format(const std::string& head, const std::string& rest, const std::string& first_line) {
  // The order settles files that fit several tests. The dot is looked for in rest, the bytes after
  // the twelfth, because the native magic contains one itself. When the first line is short, rest
  // comes from a later line: for "3" followed by a line "1.000000 0.500000 0.250000" it begins at
  // ".500000".
  if (head.compare(0, 4, "CUBE") == 0) return SequenceFormat::kCube;
  if (head == "Skeinora 1.0") return SequenceFormat::kNative;
  if (rest.find('.') != std::string::npos) return SequenceFormat::kThreeD;
  if (head.compare(0, 4, "Tyrn") == 0) return SequenceFormat::kTyrn;
  if (first_line.find(':') != std::string::npos || rest.find(':') != std::string::npos) return SequenceFormat::kShortPath;
  return SequenceFormat::kTextLattice;
}

const char* format_message(SequenceFormat f) {
  switch (f) {
    case SequenceFormat::kCube: return "binary cubic lattice sequence\n";
    case SequenceFormat::kNative: return "Skeinora native file sequence\n";
    case SequenceFormat::kThreeD: return "3D sequence\n";
    case SequenceFormat::kTyrn: return "Tyrn\n";
    case SequenceFormat::kShortPath: return "short path sequence\n";
    case SequenceFormat::kTextLattice: return "text cubic lattice sequence\n";
  }
  return "\n";
}

// Makes the second half of a pair. The knot just loaded is saved under |Tyrn, the next one takes
// its place as the link, and the saved one is then combined with it; saving after the read would
// keep the wrong knot.
void run_pair_step() {
  execute_command_line("save |Tyrn");
  // Without a second knot there is no pair: combining would join the first knot to itself.
  if (!read_sequence_knot()) return;
  knot_changed();
  execute_command_line("load comb |Tyrn");
  if (par::verbose) print_message(format_text("2SAP #%d loaded with %d vertices\n", sequence_knot_number++, bead_count));
}

// Filled knot by knot while the run goes on, so in place from the start.
AtomicOutput write_sequence_output;

void open_write_sequence(const std::string& name) {
  // Cleared first, so that a failed open leaves no stream for the lattice writer instead of the
  // one just committed.
  write_sequence_file = nullptr;
  if (write_sequence_output.is_open()) write_sequence_output.commit();
  if (write_sequence_output.open(name, AtomicOutput::Mode::kPublish)) write_sequence_file = write_sequence_output.file();
}

void sequence_command(CommandArgs& a) {
  const std::string& option = a.words[1];
  const std::string& file = a.words[2];
  constexpr const char* kForms = "sequence open|2SAP [FILE], sequence next (or +), sequence close, "
                                 "sequence write FILE, sequence numv [N]";
  int whole = 0;
  // These four options accept a second word; for the others one is reported as too much.
  const bool named = match_option(option, "open") || match_option_nocase(option, "2SAP") || match_option(option, "write") ||
                     match_option(option, "numv");
  if (!no_more_arguments(a, named ? 2 : 1, kForms)) return;
  if (match_option(option, "write") && !argument_given(a, 1, "a file name")) return;
  if (match_option(option, "numv") && a.argc >= 2 &&
      !integer_argument(a, 1, INT_MIN, INT_MAX, "a number of vertices", &whole))
    return;
  // Another knot is asked for: without an open sequence there is none (past its end the
  // sequence has said so when it got there).
  if ((match_option(option, "next") || option == "+") && !sequence_file) {
    complain("!no sequence opened");
    return;
  }
  if (match_option(option, "open")) {
    pair_open = false;
    if (a.argc >= 2)
      open_sequence(file);
    else if (sequence_file)
      print_message(format_text("Sequence `%s' is open\n", sequence_name.c_str()));
  } else if (match_option_nocase(option, "2SAP")) {
    pair_open = true;
    if (a.argc < 2) {
      if (sequence_file) print_message(format_text("Sequence `%s' is open\n", sequence_name.c_str()));
      return;
    }
    if (!open_sequence(file)) return;
    // pair_mode is still false here, since open_sequence resets it, so `sequence +` loads exactly
    // one knot. Setting it earlier would make that command run a pair step of its own inside this
    // one.
    execute_command_line("save |Tyrn");
    execute_command_line("sequence +");
    execute_command_line("load comb |Tyrn");
    pair_mode = true;
    if (par::verbose) print_message(format_text("2SAP #%d loaded with %d vertices\n", sequence_knot_number++, bead_count));
  } else if (match_option(option, "next") || option == "+") {
    next_sequence_knot();
  } else if (match_option(option, "close")) {
    close_sequence();
  } else if (match_option(option, "write")) {
    open_write_sequence(file);
  } else if (match_option(option, "numv")) {
    set_sequence_vertex_limit(a.ints[1], a.argc);
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
  }
}
}  // namespace

// Any sequence already open is closed first, even if the new file then can't be opened. True says
// that the file was opened, not that its first knot was good; sequence_at_end tells that.
bool open_sequence(const std::string& name) {
  if (sequence_file) close_read_sequence();
  std::FILE* f = nullptr;
  if (!open_on_path(name, "rb", &f)) return false;
  sequence_file = f;
  sequence_name = name;
  print_message(format_text("Sequence `%s' opened as ", name.c_str()));
  sequence_knot_number = 1;
  char head_bytes[12];
  const std::size_t got = std::fread(head_bytes, 1, sizeof head_bytes, f);
  const std::string head(head_bytes, got);
  std::string rest;
  if (got < sizeof head_bytes) {
    // A file shorter than the test: its one line is all there is to look at.
    rest = head.substr(0, head.find('\n'));
  } else if (head.back() != '\n') {
    // Looks at no more than 107 further bytes and stops at a newline, so a huge one-line file
    // costs little.
    int ch;
    while (rest.size() < 107 && (ch = std::fgetc(f)) != EOF && ch != '\n') rest += static_cast<char>(ch);
  }
  const std::size_t line_end = head.find('\n');
  const std::string first_line = line_end == std::string::npos ? head + rest : head.substr(0, line_end);
  sequence_format = detect_format(head, rest, first_line);
  print_message(format_message(sequence_format));
  if (sequence_format == SequenceFormat::kCube || sequence_format == SequenceFormat::kTyrn ||
      sequence_format == SequenceFormat::kTextLattice)
    leave_smooth_drawing_mode();
  // Besides going back to the start, rewind clears the end-of-file mark that a file shorter than
  // the test has set.
  std::rewind(f);
  // The first Tyrn line is a header and must be gone before the reader asks for a start point.
  if (sequence_format == SequenceFormat::kTyrn) {
    std::string header;
    read_line(f, header);
  } else if (sequence_format == SequenceFormat::kNative) {
    struct stat st{};
    native_size = ::fstat(::fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  }
  // Must come before the read, which sets the flag again if the first knot fails.
  sequence_at_end = false;
  read_sequence_knot();
  knot_changed();
  pair_mode = false;
  return true;
}

void next_sequence_knot() {
  if (!sequence_file || sequence_at_end) return;
  read_sequence_knot();
  knot_changed();
  // A first knot that failed has set sequence_at_end, so no pair is started from the link that was
  // left in place.
  if (pair_mode && !sequence_at_end) run_pair_step();
}

// With both kinds open the write sequence goes first, and a second `sequence close` is needed for
// the one being read.
void close_sequence() {
  if (write_sequence_file) {
    // The pointer goes before the commit, so bfacf_sequence_file_hook can't hand out a stream that
    // is being closed.
    write_sequence_file = nullptr;
    write_sequence_output.commit();
    print_message("write sequence closed\n");
    return;
  }
  if (!sequence_file) {
    complain("!no sequence opened");
    return;
  }
  close_read_sequence();
}

// argc counts the option word too, so 2 means that a number was given. For n = 100 the limit
// becomes 322 values, and the message reports 322 / 3 = 107.
void set_sequence_vertex_limit(int n, int argc) {
  if (argc == 2) {
    if (n < 2) {
      complain("!number of vertices should be greater than 1");
      return;
    }
    if (n > kMaxLoadedBeads) {
      complain_with_int("!number of vertices should be at most %d", kMaxLoadedBeads);
      return;
    }
    // Assigning a new vector gives up the old buffer, which clear() would keep.
    sequence_values = std::vector<int>();
    sequence_value_limit = 3 * n + 22;
  }
  print_message(format_text("maximum number of vertices is about %d\n", sequence_value_limit / 3));
}

void leave_smooth_drawing_mode() {
  // The whole mode is replaced, so other drawing bits go as well; a mode without smooth tubes is
  // left as it is.
  if (knot_drawing_mode & drawing_bits::kSmoothTubes) knot_drawing_mode = drawing_bits::kCylinders | drawing_bits::kBeads;
}

void register_sequence_commands() {
  // The condition yields true while knots remain and false once the sequence has ended.
  provide_until_condition("seqend", [](double) { return !sequence_at_end; });
  // The hook reads the variable at each call, so it follows later opens and closes of the write
  // sequence.
  bfacf_sequence_file_hook = [] { return write_sequence_file; };
  register_command("sequence,sequ,seq", sequence_command);
}
