/*
 * Collects numbers, texts and a matrix posted under one-letter codes and prints them as records
 * laid out by a format, on the console and in a data file. The post functions store into one
 * shared state while recording is on; write_data_record then walks the format and puts a stored or
 * computed value in place of each slash code. A file has to be opened before posting, since posts
 * made earlier are dropped. For averages the order is post, `data +`, repeated for each sample,
 * then the record, which divides the sums and starts a new set. The same walk with its output off
 * checks a new format.
 */
#include "core/data_recording.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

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
#include "core/utility_helpers.h"

// Nonzero from a successful open until the close; at 0 the post functions return without storing.
int data_recording = 0;
// Also the output switch: write_data_record prints nothing while this is 0, and the format command
// relies on that to test a text silently.
int data_format_valid = 0;
int data_trial = 1;
int data_record_count = 0;
int data_averaging = 0;
// Samples finished in the present average. `data +` raises it; opening a file and each printed
// line, header or record, set it back to 0.
int data_sample_count = 0;
int data_no_newline = 0;
std::string (*data_knot_name_hook)() = nullptr;

namespace {
// The texts d and h are held to 1007 characters: what no longer fits is dropped.
constexpr std::size_t kTextLimit = 1007;

// Slots keep their values after a record and across files: a field that is not posted again prints
// its old value. No clearing is needed for averages either, because the first post after the
// sample count returns to 0 overwrites the slot.
struct DataState {
  // Filled record by record while the run goes on, so in place from the start.
  AtomicOutput output;
  std::string file_name;
  // Unset until a format passes its check; callers then hand on an empty text, which
  // write_data_record refuses.
  std::optional<std::string> format;
  // Number slots: ints and doubles, summed while averaging.
  std::array<double, 3> bfacf{};  // move kinds -2, 0, +2
  double alex_d = 0, piercings = 0, entropy = 0, linking = 0, unsigned_linking = 0, writhe = 0;
  std::array<double, 2> alex_e{};
  // Index in alex_e that the next E post fills; it flips between 0 and 1 with each post.
  int e_toggle = 0;
  double ted = 0, mean_length = 0, r = 0, v = 0, space_writhe = 0, acn = 0, abn = 0, energy = 0, rog = 0,
         length = 0, eq = 0, thickness = 0;
  // Row by row, matrix_n x matrix_n entries. Each post replaces it whole, so averaging does not
  // apply to it.
  std::vector<int> matrix;
  int matrix_n = 0;
  std::optional<std::string> dt_code, homfly;
  // Lengths of everything offered since the last "!", dropped pieces included, so they can exceed
  // the size of the stored text.
  std::size_t dt_length = 0, homfly_length = 0;
  std::optional<std::string> file_slot, id_slot, user0_slot;
};
DataState data;

// False during the first sample, so that its posts replace what the previous set left behind.
bool adding() { return data_averaging && data_sample_count != 0; }

// While averaging, posting 4, `data +`, posting 6, `data +` leaves 10 in the slot with a count of
// 2, which prints as 5.000000.
void post_number(double& slot, double value) { slot = adding() ? slot + value : value; }

// Null means the code has no integer slot: post_data_int_at then ignores the post, and field_value
// goes on to the double slots.
double* int_slot(char code) {
  switch (code) {
    case 'D': return &data.alex_d;
    case 'L': return &data.linking;
    case 'P': return &data.piercings;
    case 'T': return &data.entropy;
    case 'U': return &data.unsigned_linking;
    case 'w': return &data.writhe;
    default: return nullptr;
  }
}

// There is no failure result: a code without a case, 'M' among them, gets mean_length. field_value
// gets here only with codes that is_field has accepted.
double& double_slot(char code) {
  switch (code) {
    case '=': return data.ted;
    case 'R': return data.r;
    case 'V': return data.v;
    case 'W': return data.space_writhe;
    case 'a': return data.acn;
    case 'b': return data.abn;
    case 'e': return data.energy;
    case 'g': return data.rog;
    case 'l': return data.length;
    case 'q': return data.eq;
    case 't': return data.thickness;
    default: return data.mean_length;
  }
}

// Creates the text on first use, for reading as well as for posting, so field d or h prints as
// empty rather than "?" when nothing was posted.
std::string& text_buffer(std::optional<std::string>& text, const char* what) {
  if (!text) {
    print_message(format_text("Allocating space for %s\n", what));
    text.emplace();
  }
  return *text;
}

// Appends to a text held to its limit: "!" empties it, and once a text no longer fits the
// buffer takes nothing more until it is emptied.
std::string& append_limited(std::optional<std::string>& text, std::size_t& length, const char* what,
                            const char* piece) {
  std::string& s = text_buffer(text, what);
  // Whatever follows the "!" in the same piece is discarded too.
  if (piece[0] == '!') {
    s.clear();
    length = 0;
    return s;
  }
  // Counted before the test, so one overflow shuts the text: at 1000 characters a piece of 10
  // makes 1010 and is dropped, and a later piece of 2 is dropped as well although it would fit.
  length += std::strlen(piece);
  if (length <= kTextLimit) s += piece;
  return s;
}

// Titles of the fields: the slots and the computed fields; the rest print the same in both.
const char* field_title(char f) {
  switch (f) {
    case 'B': return "BFACF -2 moves, BFACF 0 moves, BFACF +2 moves";
    case 'D': return "Alex ev.";
    case 'E': return "Alex ev. A, Alex ev. B";
    case 'F': return "Linking Numbers";
    case 'L': return "Linking Number";
    case 'P': return "Piercings";
    case 'T': return "BFACF entropy";
    case 'U': return "Unsigned Linking Number";
    case 'w': return "Writhe";
    case '=': return "TED";
    case 'M': return "Mean length";
    case 'R': return "R";
    case 'V': return "V";
    case 'W': return "Space Writhe";
    case 'a': return "ACN";
    case 'b': return "ABN";
    case 'e': return "Energy";
    case 'g': return "RoG";
    case 'l': return "Length";
    case 'q': return "EQ Measure";
    case 't': return "Thickness";
    case 'd': return "DT code";
    case 'h': return "HOMFLY";
    case 'f': return "File";
    case 'i': return "ID";
    case '0': return "User 0";
    case '#': return "Trial";
    case '$': return "Time";
    case 'C': return "Coords";
    case 'I': return "iteration";
    case 'N': return "Nbeads";
    case 'n': return "name";
    // Null covers both the codes that have no title and the unknown ones; is_field tells them
    // apart.
    default: return nullptr;
  }
}

// Where a record goes while it is written: the console and the open file, or nowhere while
// a format is being checked.
struct RecordOutput {
  bool on = true;
  // With no file open, ordinary text still reaches the console, while file_only text goes nowhere.
  void put(const std::string& text, bool file_only = false) const {
    if (!on) return;
    if (!file_only) print_message_string(text);
    if (data.output.is_open()) std::fputs(text.c_str(), data.output.file());
  }
};

std::string current_directory_text() {
  std::array<char, 4096> buffer{};
  // A path that cannot be read or does not fit the buffer gives "?"; a longer one than 221
  // characters is cut at its end.
  if (!getcwd(buffer.data(), buffer.size())) return "?";
  std::string dir = buffer.data();
  if (dir.size() > 221) dir.resize(221);
  return dir;
}

// A number slot's value: as posted, or its mean over the samples (false when there are none).
bool number_text(double slot, bool integer, std::string& out) {
  // Means print with six decimals even for integer slots. Without averaging, an integer slot
  // prints as a whole number and a double with up to 15 significant digits.
  if (data_averaging) {
    if (data_sample_count == 0) {
      complain("!no data values recorded");
      return false;
    }
    out = format_text("%f", slot / data_sample_count);
  } else {
    out = integer ? format_text("%d", static_cast<int>(slot)) : format_text("%.15g", slot);
  }
  return true;
}

// Only the diagonal and the entries right of it are read. Off-diagonal entries are halved in
// integer arithmetic, diagonal ones are not: the rows (3, 4) and (4, -1) give the numbers 3, 2 and
// -1.
std::string linking_matrix_text() {
  std::string out;
  const int n = data.matrix_n;
  for (int r = 0; r < n; ++r) {
    if (r > 0) out += " ";
    out += format_text(" %d", data.matrix[r * n + r]);
    for (int c = r + 1; c < n; ++c) out += " " + format_text(" %d", data.matrix[r * n + c] / 2);
  }
  return out;
}

// The value of field f; false (after a complaint) when it is left out of the record.
bool field_value(char f, std::string& out, const RecordOutput& output) {
  const auto text_or_unknown = [](const std::optional<std::string>& s) { return s ? *s : std::string("?"); };
  std::string a, b, c;
  switch (f) {
    case '#': out = format_text("%d", data_trial); return true;
    case '$': out = format_text("%f", seconds_since_start()); return true;
    case 'I': out = format_text("%d", par::iteration); return true;
    case 'N': out = format_text("%d", bead_count); return true;
    case 'n': {
      const std::string name = data_knot_name_hook ? data_knot_name_hook() : std::string();
      out = name.empty() ? "?" : name;
      return true;
    }
    case '*': out = host_name; return true;
    case '?': out = user_name.empty() ? "?" : user_name; return true;
    case ':': out = current_directory_text(); return true;
    case '@': out = format_date(false); return true;
    case '/': out = "/"; return true;
    // Written here directly because the caller would send the value to the console as well; the
    // emptied result leaves it nothing to add.
    case 'C':
      // The coordinates go to the file only: a record of thousands of beads would swamp the console.
      for (int k = 0; k < bead_count; ++k) {
        const Vec3& p = bead_positions[k];
        output.put(format_text("%.12f %.12f %.12f ", p.x, p.y, p.z), true);
      }
      out.clear();
      return true;
    case 'B':
      // Stops at the first number that fails, so an average without samples brings one complaint
      // for the field, not three.
      if (!number_text(data.bfacf[0], true, a) || !number_text(data.bfacf[1], true, b) ||
          !number_text(data.bfacf[2], true, c))
        return false;
      out = a + ", " + b + ", " + c;
      return true;
    case 'E':
      if (!number_text(data.alex_e[0], true, a) || !number_text(data.alex_e[1], true, b)) return false;
      out = a + ", " + b;
      return true;
    case 'F':
      if (data.matrix_n < 1) {
        complain("!no linking numbers available");
        return false;
      }
      out = linking_matrix_text();
      return true;
    case 'd': out = text_buffer(data.dt_code, "dowker code"); return true;
    case 'h': out = text_buffer(data.homfly, "HOMFLY poly"); return true;
    case 'f': out = text_or_unknown(data.file_slot); return true;
    case 'i': out = text_or_unknown(data.id_slot); return true;
    case '0': out = text_or_unknown(data.user0_slot); return true;
    default: break;
  }
  // Integer slots have to be tried first, since double_slot accepts whatever code it is given.
  if (double* slot = int_slot(f)) return number_text(*slot, true, out);
  return number_text(double_slot(f), false, out);
}

void close_data_file() {
  if (!data.output.is_open()) {
    print_message("no data file currently opened\n");
    return;
  }
  data.output.commit();
  // Headers are not in this count, and opening the file started it from 0.
  print_message_string(format_text("%d data records written to file `%s'%s\n", data_record_count,
                                   data.file_name.c_str(), data_averaging ? " (averages)" : ""));
  data.file_name.clear();
  data_recording = 0;
}

void open_data_file(const std::string& name) {
  // The earlier file is finished before the new name is tried, so when the new one cannot be
  // opened, recording stays off.
  if (data.output.is_open()) close_data_file();
  if (!data.output.open(name, AtomicOutput::Mode::kPublish)) return;
  data.file_name = name;
  print_message_string(format_text("data will be written to file `%s'\n", name.c_str()));
  data_recording = 1;
  data_trial = 1;
  data_record_count = 0;
  data_sample_count = 0;
}

bool is_field(char f) {
  // The test for '\0' is needed because strchr finds the terminator of its list, which would make
  // a format ending in a slash pass.
  return field_title(f) || (f != '\0' && std::strchr("*?:@/", f) != nullptr);
}

// The walk over the format; checking (no output, no counting) when output is off.
bool walk_format(int header, const std::string& format, const RecordOutput& output) {
  // Characters other than a backslash or slash are copied as they stand. With trial 3 and a
  // linking number of 2, "/# L=/L" prints "3 L=2" as a record and "Trial L=Linking Number" as a
  // header.
  for (std::size_t k = 0; k < format.size(); ++k) {
    const char ch = format[k];
    if (ch == '\\') {
      const char next = k + 1 < format.size() ? format[k + 1] : '\0';
      ++k;
      if (next == '\\') output.put("\\");
      else if (next == 'n') output.put("\n");
      else if (next == 't') output.put("\t");
      else {
        complain(format_text("!unknown escaped character `%s'", std::string(next ? 1 : 0, next).c_str()));
        return false;
      }
    } else if (ch == '/') {
      const char f = k + 1 < format.size() ? format[k + 1] : '\0';
      ++k;
      if (!is_field(f)) {
        // A format that ends in the slash names the end of the text: shown as nothing.
        complain(format_text("!unknown data field `%s'", std::string(f ? 1 : 0, f).c_str()));
        return false;
      }
      // A check stops at the code itself: fetching the value could complain about absent samples
      // or create a text buffer.
      if (!output.on) continue;
      if (header) {
        const char* title = field_title(f);
        if (title) {
          output.put(title);
          continue;
        }
      }
      std::string value;
      // A field without a value is left out and the walk goes on; only a bad escape or an unknown
      // code ends it.
      if (field_value(f, value, output)) output.put(value);
    } else {
      output.put(std::string(1, ch));
    }
  }
  return true;
}
}  // namespace

