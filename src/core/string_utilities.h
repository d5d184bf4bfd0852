// Text helpers on byte strings: splitting, trimming, replacing, tests, plurals, wrapping.
// Their answers at the edges (empty delimiters, empty pieces, empty prefixes) are relied on
// by their callers and are stated with each function.
#pragma once
#include <string>
#include <vector>

// The pieces of text between occurrences of delimiter, left to right, matches not
// overlapping. An empty text gives one empty piece; an empty delimiter gives no pieces;
// skip_empty drops the empty pieces.
std::vector<std::string> split_string(const std::string& delimiter, const std::string& text, bool skip_empty = false);
// Every occurrence of from becomes to; inserted text is never searched again. An empty
// from changes nothing.
void replace_all(std::string& text, const std::string& from, const std::string& to);
// replace_all with froms[i] and tos[i], pair after pair, as many pairs as the shorter list.
void replace_all_pairs(std::string& text, const std::vector<std::string>& froms, const std::vector<std::string>& tos);
// True for an empty sub.
bool contains_substring(const std::string& text, const std::string& sub);
// False for an empty prefix.
bool starts_with(const std::string& text, const std::string& prefix);
// Case-sensitive; true for an empty suffix.
bool ends_with(const std::string& text, const std::string& suffix);
void append_suffix_if_missing(const std::string& suffix, std::string& text);
// The text without the characters of set at both ends (at the start, at the end).
std::string trim_chars(const std::string& text, const std::string& set);
std::string trim_leading_chars(const std::string& text, const std::string& set);
std::string trim_trailing_chars(const std::string& text, const std::string& set);
// ASCII letters only, one byte at a time.
std::string make_lower_case(const std::string& text);
std::string capitalise_word(const std::string& text);
// "1 file", "0 files", "2 aliases": the plural unless n is 1.
std::string format_count_noun(int n, const std::string& noun);
// Prints the text one line at a time through the console, exactly its characters.
void print_lines(const std::string& text);
// Lines of at least maxlength characters (no limit below 1), each closed after the piece
// and delimiter that make it longer than the limit; empty pieces are dropped.
std::vector<std::string> wrap_at_delimiters(const std::string& delimiter, const std::string& text, int maxlength);
// Names of the directory's files (not folders, not hidden entries of "."), in the order
// the file system gives them; for "." plain names, else paths beginning with directory.
std::vector<std::string> list_directory(const std::string& directory);
// Self-tests run by the `test` command.
void test_string_utilities();
void test_list_directory();

// True when text holds exactly one printf conversion whose letter is one of letters (flags,
// width and precision allowed, no length modifier, no "*"), besides any number of "%%".
bool is_single_conversion_format(const std::string& text, const char* letters);
