// Braid words: a word such as c^3aB(cd)^3 expanded into a plain sequence of generators, laid
// out as open strands in the knot store, and optionally written as a TeX macro.
#pragma once
#include <string>

#include "core/vectors.h"

// The quality letter: "c" cheap, "l" and "s" smooth, "r" lattice-like crossings.
// strings_asked is -1 when not given. 1 when the braid was built. The caller takes the undo
// snapshot before and closes the strands after, when asked.
int parse_braid_word(char quality, int strings_asked, bool tex_wanted, const std::string& tex_file,
                     const std::string& tex_macro, std::string& word);
int build_braid_knot(int strings, int steps, const std::string& word);
void write_braid_tex(const std::string& word, const std::string& file_name, const std::string& macro);
// The word after the in-place changes and with "*" made explicit (for tests).
std::string preprocess_braid_word(std::string& word);
// The expanded word, or an empty result with ok false after the parse error (a complete word
// before stray text is returned with trailing_error set).
struct BraidExpansion {
  bool ok = false;
  bool trailing_error = false;
  bool overflow = false;
  bool too_long = false;
  std::string word;
};
BraidExpansion expand_braid_word(const std::string& preprocessed, std::size_t max_length);
extern Vec3 braid_hspace, braid_vspace;