void post_data_string(char code, const char* text) {
  if (!data_recording || !text) return;
  switch (code) {
    // Codes d and h build their text from successive pieces and need a "!" to start afresh; the
    // other codes replace their text at each post.
    case 'd': append_limited(data.dt_code, data.dt_length, "dowker code", text); return;
    case 'h': {
      std::string& s = append_limited(data.homfly, data.homfly_length, "HOMFLY poly", text);
      // The polynomial stays on one line of the record.
      if (!s.empty() && s.back() == '\n') s.back() = ' ';
      return;
    }
    case 'f': data.file_slot = text; return;
    case 'i': data.id_slot = text; return;
    case '0': data.user0_slot = text; return;
    default: return;
  }
}

void post_data_int(char code, int value) { post_data_int_at(code, value, 0); }

void post_data_int_at(char code, int value, int index) {
  if (!data_recording) return;
  if (code == 'B') {
    // Move kinds -2, 0 and 2 map to slots 0, 1 and 2; other indices are ignored.
    if (index == -2 || index == 0 || index == 2) post_number(data.bfacf[static_cast<std::size_t>(index / 2 + 1)], value);
    return;
  }
  if (code == 'E') {
    // The two values share one code, so their order decides: the first post after a record is A,
    // the second B, a third goes to A again.
    post_number(data.alex_e[static_cast<std::size_t>(data.e_toggle)], value);
    data.e_toggle = 1 - data.e_toggle;
    return;
  }
  if (double* slot = int_slot(code)) post_number(*slot, value);
}

