/*
 * Turns typed words into values and checks them on behalf of the commands. parse_word_value sorts
 * a word into a kind and, for numbers, gives both an int and a double; the readers further down
 * test those stored kinds and values against what a command wants. In a CommandArgs, words[0] is
 * the command itself, so the word of argument k is words[k + 1] while its kind and values sit at
 * k. A reader that refuses returns false and leaves its output untouched, so a caller can stop at
 * the first false.
 */
#include "core/argument_values.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/clock.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"

namespace {
// True only while match_option_checked runs; report_short_abbreviation stays silent otherwise.
bool check_abbreviations = false;
// Shared by \t and \T, so using either restarts the interval for both. Starting at 0, the first
// use measures from the start of the program's clock.
double previous_elapsed_time = 0.0;

// The table is built on first use, so a registration made during another file's static
// initialisation still finds it ready.
std::map<char, BackslashForm>& backslash_forms() {
  static std::map<char, BackslashForm> forms;
  return forms;
}

// Elapsed program time since the previous \t or \T form, times the factor after the letter.
double elapsed_since_previous(const std::string& word) {
  // The factor starts after the backslash and the letter: "\t2.5" used 4 seconds after the
  // previous form gives 10. With nothing after the letter atof yields 0, so the result is 0, but
  // the interval restarts all the same.
  double factor = std::atof(word.c_str() + 2);
  double now = seconds_since_start();
  double dt = now - previous_elapsed_time;
  previous_elapsed_time = now;
  return factor * dt;
}

// The letters t, T and p are tested before the table, so a form registered under one of them is
// never reached. An unknown selector makes the word plain text and leaves *iv and *dv as the
// caller had them.
WordKind backslash_form(std::string& word, int* iv, double* dv) {
  char selector = word.size() > 1 ? word[1] : '\0';
  switch (selector) {
    case 't':
    case 'T': {
      double r = elapsed_since_previous(word);
      if (selector == 'T') r *= par::par0;
      *dv = r;
      *iv = round_to_int(r);
      return kWordReal;
    }
    case 'p': {
      double v = 0.0;
      query_parameter(word.substr(2), -1, &v);
      *dv = v;
      *iv = round_to_int(v);
      // The value counts as an integer only if its int form equals it exactly: 3.0 does, 2.5 does
      // not, and neither does a value outside the int range.
      return static_cast<double>(*iv) == v ? kWordInteger : kWordReal;
    }
    default: {
      auto it = backslash_forms().find(selector);
      if (it != backslash_forms().end()) return it->second(word, iv, dv);
      return kWordText;
    }
  }
}

// The word may be shorter than the keyword but not longer, and an empty word matches nothing;
// otherwise a blank argument would select whichever option is tried first.
bool is_prefix_of(const char* word, std::size_t n, const char* keyword, bool nocase) {
  if (n == 0 || n > std::strlen(keyword)) return false;
  for (std::size_t q = 0; q < n; ++q) {
    // tolower is undefined for negative values other than EOF, hence the unsigned bytes.
    unsigned char a = static_cast<unsigned char>(word[q]), b = static_cast<unsigned char>(keyword[q]);
    if (nocase) {
      a = static_cast<unsigned char>(std::tolower(a));
      b = static_cast<unsigned char>(std::tolower(b));
    }
    if (a != b) return false;
  }
  return true;
}
}  // namespace

// Registering a selector again replaces its earlier form.
void register_backslash_form(char selector, BackslashForm form) { backslash_forms()[selector] = form; }

