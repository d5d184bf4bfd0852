/*
 * Holds small helpers that the rest of the program calls: matrix arithmetic, rounding, character
 * tests, setting strings, on/off words, dates and sizes. Matrix routines build their result in a
 * local array and copy it out last, so input and output may share storage. An on/off word passes
 * from the int or bool setter through switch_state, and the flag is written only when the word is
 * accepted. Bounding boxes are the one place that reads the shared bead and component tables;
 * settings and flags belong to the caller and are reached through references or pointers.
 */
#include "core/utility_helpers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_args.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/vectors.h"

void copy_matrix3x3(double out[9], const double m[9]) {
  for (int i = 0; i < 9; ++i) out[i] = m[i];
}

void set_identity_matrix3(double m[9]) {
  // Indices 0, 4 and 8 are the diagonal of a row-major 3x3 matrix, and they are the multiples of 4
  // below 9.
  for (int i = 0; i < 9; ++i) m[i] = i % 4 == 0 ? 1.0 : 0.0;
}

void make_rotation_x(double m[9], double t) {
  const double c = std::cos(t), s = std::sin(t);
  const double r[9] = {1, 0, 0, 0, c, -s, 0, s, c};
  copy_matrix3x3(m, r);
}

void make_rotation_y(double m[9], double t) {
  const double c = std::cos(t), s = std::sin(t);
  const double r[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  copy_matrix3x3(m, r);
}

void make_rotation_z(double m[9], double t) {
  const double c = std::cos(t), s = std::sin(t);
  const double r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  copy_matrix3x3(m, r);
}

void multiply_matrix3(double out[9], const double a[9], const double b[9]) {
  double r[9];  // out may be a or b
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  copy_matrix3x3(out, r);
}

double compute_determinant3(const double m[9]) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

void invert_matrix3(double m[9]) {
  const double det = compute_determinant3(m);
  // Only an exact zero is refused, so a nearly singular matrix is still inverted and may give very
  // large entries.
  if (det == 0.0) {
    print_message("\n *** Determinant is zero! ***\n\n");
    return;
  }
  // This is the transposed cofactor matrix over the determinant. It is built whole before the copy
  // because each entry reads elements of m that an earlier write would have replaced.
  const double r[9] = {
      (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
      (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
      (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
  copy_matrix3x3(m, r);
}

void transpose_matrix4(double out[16], const double m[16]) {
  double r[16];  // out may be m
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[4 * i + j] = m[4 * j + i];
  for (int i = 0; i < 16; ++i) out[i] = r[i];
}

// transform_point reads a 4x4 matrix column by column, so with this result it sends the x axis to
// a, the y axis to b and the z axis to a x b. The inputs are not normalized.
void make_frame_matrix(double out[16], const double a[3], const double b[3]) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double r[16] = {a[0], a[1], a[2], 0, b[0], b[1], b[2], 0, c[0], c[1], c[2], 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) out[i] = r[i];
}

void print_matrix3(const double m[9]) {
  for (int i = 0; i < 3; ++i) std::printf("%f %f %f \n", m[3 * i], m[3 * i + 1], m[3 * i + 2]);
  std::printf("\n");
  std::fflush(stdout);
}

void print_matrix4(const double m[16]) {
  for (int i = 0; i < 4; ++i)
    print_message(format_text("%.4f %.4f %.4f %.4f \n", m[i], m[4 + i], m[8 + i], m[12 + i]));
  print_message("\n");
}

int round_to_int(double x) {
  // Beyond an int the nearest int is its end; a NaN is no number and rounds to 0.
  if (std::isnan(x)) return 0;
  // Rounding the magnitude and then restoring the sign sends halves away from zero: -2.5 becomes 3
  // and then -3.
  double r = std::floor(std::fabs(x) + 0.5);
  r = x < 0 ? -r : r;
  // The limits are tested while r is still a double, because converting a value outside the range
  // of int is undefined.
  if (r >= 2147483647.0) return INT_MAX;
  if (r <= -2147483648.0) return INT_MIN;
  return static_cast<int>(r);
}

// For x = -1, y = 3 the floor is -1 and the result 2, where std::fmod gives -1. A zero y gives
// NaN.
double compute_floor_mod(double x, double y) { return x - std::floor(x / y) * y; }

int find_bit_index(int v) {
  // The search stops at 30 because 2^31 does not fit an int. So 8 gives 3, while 0, 6 and negative
  // values give 31.
  for (int n = 0; n <= 30; ++n)
    if (v == (1 << n)) return n;
  return 31;
}

int compute_ackermann(int m, int n) {
  if (m < 0 || n < 0) return 0;
  // The outer recursion A(m, 0) = A(m - 1, 1) and the tail call of A(m, n) run as a loop.
  while (m > 0) {
    // The inner value A(m, n - 1) becomes the new n and m drops by one, so only the inner call
    // uses the machine stack. For A(1, 1) the inner call returns 2, and the loop ends with 2 + 1 =
    // 3.
    n = n == 0 ? 1 : compute_ackermann(m, n - 1);
    --m;
  }
  return n + 1;
}

bool compute_ackermann_bounded(int m, int n, long long max_steps, int* out) {
  if (m < 0 || n < 0) {
    *out = 0;
    return true;
  }
  // The stack holds the pending first arguments: A(m, n) with m on top.
  std::vector<int> pending{m};
  // Wider than int, so that stepping past the largest int can be seen below. For A(1, 1) the loop
  // takes four steps and value goes 1, 0, 1, 2, 3.
  long long value = n;
  long long steps = 0;
  while (!pending.empty()) {
    // Counted before the work, so an evaluation of exactly max_steps steps still succeeds. On
    // either false return *out is left as it was.
    if (++steps > max_steps) return false;
    const int top = pending.back();
    pending.pop_back();
    if (top == 0) {
      ++value;
    } else if (value == 0) {
      pending.push_back(top - 1);
      value = 1;
    } else {
      pending.push_back(top - 1);
      pending.push_back(top);
      --value;
    }
    if (value > std::numeric_limits<int>::max()) return false;
  }
  *out = static_cast<int>(value);
  return true;
}

bool contains_char(const std::string& text, char c) { return text.find(c) != std::string::npos; }
bool contains_dot(const std::string& text) { return contains_char(text, '.'); }
bool contains_colon(const std::string& text) { return contains_char(text, ':'); }

// Unlike std::isspace this leaves out vertical tab (11) and form feed (12), and it adds backspace.
bool is_blank_char(int c) { return c == 8 || c == 9 || c == 10 || c == 13 || c == 32; }

bool is_all_digits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int flatten_newlines(std::string& text) {
  const int before = static_cast<int>(text.size());
  // Only one newline is dropped, and any before it become blanks: "a\n\n" turns into "a " and 3 is
  // returned.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return before;
}

bool has_file_extension(const std::string& name) {
  const int n = static_cast<int>(name.size());
  if (n < 2 || name[static_cast<std::size_t>(n - 1)] == '.') return false;
  bool found = false;
  // Scans backwards over at most five characters and never reaches index 0, so ".rc" has no
  // extension while "a.txt" is found at p = 1. The last character is traced but cannot count as
  // the dot.
  for (int p = n - 1; p >= n - 5 && p >= 1 && !found; --p) {
    std::printf("checking `%c' %d\n", name[static_cast<std::size_t>(p)], p);
    found = p <= n - 2 && name[static_cast<std::size_t>(p)] == '.';
  }
  std::fflush(stdout);
  return found;
}

void set_owned_string(std::optional<std::string>& slot, const char* text) {
  // The old string is gone before text is read, so text must not point into this slot.
  slot.reset();
  if (!text) return;
  slot.emplace(text);
  // The spare room lets up to 101 characters be appended later without moving the string.
  slot->reserve(slot->size() + 101);
}

void set_string_setting(std::optional<std::string>& slot, const char* text) {
  // An empty text skips the "none" test and is stored as a setting that is present but empty.
  if (text && text[0] && match_option(text, "none")) {
    slot.reset();
    return;
  }
  set_owned_string(slot, text);
}

bool text_setting_option(const CommandArgs& a, int at, const char* option, std::string& value, const char* label) {
  // argc is the index of the last word here, so at == argc means the option came without a value.
  // The old value is then kept and still printed.
  if (a.argc < at || a.words[static_cast<std::size_t>(at)] != option) return false;
  if (a.argc > at) value = a.words[static_cast<std::size_t>(at) + 1];
  print_message_string(format_text("%s is `%s'\n", label, value.c_str()));
  return true;
}

void print_string_setting(const std::optional<std::string>& text) {
  print_message_string((text ? *text : std::string("<< none >>")) + "\n");
}

namespace {
// The new state for an option word, or nullopt when the word is refused.
std::optional<bool> switch_state(bool current, const std::string& word, int value) {
  if (match_option(word, "toggle")) return !current;
  if (match_option(word, "enabled") || word == "on") return true;
  if (match_option(word, "disabled") || word == "off") return false;
  const char c = word.empty() ? 0 : word[0];
  // Any other word that starts with a letter is refused. The rest, including an empty word, is
  // decided by the number passed in value: "0" with value 0 switches off.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return std::nullopt;
  return value != 0;
}
}  // namespace

bool set_switch_from_word(bool* flag, const std::string& word, int value, int count, const char* label) {
  // With no word after the option (count below 2) the flag is only reported.
  if (count >= 2) {
    std::optional<bool> state = switch_state(*flag, word, value);
    if (!state) return false;
    *flag = *state;
  }
  print_formatted_string("%s is ", label);
  print_message(*flag ? "on\n" : "off\n");
  return true;
}

bool set_int_switch_from_word(int* flag, const std::string& word, int value, int count, const char* label) {
  bool state = *flag != 0;
  if (!set_switch_from_word(&state, word, value, count, label)) return false;
  // Written only when a word was given, so that a mere query does not turn a stored 2 into 1.
  if (count >= 2) *flag = state ? 1 : 0;
  return true;
}

std::string format_utc_timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return format_text("%d-%02d-%02d %02d:%02d:%02d UTC", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

std::string format_date(std::time_t t, const char* format, bool utc) {
  std::tm tm{};
  if (utc)
    gmtime_r(&t, &tm);
  else
    localtime_r(&t, &tm);
  char buf[102];
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  // strftime returns 0 when the text does not fit and leaves buf unspecified. Building from n then
  // gives an empty string.
  return std::string(buf, n);
}

std::string format_date(bool utc) { return format_date(std::time(nullptr), "%a %e %b %Y %T %Z", utc); }

std::string format_locale_date() { return format_date(std::time(nullptr), "%c %Z"); }

void read_clock(double* out) { *out = seconds_since_start(); }

std::string format_byte_size(double n) {
  // The decimals shrink as the number grows, to keep about three digits: 1234567 gives "1.23M",
  // 12345678 "12.3M" and 123456789 "123M".
  if (n <= 999999) return format_text("%.0fk", n / 1000);
  if (n <= 9999999) return format_text("%.2fM", n / 1e6);
  if (n <= 99999999) return format_text("%.1fM", n / 1e6);
  if (n <= 999999999) return format_text("%.0fM", n / 1e6);
  return format_text("%.3fG", n / 1e9);
}

bool check_same_bounding_boxes() {
  if (component_count != 2) return false;
  Vec3 low[2], high[2];
  for (int c = 0; c < 2; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    // Both corners start at the first bead, so no artificial extreme values are needed; each
    // component must hold at least one bead.
    low[c] = high[c] = bead_positions[r.first];
    for (int i = r.first + 1; i <= r.last; ++i) {
      min_vector(low[c], low[c], bead_positions[i]);
      max_vector(high[c], high[c], bead_positions[i]);
    }
  }
  return are_vectors_close(low[0], low[1]) && are_vectors_close(high[0], high[1]);
}