void post_data_double(char code, double value) {
  if (!data_recording) return;
  post_number(double_slot(code), value);
}

void post_data_matrix(char code, const int* matrix, int n) {
  if (!data_recording || code != 'F' || !matrix || n < 0) return;
  // Copied, so the caller's array need not outlive the call. The cast comes before the product,
  // which keeps n * n out of int arithmetic.
  data.matrix.assign(matrix, matrix + static_cast<std::size_t>(n) * n);
  data.matrix_n = n;
}

bool write_data_record(int header, const std::string& format) {
  // Only a complaint: the record still goes to the console and is counted. A format check stays
  // quiet because the flag is 0 then.
  if (!data.output.is_open() && data_format_valid) complain("!no file open for recording!");
  if (format.empty()) {
    complain("!no data format set!");
    return false;
  }
  const RecordOutput output{data_format_valid != 0};
  if (!walk_format(header, format, output)) {
    // What was printed before the bad code stays in the file; the trial number and the counts are
    // left alone.
    if (data.output.is_open()) std::fflush(data.output.file());
    return false;
  }
  if (!output.on) return true;  // a check of the format only
  if (!data_no_newline) output.put("\n");
  // Flushed record by record, so that an experiment stopped midway keeps what it wrote.
  if (data.output.is_open()) std::fflush(data.output.file());
  // Makes the next E post count as A, even if an odd number of them came before this line.
  data.e_toggle = 0;
  if (!header) {
    ++data_trial;
    ++data_record_count;
  }
  data_sample_count = 0;
  return true;
}

