/*
 * Computes the Alexander polynomial of the current knot, or its absolute value at an integer, by
 * running external programs over scratch files. compute_alexander handles option words first and
 * passes other requests to alexander_computation. That writes file A, has the SK-alex converter
 * turn it into file B, then either reads a number from B or feeds B to an algebra program. The
 * program locations, the choice between them and the scratch name are shared globals: option words
 * set them and later computations read them.
 */
#include "physics/alexander.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "command/if_until.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/utility_helpers.h"
#include "physics/polynomial_invariants.h"

std::optional<std::string> maple_location;
std::optional<std::string> mathematica_location;
bool use_mathematica = false;
// Without a name, temporary files are used and removed after success. A name keeps the files, and
// a leading '*' also stops the algebra program from being called.
std::optional<std::string> alexander_scratch_name;

namespace {

bool environment_read = false;

// The full path of a program along the execute list, or none (quietly).
std::optional<std::string> find_on_execute_path(const char* name) {
  std::string path = find_on_execute_list(name);
  if (path.empty()) return std::nullopt;
  return path;
}

// The location of the algebra program: the one given, or else our own sk-algebra.
std::optional<std::string> algebra_location(bool mathematica) {
  const std::optional<std::string>& given = mathematica ? mathematica_location : maple_location;
  // A given location is not checked here, so a wrong path shows only when the program is run.
  if (given) return given;
  return find_on_execute_path("sk-algebra");
}

// Empty lines are kept, but a final newline adds none: "3\n" gives the single line "3".
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = read_text_file("", path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool readable(const std::string& path) {
  FILE* f = open_regular_file(path);
  if (!f) return false;
  std::fclose(f);
  return true;
}

// With want_value the result is the value itself, otherwise 1 for success; 0 means failure in both
// cases.
int alexander_computation(long long value, bool want_value) {
  if (!is_proper_closed_knot()) return 0;
  const char* program_name = use_mathematica ? "Mathematica" : "Maple";
  std::optional<std::string> location;
  if (want_value) {
    if (par::verbose >= 2)
      print_message(format_text("computing absolute value of Alexander polynomial evaluated at %lld\n", value));
  } else {
    // Only the polynomial needs the algebra program. Looking for it before any scratch file is
    // written means a missing program leaves no files behind.
    location = algebra_location(use_mathematica);
    if (!location) {
      complain(format_text("!%s executable cannot be found.", program_name));
      complain(format_text("Use command `alex %s the-executable' or use button on `Comp' panel.",
                           use_mathematica ? "mathematica" : "maple"));
      return 0;
    }
  }
  const bool starred = alexander_scratch_name && !alexander_scratch_name->empty() && (*alexander_scratch_name)[0] == '*';
  const bool call_algebra = par::Debug <= 3 && !starred;
  std::string temporary, file_a, file_b;
  if (alexander_scratch_name) {
    // The star becomes an underscore: "*foo" gives "_foo-A.txt" and "_foo-B.txt".
    const std::string base = starred ? "_" + alexander_scratch_name->substr(1) : *alexander_scratch_name;
    file_a = base + "-A.txt";
    file_b = base + "-B.txt";
  } else {
    temporary = make_temporary_file_name();
    file_a = temporary + "A";
    file_b = temporary + "B";
  }
  auto clean_up = [&] {
    if (!alexander_scratch_name) remove_temporary_files(temporary.c_str());
    else if (par::verbose)
      print_message_string(format_text("scratch files `%s' and `%s' created\n", file_a.c_str(), file_b.c_str()));
  };
  bool trivial = false;
  if (!write_alexander_input(file_a, trivial)) return 0;
  // The polynomial is then the constant 1, whose value is 1 at every number, so no program has to
  // run.
  if (trivial) {
    if (want_value) print_message("1\n");
    else print_message(use_mathematica ? " poly is {1}\n Det = 1\n" : " poly is [1]\n Det = 1\n");
    clean_up();
    return 1;
  }
  // The file is opened only to learn its full path, which must be fetched before another search
  // along the path replaces it.
  FILE* probe = nullptr;
  if (!open_on_path("SK-alex", "x", &probe)) return 0;
  std::fclose(probe);
  const std::string converter = last_opened_absolute_path();
  const std::vector<std::string> argv =
      want_value ? std::vector<std::string>{converter, "-numeric", std::to_string(value)}
                 : std::vector<std::string>{converter, use_mathematica ? "-mathm" : "-maple"};
  const int status = run_program_with_files(argv, file_a, file_b);
  if (status != 0) {
    // File A stays for study.
    complain_with_string("!`%s' failed", converter.c_str());
    return 0;
  }
  if (want_value) {
    if (!readable(file_b)) {
      complain("!can't open temporary file!");
      return 0;
    }
    // Each line is shown, and the last one that starts with a number gives the result. strtoll
    // leaves `end` at the start of a line without a number, so such a line does not reset it to 0.
    long long result = 0;
    for (const std::string& line : file_lines(file_b)) {
      print_message_string(line + "\n");
      char* end = nullptr;
      const long long v = std::strtoll(line.c_str(), &end, 10);
      if (end != line.c_str()) result = v;
    }
    clean_up();
    // The return type is int, so 3000000000 comes back as 2147483647, while the printed line keeps
    // the full number.
    return static_cast<int>(result > 2147483647LL ? 2147483647LL : result);
  }
  // File B is already complete here, so leaving out the algebra program still counts as success.
  if (!call_algebra) {
    print_message(format_text("not calling %s\n", program_name));
    clean_up();
    return 1;
  }
  if (par::Debug) {
    const std::string note = format_text("opening pipe with >> \"%s\" < %s <<.\n", location->c_str(), file_b.c_str());
    std::fputs(note.c_str(), stdout);
    print_message_string(note);
  }
  const std::string answer = alexander_scratch_name ? file_b + ".answer" : temporary + "C";
  const int algebra_status = run_program_with_files({*location}, file_b, answer);
  // The answer has to be read into memory before its file is removed on the next line.
  const std::vector<std::string> lines = file_lines(answer);
  std::remove(answer.c_str());
  // Output decides the outcome: an exit status other than -1 is not reported by itself, and lines
  // that did arrive are still used.
  if (algebra_status == -1 && lines.empty()) {
    complain("!can't open pipe!");
    return 0;
  }
  // Only lines starting with "Skeinora" are answers; the rest of the program's output is dropped.
  // The 8 letters are cut off, so "Skeinora Det = 3" prints " Det = 3".
  int answered = 0;
  for (const std::string& line : lines)
    if (line.rfind("Skeinora", 0) == 0) {
      print_message_string(line.substr(8) + "\n");
      ++answered;
    }
  if (!answered) {
    complain(format_text("!%s gave no answer", program_name));
    return 0;
  }
  clean_up();
  return 1;
}

void alexander_command(CommandArgs& a) {
  // A word that is none of the options asks for nothing: it is refused, not taken for the
  // polynomial. Numbers keep their forms (one whole one for a value, others for the polynomial).
  const std::string& w = a.words[1];
  if (a.argc >= 1 && a.kinds[0] == kWordText) {
    bool option = false;
    for (const char* o : {"maple", "mathematica", "use", "quote", "id", "scratch"})
      option = option || match_option_nocase(w, o);
    if (!option) {
      unknown_option(a, 0,
                     "alex [N], alex maple|mathematica [LOCATION], alex use maple|mathematica, alex id FILE, "
                     "alex scratch [NAME] or alex quote");
      return;
    }
  }
  compute_alexander(w, a.words[2], a.words[3], a.ints[0], a.kinds[0], a.argc);
}
// The determinant of a knot is the absolute value of its Alexander polynomial at -1: t^2 - t + 1
// gives 1 + 1 + 1 = 3.
void determinant_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "det")) execute_command_line("alex -1");
}

}  // namespace