namespace {
// The shape of a decimal number: an optional sign, digits with at most one point (and a digit
// on one side of it), and optionally "e" or "E" with an optional sign and digits. `whole` is
// set when there is neither point nor exponent.
bool decimal_number_shape(const std::string& w, bool* whole) {
  // Checking the shape first keeps out spellings strtod would also accept, such as "inf" or
  // hexadecimal. "-.5e3" and "5." pass; "." and "1e" do not.
  std::size_t p = 0;
  if (p < w.size() && (w[p] == '+' || w[p] == '-')) ++p;
  std::size_t digits = 0;
  while (p < w.size() && std::isdigit(static_cast<unsigned char>(w[p]))) ++p, ++digits;
  *whole = true;
  if (p < w.size() && w[p] == '.') {
    *whole = false;
    ++p;
    while (p < w.size() && std::isdigit(static_cast<unsigned char>(w[p]))) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (p < w.size() && (w[p] == 'e' || w[p] == 'E')) {
    *whole = false;
    ++p;
    if (p < w.size() && (w[p] == '+' || w[p] == '-')) ++p;
    std::size_t exponent_digits = 0;
    while (p < w.size() && std::isdigit(static_cast<unsigned char>(w[p]))) ++p, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Anything left over, as in "12abc", means the word is not a number.
  return p == w.size();
}

// "nan" in any case, signed or not, with or without the parenthesised tail C allows.
bool is_nan_word(const std::string& w) {
  std::size_t p = w.empty() || (w[0] != '+' && w[0] != '-') ? 0 : 1;
  if (w.size() < p + 3) return false;
  for (std::size_t q = 0; q < 3; ++q)
    if (std::tolower(static_cast<unsigned char>(w[p + q])) != "nan"[q]) return false;
  // The length test comes first, so w[p + 3] is read only when a fourth character exists.
  return w.size() == p + 3 || (w[p + 3] == '(' && w.back() == ')');
}

WordKind bad_number(const std::string& word, int* iv, double* dv) {
  complain_with_string("!bad number: %s", word.c_str());
  *iv = 0;
  *dv = 0.0;
  return kWordMalformed;
}

// A whole number as strtoll reads it; false when it lies beyond a long long.
bool read_whole_number(const std::string& w, long long* out) {
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  *out = std::strtoll(w.c_str(), &end, 10);
  return errno != ERANGE && end && *end == '\0';
}

// The order of the cases matters: numbers come before the boolean words, and those before
// fractions and backslash forms. Plain text returns without writing *iv or *dv, so they mean
// something only for the other kinds.
WordKind parse_word(std::string& word, int* iv, double* dv) {
  // 1. Numbers, read as strtoll and strtod read them; one beyond a double is no number. A whole
  // number beyond an int is a real one: its int is the nearest end of the range, so that a
  // count or an index that large is refused where it is checked, never wrapped around.
  bool whole = false;
  if (decimal_number_shape(word, &whole)) {
    if (whole) {
      long long v = 0;
      if (!read_whole_number(word, &v)) return bad_number(word, iv, dv);
      *dv = static_cast<double>(v);
      // 2147483647 still comes back as an integer, while 2147483648 is a real whose double is
      // exact. Range checks on large input should therefore look at the double, not the int.
      if (v >= INT_MIN && v <= INT_MAX) {
        *iv = static_cast<int>(v);
        return kWordInteger;
      }
      *iv = round_to_int(*dv);
      return kWordReal;
    }
    errno = 0;
    const double v = std::strtod(word.c_str(), nullptr);
    // ERANGE may also report underflow. The size test lets a tiny number such as 1e-400 through as
    // zero or nearly so, and refuses only overflow.
    if (errno == ERANGE && std::fabs(v) > 1.0) return bad_number(word, iv, dv);
    *dv = v;
    *iv = round_to_int(v);
    return kWordReal;
  }
  if (is_nan_word(word)) return bad_number(word, iv, dv);
  // 2. Boolean words.
  static const char* const truths[] = {"o", "on", "t", "tr", "tru", "true", "y", "ye", "yes"};
  // The comparison is exact and case-sensitive, so "Yes" is text. "o" means on, which is why the
  // shortest spelling of off is "of".
  for (const char* t : truths)
    if (word == t) {
      *iv = 1;
      *dv = 1.0;
      return kWordInteger;
    }
  if (word == "of" || word == "off" || match_option(word, "false") || match_option(word, "no")) {
    *iv = 0;
    *dv = 0.0;
    return kWordInteger;
  }
  // 3. Fractions: two whole numbers around a "/".
  const std::size_t slash = word.find('/');
  bool top_whole = false, bottom_whole = false;
  // Both sides must be whole numbers, signs allowed: "-3/4" gives -0.75. "1.5/2", "1/2/3" and a
  // path such as "a/b" fail this test and go on as text.
  if (slash != std::string::npos && decimal_number_shape(word.substr(0, slash), &top_whole) && top_whole &&
      decimal_number_shape(word.substr(slash + 1), &bottom_whole) && bottom_whole) {
    const std::string top = word.substr(0, slash), bottom = word.substr(slash + 1);
    long long a = 0, b = 0;
    // By now the word clearly is a fraction, so a zero denominator or a side too large for a long
    // long is reported as malformed instead of passing as text.
    if (!read_whole_number(top, &a) || !read_whole_number(bottom, &b) || b == 0) {
      complain_with_string("!bad fraction: %s", word.c_str());
      *iv = 0;
      *dv = 0.0;
      return kWordMalformed;
    }
    *dv = static_cast<double>(a) / static_cast<double>(b);
    *iv = round_to_int(*dv);
    return kWordReal;
  }
  // 4. Text, 5. backslash forms.
  if (word.empty() || word[0] != '\\') return kWordText;
  return backslash_form(word, iv, dv);
}
}  // namespace

WordKind parse_word_value(std::string& word, int* iv, double* dv) {
  // parse_word already refuses oversized literals itself, so the test below matters for values
  // computed by backslash forms.
  const WordKind kind = parse_word(word, iv, dv);
  // A number too large for a double (1.0e999) is no number any command can use.
  if (is_number_kind(kind) && !std::isfinite(*dv)) {
    complain_with_string("!bad number: %s", word.c_str());
    *iv = 0;
    *dv = 0.0;
    return kWordMalformed;
  }
  return kind;
}

bool match_option(const char* word, const char* keyword) {
  if (!word || !keyword) return false;
  return is_prefix_of(word, std::strlen(word), keyword, false);
}

bool match_option(const std::string& word, const char* keyword) {
  if (!keyword) return false;
  return is_prefix_of(word.c_str(), word.size(), keyword, false);
}

// Matches just as match_option does; the warning never changes the result. A match is reported
// when it is under four letters and also shorter than the keyword: "rot" for "rotate" is, "rota"
// is not, nor is "off" written in full.
bool match_option_checked(const std::string& word, const char* keyword) {
  check_abbreviations = true;
  bool m = match_option(word, keyword);
  std::size_t kl = keyword ? std::strlen(keyword) : 0;
  if (m && word.size() < 4 && word.size() < kl) report_short_abbreviation(word, word.size(), keyword, kl);
  check_abbreviations = false;
  return m;
}

bool match_option_nocase(const std::string& word, const char* keyword) {
  if (!keyword) return false;
  return is_prefix_of(word.c_str(), word.size(), keyword, true);
}

// The minimum lets a command demand enough letters to tell similar keywords apart. Case is ignored
// here, unlike in match_option.
bool match_option_min(const std::string& word, const char* keyword, std::size_t minimum) {
  return word.size() >= minimum && match_option_nocase(word, keyword);
}

void report_short_abbreviation(const std::string& word, std::size_t word_length, const char* keyword,
                               std::size_t keyword_length) {
  // Nothing is reported during the first ten seconds of the program's clock.
  if (!check_abbreviations || seconds_since_start() < 10.0) return;
  write_console_text(format_text("\n\n\nlength of `%s' (%zu) is < 4, should match length of `%s' (%zu)\n\n", word.c_str(),
                            word_length, keyword, keyword_length)
                    .c_str());
}

// Looks at the double because the int of an oversized number is already clamped and would seem
// valid. A word that is no number passes here, so the caller has to test the kind itself.
bool count_within_int(const CommandArgs& a, int index, const char* what) {
  const auto k = static_cast<std::size_t>(index);
  if (!is_number_kind(a.kinds[k]) || a.doubles[k] <= 2147483647.0) return true;
  complain(format_text("!`%s' %s are more than a run can count", a.words[k + 1].c_str(), what));
  return false;
}

// The kind is tested first because count_within_int lets text through. Zero is accepted. The
// argument must exist: unlike the checked readers below, this does not compare index with argc.
bool count_argument(const CommandArgs& a, int index, const char* what, int* out) {
  const auto k = static_cast<std::size_t>(index);
  const std::string& word = a.words[k + 1];
  if (!is_number_kind(a.kinds[k])) {
    complain(format_text("!`%s' is not a number of %s", word.c_str(), what));
    return false;
  }
  if (!count_within_int(a, index, what)) return false;
  if (a.ints[k] < 0) {
    complain(format_text("!a negative number of %s (%d) runs nothing", what, a.ints[k]));
    return false;
  }
  *out = a.ints[k];
  return true;
}

// Accepts fractions that round into the range: for 1 to 10, 0.6 and 10.4 pass but 0.5 and 10.5 do
// not. Writing the range test as a negated "inside" also refuses a NaN, for which every comparison
// is false. As in count_argument, the caller makes sure the argument exists.
bool whole_argument(const CommandArgs& a, int index, long long least, long long most, const char* what, int* out) {
  const auto k = static_cast<std::size_t>(index);
  const double v = a.doubles[k];
  if (!is_number_kind(a.kinds[k]) || !(v > static_cast<double>(least) - 0.5 && v < static_cast<double>(most) + 0.5)) {
    complain(format_text("!`%s' is not %s from %lld to %lld", a.words[k + 1].c_str(), what, least, most));
    return false;
  }
  *out = a.ints[k];
  return true;
}

// Checks everything from first to the last argument; with none there it succeeds, so a required
// count must be tested separately.
bool number_arguments(const CommandArgs& a, int first, const char* usage) {
  for (int k = first; k < a.argc; ++k)
    if (!is_number_kind(a.kinds[static_cast<std::size_t>(k)])) {
      complain(format_text("!`%s' is not a number: %s", a.words[static_cast<std::size_t>(k) + 1].c_str(), usage));
      return false;
    }
  return true;
}

// Kinds act as bits here, so a mask can admit several at once. Both first and last belong to the
// run.
bool check_argument_kinds(const WordKind* kinds, int first, int last, int argc, int mask) {
  // An empty run holds whatever the count; a run that reaches past the arguments does not.
  if (last < first) return true;
  if (last >= argc) return false;
  for (int k = first; k <= last; ++k)
    if ((kinds[k] & mask) == 0) return false;
  return true;
}

// ---- Checked readers ----
namespace {
const std::string& word_of(const CommandArgs& a, int index) { return a.words[static_cast<std::size_t>(index) + 1]; }

// Complains itself when the argument is absent, so callers just return false. It has to run before
// kinds, doubles or words are indexed.
bool missing(const CommandArgs& a, int index, const char* what) {
  if (index < a.argc) return false;
  complain(format_text("!%s needs %s", a.words[0].c_str(), what));
  return true;
}

// The text begins with a space because it is appended directly to the description. A limit at or
// beyond the int range counts as open: 1 to INT_MAX reads " of 1 or more", and two open ends give
// nothing.
std::string whole_range(long long least, long long most) {
  const bool open_below = least <= INT_MIN, open_above = most >= INT_MAX;
  if (open_below && open_above) return "";
  if (open_above) return format_text(" of %lld or more", least);
  if (open_below) return format_text(" of %lld or less", most);
  return format_text(" from %lld to %lld", least, most);
}

std::string real_range(double least, double most) {
  const bool open_below = std::isinf(least), open_above = std::isinf(most);
  if (open_below && open_above) return "";
  if (open_above) return format_text(" of %g or more", least);
  if (open_below) return format_text(" of %g or less", most);
  return format_text(" from %g to %g", least, most);
}

// "0 to N - 1", or the one index there is.
std::string index_range(int count) { return count == 1 ? "only 0" : format_text("0 to %d", count - 1); }

std::string joined(std::initializer_list<const char*> words) {
  std::string s;
  for (const char* w : words) {
    if (!s.empty()) s += ", ";
    s += w;
  }
  return s;
}
}  // namespace

bool real_argument(const CommandArgs& a, int index, const char* what, double* out) {
  // Infinite bounds exclude no finite value, yet real_within still insists on a finite one.
  return real_within(a, index, -INFINITY, INFINITY, what, out);
}

// Both bounds are inclusive.
bool real_within(const CommandArgs& a, int index, double least, double most, const char* what, double* out) {
  if (missing(a, index, what)) return false;
  const auto k = static_cast<std::size_t>(index);
  const double v = a.doubles[k];
  if (!is_number_kind(a.kinds[k]) || !std::isfinite(v) || v < least || v > most) {
    complain(format_text("!`%s' is not %s%s", word_of(a, index).c_str(), what, real_range(least, most).c_str()));
    return false;
  }
  *out = v;
  return true;
}

// Zero itself is refused, which the inclusive lower bound of real_within could not express.
bool positive_real(const CommandArgs& a, int index, const char* what, double* out) {
  if (missing(a, index, what)) return false;
  const auto k = static_cast<std::size_t>(index);
  const double v = a.doubles[k];
  if (!is_number_kind(a.kinds[k]) || !std::isfinite(v) || !(v > 0.0)) {
    complain(format_text("!`%s' is not %s above 0", word_of(a, index).c_str(), what));
    return false;
  }
  *out = v;
  return true;
}

// Reads three consecutive arguments into a local point, so a bad second or third coordinate does
// not leave *out half changed.
bool point_argument(const CommandArgs& a, int index, const char* what, Vec3* out) {
  Vec3 p;
  for (int k = 0; k < 3; ++k)
    if (!real_argument(a, index + k, what, &p[k])) return false;
  *out = p;
  return true;
}

bool switch_argument(const CommandArgs& a, int index, const char* forms, bool* on) {
  if (missing(a, index, format_text("on or off: %s %s", a.words[0].c_str(), forms).c_str())) return false;
  const auto k = static_cast<std::size_t>(index);
  // The boolean words read as the integers 1 and 0 (parse_word_value), and so do the digits.
  if (a.kinds[k] != kWordInteger || (a.ints[k] != 0 && a.ints[k] != 1)) {
    complain(format_text("!`%s' is not on or off: %s %s", word_of(a, index).c_str(), a.words[0].c_str(), forms));
    return false;
  }
  *on = a.ints[k] != 0;
  return true;
}

// Wholeness is judged by value, not spelling: "1e3" is read as 1000 although its kind is real, and
// "2.5" is refused rather than rounded as whole_argument would do.
bool integer_argument(const CommandArgs& a, int index, long long least, long long most, const char* what, int* out) {
  if (missing(a, index, what)) return false;
  const auto k = static_cast<std::size_t>(index);
  const double v = a.doubles[k];
  const bool whole = is_number_kind(a.kinds[k]) && std::isfinite(v) && v == std::floor(v);
  // The int limits are tested whatever range the caller gives, because converting a double outside
  // them to int is undefined.
  if (!whole || v < static_cast<double>(least) || v > static_cast<double>(most) || v < INT_MIN || v > INT_MAX) {
    complain(format_text("!`%s' is not %s%s", word_of(a, index).c_str(), what, whole_range(least, most).c_str()));
    return false;
  }
  *out = static_cast<int>(v);
  return true;
}

// Text goes to resolve_last_component, with -1 standing for no match; numbers must be whole and
// name an existing component. Both routes meet in the range test below, so a bad result from
// either ends in the same complaint.
bool component_argument(const CommandArgs& a, int index, int* out) {
  if (missing(a, index, "a component")) return false;
  const std::string& w = word_of(a, index);
  const auto k = static_cast<std::size_t>(index);
  int c = -1;
  if (!is_number_kind(a.kinds[k]) && !w.empty())
    c = resolve_last_component(w, -1);
  else if (is_number_kind(a.kinds[k]) && a.doubles[k] == std::floor(a.doubles[k]) && a.doubles[k] >= 0.0 &&
           a.doubles[k] < component_count)
    c = static_cast<int>(a.doubles[k]);
  if (c >= 0 && c < component_count) {
    *out = c;
    return true;
  }
  if (component_count == 0)
    complain(format_text("!`%s' is not a component: the link is empty", w.c_str()));
  else
    complain(format_text("!`%s' is not a component of the link (%s)", w.c_str(), index_range(component_count).c_str()));
  return false;
}

// out_of_range is a format string that receives the typed word, so it must hold exactly one %s. It
// is used only for whole numbers outside 0 to count - 1; a missing or non-whole argument gets the
// complaint of integer_argument.
bool index_argument(const CommandArgs& a, int index, int count, const char* what, const char* out_of_range, int* out) {
  int n = 0;
  if (!integer_argument(a, index, INT_MIN, INT_MAX, what, &n)) return false;
  if (n < 0 || n >= count) {
    complain(format_text(out_of_range, word_of(a, index).c_str()));
    return false;
  }
  *out = n;
  return true;
}

// Words go to component_argument and its own messages. Numbers, and a missing argument, go to
// index_argument so that the caller's wording is used for an index out of range.
bool component_index(const CommandArgs& a, int index, const char* out_of_range, int* out) {
  if (index < a.argc && !is_number_kind(a.kinds[static_cast<std::size_t>(index)])) return component_argument(a, index, out);
  return index_argument(a, index, component_count, "a component", out_of_range, out);
}

// The comparison is made on the double before the cast, so huge numbers are refused without
// overflow. With no beads, no number can pass, and the complaint says the link is empty.
bool bead_argument(const CommandArgs& a, int index, int* out) {
  if (missing(a, index, "a bead")) return false;
  const std::string& w = word_of(a, index);
  const auto k = static_cast<std::size_t>(index);
  const double v = a.doubles[k];
  if (is_number_kind(a.kinds[k]) && v == std::floor(v) && v >= 0.0 && v < bead_count) {
    *out = static_cast<int>(v);
    return true;
  }
  if (bead_count == 0)
    complain(format_text("!`%s' is not a bead: the link is empty", w.c_str()));
  else
    complain(format_text("!`%s' is not a bead of the link (%s)", w.c_str(), index_range(bead_count).c_str()));
  return false;
}

// Options are tried in the order given and the first match wins. With "on" before "off", the word
// "o" yields place 0, so reordering the list changes both the places returned and what a shared
// abbreviation means.
bool option_argument(const CommandArgs& a, int index, std::initializer_list<const char*> options, int* which) {
  const std::string forms = joined(options);
  if (missing(a, index, format_text("one of %s", forms.c_str()).c_str())) return false;
  const std::string& w = word_of(a, index);
  int place = 0;
  for (const char* option : options) {
    if (match_option(w, option)) {
      *which = place;
      return true;
    }
    ++place;
  }
  return unknown_option(a, index, forms.c_str());
}

// Always returns false, so a command can end with "return unknown_option(...)". An index past the
// arguments is allowed and shows an empty word.
bool unknown_option(const CommandArgs& a, int index, const char* forms) {
  complain(format_text("!`%s' is not an option of %s: %s", index < a.argc ? word_of(a, index).c_str() : "",
                       a.words[0].c_str(), forms));
  return false;
}

// count is how many arguments the command accepts; since they are numbered from 0, the first
// surplus one has index count and is the one named.
bool no_more_arguments(const CommandArgs& a, int count, const char* usage) {
  if (a.argc <= count) return true;
  complain(format_text("!`%s' is more than %s takes: %s", word_of(a, count).c_str(), a.words[0].c_str(), usage));
  return false;
}

// Tests presence only; the kind and value are left to the caller.
bool argument_given(const CommandArgs& a, int index, const char* what) { return !missing(a, index, what); }

// windows_needed reads this to tell a nested command from an outer one.
int running_command_depth = 0;

bool windows_needed(const char* what) {
  if (graphics_on) return true;
  // At a depth above 1 the refusal is silent, but the caller still gets false and must not go on
  // to use the windows.
  if (running_command_depth > 1) return false;
  complain(format_text("!%s needs the windows: this run has no graphics", what));
  return false;
}