void run_data_command(const std::string& word1, const std::string& word2, int int2, int argc) {
  if (argc >= 1 && match_option(word1, "open")) {
    if (argc < 2) {
      if (data.output.is_open())
        print_message_string(format_text("data currently being written to file `%s'\n", data.file_name.c_str()));
      else
        print_message("no data file currently opened\n");
      return;
    }
    open_data_file(word2);
  } else if (argc >= 1 && match_option(word1, "close")) {
    close_data_file();
  } else if (argc >= 1 && match_option(word1, "format")) {
    if (argc >= 2) {
      // A format that fails its check is dropped; the one in force before it stays.
      const std::optional<std::string> before = data.format;
      const int was_valid = data_format_valid;
      // Turns the call below into a pure check, which prints no record and moves no counter. For
      // "/Q" it returns false, and the previous format and flag are put back.
      data_format_valid = 0;
      if (write_data_record(1, word2)) {
        data.format = word2;
        data_format_valid = 1;
      } else {
        data.format = before;
        data_format_valid = was_valid;
      }
    }
    if (data.format)
      print_message_string(format_text("current data format is `%s'\n", data.format->c_str()));
    else
      print_message("no data format set\n");
  } else if (argc >= 1 && match_option(word1, "header")) {
    // A text given here serves for this one line and does not become the current format.
    write_data_record(1, argc >= 2 ? word2 : data.format.value_or(""));
  } else if (argc >= 1 && match_option(word1, "trial")) {
    if (argc >= 2) data_trial = int2;
    print_message(format_text("next data trial number is %d\n", data_trial));
  } else if (argc >= 1 && word1[0] == '+') {
    // Closes a sample, so it belongs after that sample's posts; given before them, the first
    // values would be added to old slot contents.
    ++data_sample_count;
  } else if (argc >= 1 && match_option(word1, "average")) {
    if (argc >= 2) data_averaging = int2 != 0;
    print_message(std::string("recording averages: ") + (data_averaging ? "yes\n" : "no\n"));
  } else if (argc == 0) {
    write_data_record(0, data.format.value_or(""));
  } else if (argc == 1 && word1 == "-n") {
    // Set for this one record, so whatever is written next continues on the same line.
    data_no_newline = 1;
    write_data_record(0, data.format.value_or(""));
    data_no_newline = 0;
  } else if (argc == 2 && word1.size() >= 2 && word1[0] == '/' && std::isdigit(static_cast<unsigned char>(word1[1]))) {
    // The user's own text for field 0; it is kept while a file is open, like every post.
    data.user0_slot = word2;
  }
}

