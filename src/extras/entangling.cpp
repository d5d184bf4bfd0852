/*
 * Splits an entangling command two ways: a first word starting with '-' changes or reports a
 * setting, anything else becomes a constructor line that is then executed. Both paths share one
 * state object, so the options set up what the dot words later expand to. The segmentation index
 * moves as a line is built: each ".step" starts from the place the last ".rand", ".first" or
 * ".step" left it. A count of segmentations has to be set before ".step" is accepted.
 */
#include "extras/entangling.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/entangling_password.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"

EntanglingState entangling;

namespace {

// Beyond this a random unknot is not worth asking `unknot' for.
constexpr long long kMaxRandomUnknotBeads = 1000000;

// The password file is private: mode 0600, and a symbolic link in its place is replaced.
void write_password_file(const std::string& name) {
  // An untrusted run leaves here silently, with nothing written.
  if (running_untrusted()) return;
  AtomicOutput out;
  if (!out.open_private(name)) return;
  const std::string text = "0 0\n" + entangling_password + "\n";
  std::fputs(text.c_str(), out.file());
  out.commit();
}

// Any prefix of it, "-" alone too, sets the password: it is tested first.
constexpr const char* kPasswordOption = "-password";

// An empty word also passes as masked, since the search finds no character other than a star in
// it; setting an empty password is therefore refused too.
bool is_masked_word(const std::string& word) { return word.find_first_not_of('*') == std::string::npos; }

void print_strength() {
  print_message(format_text("Default entangling strength set to `%s'.\n", entangling.strength.c_str()));
}

void run_random(double x) {
  // The size grows by 23% per unit of x: 45 still fits under the limit, 46 gives over a million
  // beads and is refused, and -17 gives 2, too few for a knot.
  const long long n = entangling_random_size(x);
  if (n < 3 || n > kMaxRandomUnknotBeads) {
    complain(format_text("!absurd size %lld for a random unknot", n));
    return;
  }
  // The unknot is made first because the script that follows works on the current knot.
  execute_command_line(format_text("unknot %lld", n));
  run_own_script("ent-randomize.sks");
  print_message(format_text(
      "\n\n\nEquivalent to entering the command: entang -random %f\nchange %f to some other value for different "
      "size knots.\n",
      x, x));
  print_message("Values from -3 to about 9 are reasonable, doesn't have to be an integer.\n");
}

// Words count from the option itself, but the number arrays lag by one: the value in words[2] has
// its number in doubles[1] or ints[1].
void entangling_option(CommandArgs& a) {
  const std::string& w = a.words[1];
  const bool one = a.argc == 2;  // an option takes its value only with exactly one word after it
  EntanglingState& e = entangling;
  // The option is the first of the chain below that the word begins; its one value, when it
  // takes a number, must be one before anything changes.
  const char* const chain[] = {kPasswordOption, "-tmax", "-nvalid", "-pinfo", "-average", "-init",
                               "-thin", "-setthin", "-entstrength", "-random"};
  std::string option;
  // The first match wins, so "-t" means "-tmax" and "-thin" needs at least "-th". The if chain
  // below must keep this same order, or the number check would be made for one option and another
  // carried out.
  for (const char* o : chain)
    if (option.empty() && !w.empty() && match_option(w, o)) option = o;
  double v = 0;
  int n = 0;
  if ((option == "-tmax" || option == "-thin" || (option == "-random" && a.argc >= 2)) &&
      (one || option == "-random") && !real_argument(a, 1, "a number", &v))
    return;
  // A word already recognised as a number skips this test; its range is checked in the branch
  // below, before the count is stored.
  if (option == "-nvalid" && one && !is_number_kind(a.kinds[1]) &&
      !integer_argument(a, 1, INT_MIN, INT_MAX, "a number of segmentations", &n))
    return;
  if (match_option(w, kPasswordOption)) {
    // A recalled line shows the password as stars: running it again must not make the stars
    // the password.
    if (one && is_masked_word(a.words[2]))
      complain("!a password of stars alone is a masked one: type the password itself");
    else if (one)
      entangling_password = a.words[2];
    // Reached after a refused masked word as well, where it shows that the old password still
    // stands.
    print_message(format_text("Password is `%s'\n", masked_password(entangling_password).c_str()));
  } else if (match_option(w, "-tmax")) {
    if (one) e.tmax = a.doubles[1];
    print_message(format_text("tmax is %f\n", e.tmax));
  } else if (match_option(w, "-nvalid")) {
    if (one && !count_within_int(a, 1, "segmentations")) return;
    if (one) e.nvalid = a.ints[1];
    print_message(format_text("Number of valid segmentations is %d\n", e.nvalid));
    // Each accepted use is one trial: counts 3 and 5 leave trials at 2 and total at 8, which
    // "-average" reports as 4.
    ++e.trials;
    e.total += e.nvalid;
  } else if (match_option(w, "-pinfo")) {
    if (one) write_password_file(a.words[2]);
  } else if (match_option(w, "-average")) {
    if (e.trials == 0) {
      complain("!No trials have been run.");
      return;
    }
    // The cast comes before the division, so 7 over 2 trials gives 3.5 and not 3.
    print_message(format_text("Average is %f after %d trials\n", static_cast<double>(e.total) / e.trials, e.trials));
  } else if (match_option(w, "-init")) {
    print_message("Starting new trial run.\n");
    e.trials = e.total = 0;
  } else if (match_option(w, "-thin")) {
    if (one) e.thin = a.doubles[1];
    print_message(format_text("Entangling `thin' value set to %.2f\n", e.thin));
  } else if (match_option(w, "-setthin")) {
    // "-thin" alone changes just the session value; the cylinder radius follows when this option
    // is given.
    par::cyl_rad = e.thin;
    print_message(format_text("\nTo change the `thin' value used for this session, enter the command\nentang -thin "
                              "%.2f\nreplacing %.2f with your preferred value.\n",
                              e.thin, e.thin));
  } else if (match_option(w, "-entstrength")) {
    if (one) {
      // The first letter decides, so "s" and "strong" are the same. An empty word becomes a null
      // character and ends in the complaint.
      const char c = a.words[2].empty() ? '\0' : a.words[2][0];
      if (c == 's')
        e.strength = "strong";
      else if (c == 'w')
        e.strength = "weak";
      else if (c == 'v')
        e.strength = "very strong";
      else {
        complain(format_text("!Unknown entangling strength `%s'", a.words[2].c_str()));
        return;
      }
    }
    print_strength();
  } else if (match_option(w, "-random")) {
    run_random(a.argc >= 2 ? a.doubles[1] : 0.0);
  } else {
    complain(format_text("!Unknown option `%s'", w.c_str()));
  }
}

}  // namespace

