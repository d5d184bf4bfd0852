#include "core/argument_values.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/clock.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"

namespace {
bool check_abbreviations = false;
double previous_elapsed_time = 0.0;

std::map<char, BackslashForm>& backslash_forms() {
  static std::map<char, BackslashForm> forms;
  return forms;
}

// Elapsed program time since the previous \t or \T form, times the factor after the letter.
double elapsed_since_previous(const std::string& word) {
  double factor = std::atof(word.c_str() + 2);
  double now = seconds_since_start();
  double dt = now - previous_elapsed_time;
  previous_elapsed_time = now;
  return factor * dt;
}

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
      return static_cast<double>(*iv) == v ? kWordInteger : kWordReal;
    }
    default: {
      auto it = backslash_forms().find(selector);
      if (it != backslash_forms().end()) return it->second(word, iv, dv);
      return kWordText;
    }
  }
}

bool is_prefix_of(const char* word, std::size_t n, const char* keyword, bool nocase) {
  if (n == 0 || n > std::strlen(keyword)) return false;
  for (std::size_t q = 0; q < n; ++q) {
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

void register_backslash_form(char selector, BackslashForm form) { backslash_forms()[selector] = form; }

namespace {
WordKind parse_word(std::string& word, int* iv, double* dv) {
  // 1. Numbers: digits, signs, "e" and at most one ".".
  int dots = 0;
  std::size_t p = 0;
  for (; p < word.size(); ++p) {
    char c = word[p];
    if (c == '.') {
      if (++dots > 1) break;
    } else if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == 'e')) {
      break;
    }
  }
  if (p == word.size() && dots <= 1) {
    if (dots == 1) {
      *dv = std::atof(word.c_str());
      *iv = round_to_int(*dv);
      return kWordReal;
    }
    int v;
    if (std::sscanf(word.c_str(), "%d", &v) == 1) *iv = v;
    *dv = *iv;
    return kWordInteger;
  }
  // 2. Boolean words.
  static const char* const truths[] = {"o", "on", "t", "tr", "tru", "true", "y", "ye", "yes"};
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
  // 3. Fractions: the number test stopped at a "/".
  if (p < word.size() && word[p] == '/' && dots <= 1) {
    int a, b;
    if (std::sscanf(word.c_str(), "%d/%d", &a, &b) == 2) {
      if (b == 0) {
        complain_with_string("!bad fraction: %s", word.c_str());
        *iv = 0;
        *dv = 0.0;
        return kWordMalformed;
      }
      *dv = static_cast<double>(a) / b;
      *iv = round_to_int(*dv);
      return kWordReal;
    }
    return kWordText;
  }
  // 4. Text, 5. backslash forms.
  if (word.empty() || word[0] != '\\') return kWordText;
  return backslash_form(word, iv, dv);
}
}  // namespace

WordKind parse_word_value(std::string& word, int* iv, double* dv) {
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

bool match_option_min(const std::string& word, const char* keyword, std::size_t minimum) {
  return word.size() >= minimum && match_option_nocase(word, keyword);
}

void report_short_abbreviation(const std::string& word, std::size_t word_length, const char* keyword,
                               std::size_t keyword_length) {
  if (!check_abbreviations || seconds_since_start() < 10.0) return;
  write_console_text(format_text("\n\n\nlength of `%s' (%zu) is < 4, should match length of `%s' (%zu)\n\n", word.c_str(),
                            word_length, keyword, keyword_length)
                    .c_str());
}

bool check_argument_kinds(const WordKind* kinds, int first, int last, int argc, int mask) {
  // An empty run holds whatever the count; a run that reaches past the arguments does not.
  if (last < first) return true;
  if (last >= argc) return false;
  for (int k = first; k <= last; ++k)
    if ((kinds[k] & mask) == 0) return false;
  return true;
}
