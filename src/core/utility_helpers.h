// Small free functions of general use: matrices, rounding, character tests, owned setting
// strings, on/off switch words, dates and sizes.
#pragma once
#include <ctime>
#include <optional>
#include <string>

// 3x3 matrices are 9 doubles, row-major (m[3 * row + column]); 4x4 matrices are 16 doubles.
// The output comes first.
void copy_matrix3x3(double out[9], const double m[9]);
void set_identity_matrix3(double m[9]);
// Rotation about x is the usual right-handed one; those about y and z are its transposes
// (callers rely on these exact forms).
void make_rotation_x(double m[9], double t);
void make_rotation_y(double m[9], double t);
void make_rotation_z(double m[9], double t);
void multiply_matrix3(double out[9], const double a[9], const double b[9]);
double compute_determinant3(const double m[9]);
// In place; a singular matrix is reported and left unchanged.
void invert_matrix3(double m[9]);
void transpose_matrix4(double out[16], const double m[16]);
// Rows a, b and a x b (fourth entry 0) and (0, 0, 0, 1).
void make_frame_matrix(double out[16], const double a[3], const double b[3]);
// To standard output, row by row.
void print_matrix3(const double m[9]);
// Through the console, reading m column by column (the graphics library's order).
void print_matrix4(const double m[16]);

// The nearest integer, halves away from zero.
int round_to_int(double x);
// x - floor(x / y) y: the sign of y.
double compute_floor_mod(double x, double y);
// n when v is 2^n (n 0..30), else 31.
int find_bit_index(int v);
// Ackermann's function (the `test` benchmark); 0 for negative arguments.
int compute_ackermann(int m, int n);
// The same on an explicit stack: false when the value would pass the range of int or the
// evaluation would take more than max_steps steps (the plain recursion runs out of stack first).
bool compute_ackermann_bounded(int m, int n, long long max_steps, int* out);

bool contains_char(const std::string& text, char c);
bool contains_dot(const std::string& text);
bool contains_colon(const std::string& text);
// Backspace, tab, line feed, carriage return and space.
bool is_blank_char(int c);
// True for the empty text.
bool is_all_digits(const std::string& text);
// Newlines become blanks, a final newline is removed; returns the length before.
int flatten_newlines(std::string& text);
// Whether one of the four characters before the last is a "."; traces each check.
bool has_file_extension(const std::string& name);

// Owned setting strings: unset is std::nullopt. A null text unsets.
void set_owned_string(std::optional<std::string>& slot, const char* text);
// The same, but a non-empty prefix of "none" unsets.
void set_string_setting(std::optional<std::string>& slot, const char* text);
// The text, or "<< none >>", and a newline.
void print_string_setting(const std::optional<std::string>& text);
// A text setting behind an option word (an address, say): when argument `at` is the option,
// the argument after it (when given) becomes the value, "LABEL is `VALUE'" is printed, and the
// result is true.
struct CommandArgs;
bool text_setting_option(const CommandArgs& a, int at, const char* option, std::string& value, const char* label);
// A generic on/off option word ("toggle", "enabled", "on", "disabled", "off" or a number);
// count is the number of words including the option word itself. Prints the state and
// returns true, or returns false (printing nothing) for an unknown word.
bool set_switch_from_word(bool* flag, const std::string& word, int value, int count, const char* label);
bool set_int_switch_from_word(int* flag, const std::string& word, int value, int count, const char* label);

// "2026-01-31 23:59:59 UTC", now.
std::string format_utc_timestamp();
// strftime of the time t with the given format (at most 101 characters), local or UTC.
std::string format_date(std::time_t t, const char* format, bool utc = false);
// The current time as "%a %e %b %Y %T %Z", local or UTC.
std::string format_date(bool utc = false);
// The current local time as "%c %Z".
std::string format_locale_date();
void read_clock(double* out);
// A byte count in decimal units: "1000k", "1.50M", "3.000G".
std::string format_byte_size(double n);

// Whether the link has exactly two components whose bounding boxes agree (corners within
// 1e-5): the two are likely one knot placed twice.
bool check_same_bounding_boxes();