void set_algebra_program(const std::string& w1, const std::string& w2, const std::string& w3, int count) {
  // Both names begin with "ma", so the third letter tells them apart: 't' for mathematica, 'p' for
  // maple. A shorter word yields 0 and is refused.
  const char third = w1.size() >= 3 ? static_cast<char>(std::tolower(static_cast<unsigned char>(w1[2]))) : 0;
  if (third != 't' && third != 'p') {
    complain("!Unknown option, choose one of (maple mathematica).");
    return;
  }
  const bool mathematica = third == 't';
  const char* name = mathematica ? "Mathematica" : "Maple";
  std::optional<std::string>& slot = mathematica ? mathematica_location : maple_location;
  // With no location given this only reports, and the report includes the sk-algebra fallback.
  if (count <= 1) {
    const std::optional<std::string> shown = algebra_location(mathematica);
    if (shown) print_message_string(format_text("Current %s executable is `%s'.\n", name, shown->c_str()));
    else print_message(format_text("No %s executable location set.\n", name));
    return;
  }
  // A third word makes the setting conditional: unless it matches "macos", the command does
  // nothing and says nothing.
  if (count == 3) {
    const bool matches = mathematica ? match_option(w3, "macos") : match_option_nocase(w3, "macos");
    if (!matches) return;
  }
  set_owned_string(slot, w2.c_str());
  if (par::verbose) print_message_string(format_text("Setting %s executable to `%s'.\n", name, w2.c_str()));
}