namespace {
constexpr const char* kDataForms =
    "data, data -n, data open [FILE], data close, data format [FORMAT], data header [FORMAT], data trial [N], "
    "data +, data average [yes|no] or data /0 TEXT";

// Every form's words are read before the form runs: an unknown word, a value that is no number
// and words past the form are refused with the forms named.
void data_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  int value = 0;
  // Number of words the form may have, its own name included; no_more_arguments is given it below.
  int takes = 1;
  if (a.argc == 0 || w == "-n" || (!w.empty() && w[0] == '+') || match_option(w, "close")) {
    takes = 1;
  } else if (match_option(w, "open") || match_option(w, "format") || match_option(w, "header")) {
    takes = 2;
  } else if (match_option(w, "trial") || match_option(w, "average")) {
    if (a.argc >= 2 &&
        !integer_argument(a, 1, INT_MIN, INT_MAX, match_option(w, "trial") ? "a trial number" : "yes, no or a number",
                          &value))
      return;
    takes = 2;
  } else if (w.size() >= 2 && w[0] == '/' && std::isdigit(static_cast<unsigned char>(w[1]))) {
    // Without its text this form would match no branch of run_data_command and pass in silence.
    if (!argument_given(a, 1, "a text for field 0")) return;
    takes = 2;
  } else {
    unknown_option(a, 0, kDataForms);
    return;
  }
  // Comes before the run, so a line with surplus words changes nothing.
  if (!no_more_arguments(a, takes, kDataForms)) return;
  run_data_command(w, a.words[2], a.ints[1], a.argc);
}
}  // namespace

void register_data_commands() { register_command("data", data_command); }