// x = 1 gives 102, 0 gives 83, -3 gives 45 and 9 gives 535.
long long entangling_random_size(double x) { return std::llround(std::pow(1.23, x - 1) * 102.2); }

// Dot words are replaced by values and other words are copied as they stand: ".first .tmax" with
// the default settings gives "construct carc 4711 1 tmax 102".
std::string entangling_constructor_line(const CommandArgs& a, int first) {
  EntanglingState& e = entangling;
  std::string line = format_text("construct carc %d", kCarcCallerNumber);
  for (int k = first; k <= a.argc; ++k) {
    const std::string& w = a.words[static_cast<std::size_t>(k)];
    line += ' ';
    if (w == ".rand") {
      // The stored index counts from 0 and the written number from 1. Without valid segmentations
      // nothing is drawn and the index falls back to 0.
      e.segmentation_index = e.nvalid > 0 ? rand_integer(0, e.nvalid) : 0;
      line += std::to_string(e.segmentation_index + 1);
    } else if (w == ".first") {
      e.segmentation_index = 0;
      line += "1";
    } else if (w == ".tmax") {
      line += format_text("tmax %.0f", e.tmax);
    } else if (w == ".nvalid") {
      line += format_text("nvalid %d", e.nvalid);
    } else if (w == ".step") {
      // ints[k] is the number of word k + 1, the step size; a ".step" at the end of the line moves
      // by 0. Advancing k afterwards keeps the size out of the line.
      const int s = k < a.argc ? a.ints[static_cast<std::size_t>(k)] : 0;
      ++k;
      if (e.nvalid < 1) {
        complain(format_text("!Absurd value of `%d' for number of valid segmentations.", e.nvalid));
        return {};
      }
      // The floored modulo keeps the index in range for any step, however negative.
      const long long m = e.nvalid;
      // With 5 segmentations, index 0 and step -7 the remainder is -2, which becomes 3 and is
      // written as 4. The sum is made in 64 bits so that a large step cannot overflow it.
      long long idx = (static_cast<long long>(e.segmentation_index) + m + s) % m;
      if (idx < 0) idx += m;
      e.segmentation_index = static_cast<int>(idx);
      line += std::to_string(idx + 1);
    } else if (w == ".buttons") {
      line += format_text("buttons %f", e.thin);
    } else if (!w.empty() && w[0] == '.') {
      complain(format_text("!Unknown option `%s'", w.c_str()));
      return {};
    } else {
      line += w;
    }
  }
  return line;
}

void entangling_command(CommandArgs& a) {
  if (a.argc >= 1 && !a.words[1].empty() && a.words[1][0] == '-') {
    entangling_option(a);
    return;
  }
  const std::string line = entangling_constructor_line(a, 1);
  // Empty means a complaint was already made. A command without words still yields the bare
  // constructor prefix, which is executed.
  if (line.empty()) return;
  if (par::Debug) print_message(line + "\n");
  execute_command_line(line);
}

void register_entangling_commands() {
  // A typed password is echoed, recorded and logged as stars, after every word the option takes.
  add_secret_option("entangling", kPasswordOption, 1);
  register_command("entangling", entangling_command);
}