// count is the number of words after `id`, which is why the caller passes count - 1.
void write_alexander_id_file(const std::string& name, int count) {
  if (count < 1 || name.empty()) {
    complain("!needs a filename!");
    return;
  }
  // Messages of both computations are silenced; no return lies between here and the restoring
  // line, so the saved setting comes back.
  const int saved = par::silent;
  par::silent = 1;
  // A computation that fails contributes 0. Answers of 3 and 7 give the line "3 7 0".
  const int at_minus_one = compute_alexander("-1", "", "", -1, kWordInteger, 1);
  const int at_minus_two = compute_alexander("-2", "", "", -2, kWordInteger, 1);
  // No data recording file is ever open in this build, so the third number is 0.
  write_whole_file_on_path(name, format_text("%d %d %d\n", at_minus_one, at_minus_two, 0), false);
  par::silent = saved;
}

int compute_alexander(const std::string& w1, const std::string& w2, const std::string& w3, int int1, WordKind kind1,
                      int count) {
  // The environment is read once, at the first call, and does not replace a location already set.
  // It comes before the option words, so a location given in this same call still overrides it.
  if (!environment_read) {
    environment_read = true;
    if (!maple_location)
      if (const char* e = std::getenv("SKEINORA_MAPLE_LOCATION")) set_owned_string(maple_location, e);
    if (!mathematica_location)
      if (const char* e = std::getenv("SKEINORA_MATHEMATICA_LOCATION")) set_owned_string(mathematica_location, e);
  }
  if (count >= 1) {
    if (match_option_nocase(w1, "maple") || match_option_nocase(w1, "mathematica")) {
      set_algebra_program(w1, w2, w3, count);
      return 1;
    }
    if (match_option_nocase(w1, "use")) {
      if (count >= 2 && match_option_nocase(w2, "maple")) use_mathematica = false;
      else if (count >= 2 && match_option_nocase(w2, "mathematica")) use_mathematica = true;
      else complain("!Unknown option, choose one of:  maple  mathematica ");
      return 1;
    }
    if (match_option_nocase(w1, "quote")) return 1;
    if (match_option_nocase(w1, "id")) {
      write_alexander_id_file(w2, count - 1);
      return 1;
    }
    if (match_option_nocase(w1, "scratch")) {
      // Without exactly one name the base is "_SK-alex", giving "_SK-alex-A.txt" and
      // "_SK-alex-B.txt".
      set_owned_string(alexander_scratch_name, count == 2 ? w2.c_str() : "_SK-alex");
      return 1;
    }
  }
  if (count == 1 && kind1 == kWordInteger) {
    // The polynomial is defined only up to powers of t, so a value at 0 would mean nothing.
    if (int1 == 0) {
      complain("!value should be non-zero");
      return 0;
    }
    return alexander_computation(int1, true);
  }
  return alexander_computation(0, false);
}

// A trivial knot gives 1 and so false, but some real knots have determinant 1 as well. A failed
// computation returns 0 and therefore gives true.
bool determinant_is_not_one() { return compute_alexander("-1", "", "", -1, kWordInteger, 1) != 1; }

void register_alexander_commands() {
  register_command("alexander,alex", alexander_command);
  register_command("determinant,det", determinant_command);
  provide_until_condition("knotted", [](double) { return !determinant_is_not_one(); });
}
