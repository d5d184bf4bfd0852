/*
 * Turns a braid word into beads. parse_braid_word makes the products explicit, expands powers and
 * brackets into a flat run of letters, finds how many strings they need and has build_braid_knot
 * lay one open strand per string by chaining template paths, one path per letter. The templates
 * and the spacing vectors are rebuilt only when the style changes. The style is kept between
 * calls, so a direct call of build_braid_knot draws in the style of the last parse.
 */
#include "tangle/braid_words.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/string_utilities.h"
#include "tangle/conway_notation.h"
#include "tangle/tangle_geometry.h"

// Set by make_braid_templates: the offset between neighbouring strings and the offset of one step.
// Both are zero until the first braid is built.
Vec3 braid_hspace{}, braid_vspace{};

namespace {
using Points = std::vector<Vec3>;
// The path of one strand through one step, from high y to low y: moving one string to the left,
// one to the right, or staying in place.
struct StyleTemplates {
  Points left, right, straight;
};

// The two crossing strands keep apart in z: halfway down, the left mover is at +0.6 and the right
// mover at -0.6.
const Points kCheapLeft = {{5.000056, 4.6, 0}, {2.499956, 0, 0.600013}, {0, -4.6, 0}};
const Points kCheapRight = {{-5, 4.6, 0.000013}, {-2.500044, 0, -0.6}, {0.000056, -4.6, 0.000013}};
const Points kCheapStraight = {{0, 4.6, 0}, {0, -4.6, 0}};
// Has one bead more than the cheap right path, halfway along its lower half; this style takes its
// other two paths from the cheap set.
const Points kLatticeRight = {{-5, 4.6, 0.000013}, {-2.500044, 0, -0.6}, {-1.25, -2.3, -0.3}, {0.000056, -4.6, 0.000013}};
const Points kSmoothLeft = {{5.000056, 4.6, 0},         {5.000056, 3.500025, 0}, {4.70005, 2.249975, 0.10005},
                            {3.899938, 1.000069, 0.199956}, {2.499956, 0, 0.600013}, {1.099975, -1.000069, 0.199956},
                            {0.300006, -2.249975, 0.10005}, {0, -3.500025, 0},       {0, -4.6, 0}};
const Points kSmoothRight = {{-5, 4.6, 0.000013},
                             {-5, 3.500025, 0.000013},
                             {-4.699994, 2.249975, -0.100038},
                             {-3.900025, 1.000069, -0.199944},
                             {-2.500044, 0, -0.6},
                             {-1.100062, -1.000069, -0.199944},
                             {-0.29995, -2.249975, -0.100038},
                             {0.000056, -3.500025, 0.000013},
                             {0.000056, -4.6, 0.000013}};
const Points kSmoothStraight = {{0, 4.6, 0}, {0, 2.3, 0}, {0, 0, 0}, {0, -2.3, 0}, {0, -4.6, 0}};

char style_in_force = 0;
char quality_letter = 'l';
StyleTemplates templates;

void make_braid_templates(char q) {
  // style_in_force starts at 0, which is no style letter, so the first braid does build the
  // templates.
  if (q == style_in_force) return;
  if (q == 'c')
    templates = {kCheapLeft, kCheapRight, kCheapStraight};
  else if (q == 'r')
    templates = {kCheapLeft, kLatticeRight, kCheapStraight};
  else
    templates = {kSmoothLeft, kSmoothRight, kSmoothStraight};
  style_in_force = q;
  for (Points* t : {&templates.left, &templates.right, &templates.straight}) {
    // A copy, because the loop overwrites the front point first. After the shift each path starts
    // at zero and can be added to the last bead of a strand.
    const Vec3 o = t->front();
    for (Vec3& p : *t) p = vsub(p, o);
  }
  // Neighbouring strings swap places in a crossing, so their end points lie two spacings apart.
  // The shifted ends at x = 5.000056 and x = -5.000056 give a spacing of 5.000056, and a step goes
  // 9.2 down in y.
  braid_hspace = vscale(vsub(templates.right.back(), templates.left.back()), 0.5);
  braid_vspace = vscale(vadd(vsub(templates.left.back(), templates.left.front()),
                             vsub(templates.right.back(), templates.right.front())),
                        0.5);
}

bool is_braid_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Tokens of the braid language.
enum class Tok { Letter, Digit, Caret, Star, Open, Close, End, Other };
// Digits count as exponents only after a caret; elsewhere they come out as letters, which is how
// '0' enters as the empty step. Spaces are skipped without ending an exponent, so "a^1 2" reads as
// a^12. The text is held by reference and must outlive the lexer.
struct Lexer {
  const std::string& s;
  std::size_t pos = 0;
  bool after_caret = false;
  char value = 0;
  Tok next() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos >= s.size()) {
      after_caret = false;
      return Tok::End;
    }
    const char c = s[pos++];
    value = c;
    if (std::isdigit(static_cast<unsigned char>(c))) return after_caret ? Tok::Digit : Tok::Letter;
    if (is_braid_letter(c)) {
      after_caret = false;
      return Tok::Letter;
    }
    if (c == '^') {
      after_caret = true;
      return Tok::Caret;
    }
    after_caret = false;
    if (c == '*') return Tok::Star;
    if (c == '(') return Tok::Open;
    if (c == ')') return Tok::Close;
    return Tok::Other;
  }
};
}  // namespace

// Replaces '@' and square brackets in the caller's string, which the TeX writer reads later, but
// puts the stars only into the returned copy. c^3aB(cd)^3 comes back as c^3*a*B*(c*d)^3.
std::string preprocess_braid_word(std::string& word) {
  for (char& c : word) {
    if (c == '@') c = '^';
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    out += c;
    if (i + 1 >= word.size()) break;
    const char d = word[i + 1];
    if (d != '^' && d != '*' && c != '(' && c != '^' && c != '*' && (d == '(' || is_braid_letter(d))) out += '*';
  }
  return out;
}

// Works in two states: expecting an operand (a letter or an opening bracket), or standing after
// one. A result with ok false and neither overflow nor too_long set is a parse error.
BraidExpansion expand_braid_word(const std::string& text, std::size_t max_length) {
  // Operator precedence over explicit stacks: "^" binds tighter than "*", "*" associates to
  // the left, and nesting never recurses.
  BraidExpansion r;
  Lexer lex{text};
  std::vector<std::string> operands;
  std::vector<char> operators;  // '(' or '*'
  // Joins the pending products back to the nearest bracket. The right operand is on top of the
  // stack, and it is appended to the left one because the order of generators matters in a braid.
  auto reduce_products = [&] {
    while (!operators.empty() && operators.back() == '*') {
      operators.pop_back();
      std::string right = std::move(operands.back());
      operands.pop_back();
      operands.back() += right;
    }
  };
  bool expect_operand = true;
  Tok t = lex.next();
  while (true) {
    if (operands.size() + operators.size() >= kParserStackLimit) {
      r.overflow = true;
      return r;
    }
    if (expect_operand) {
      if (t == Tok::Letter) {
        operands.emplace_back(1, lex.value);
        expect_operand = false;
      } else if (t == Tok::Open) {
        operators.push_back('(');
      } else {
        // Reached for a missing operand, as in an empty word, "a*" or "()".
        return r;
      }
      t = lex.next();
      continue;
    }
    if (t == Tok::Caret) {
      t = lex.next();
      if (t != Tok::Digit) return r;
      long long n = 0;
      while (t == Tok::Digit) {
        // The value stops growing at 10^12, so a long run of digits cannot overflow n.
        n = std::min<long long>(n * 10 + (lex.value - '0'), 1000000000000LL);
        t = lex.next();
      }
      std::string& w = operands.back();
      // The expansion is bounded before it is made: a huge exponent is refused, not allocated.
      if (!w.empty() && static_cast<long long>(w.size()) * n > static_cast<long long>(max_length)) {
        r.too_long = true;
        return r;
      }
      // The power applies to the top operand, which is a whole group once its bracket is closed:
      // (cd)^3 repeats "cd" to cdcdcd, and 2 * 3 = 6 is what was checked against the limit.
      std::string rep;
      rep.reserve(w.size() * static_cast<std::size_t>(n));
      for (long long k = 0; k < n; ++k) rep += w;
      w = std::move(rep);
      continue;
    }
    if (t == Tok::Star) {
      // Reducing before the push leaves at most one pending star per bracket level, so the stacks
      // grow with nesting and not with the length of the word.
      reduce_products();
      operators.push_back('*');
      expect_operand = true;
      t = lex.next();
      continue;
    }
    // A closing bracket with no open one fails this test and falls through to the finished word,
    // where it counts as stray text.
    if (t == Tok::Close && std::find(operators.begin(), operators.end(), '(') != operators.end()) {
      reduce_products();
      operators.pop_back();
      t = lex.next();
      continue;
    }
    // A complete word stands alone before this token: it is the braid, and anything but the
    // end is an error after it.
    reduce_products();
    // What is left after the reduction can only be an unclosed bracket.
    if (!operators.empty()) return r;
    // Powers were checked as they were made, but products were joined unchecked, so the total is
    // tested here.
    if (operands.back().size() > max_length) {
      r.too_long = true;
      return r;
    }
    r.ok = true;
    r.trailing_error = t != Tok::End;
    r.word = std::move(operands.back());
    return r;
  }
}

// Lays n open strands through the letters of word. g serves only to centre the braid, so it should
// equal the length of word, as both callers in these sources pass it. Returns 0 with the store
// untouched when the braid does not fit.
int build_braid_knot(int n, int g, const std::string& word) {
  make_braid_templates(quality_letter);
  const std::size_t largest = std::max({templates.left.size(), templates.right.size(), templates.straight.size()});
  const int limit = bead_capacity - static_cast<int>(largest) - 2;
  // Half the braid's full extent, taken back from zero. With 3 strings and 1 step the first strand
  // starts at x = -5.000056, y = 4.6, and the middle one at x = 0.
  const Vec3 origin = vscale(vadd(vscale(braid_hspace, n - 1), vscale(braid_vspace, g)), -0.5);
  if (par::Debug) {
    std::printf("hspace is %.3f %.3f %.3f\n", braid_hspace.x, braid_hspace.y, braid_hspace.z);
    std::printf("vspace is %.3f %.3f %.3f\n", braid_vspace.x, braid_vspace.y, braid_vspace.z);
    std::printf("origin is %.3f %.3f %.3f\n", origin.x, origin.y, origin.z);
  }
  if (component_capacity - 2 < n) {
    complain("!too many strings in braid to make knot");
    return 0;
  }
  // The beads are counted before anything is built: a braid beyond the limit leaves the store
  // as it was.
  long long total = 0;
  // Follows each strand's position p through the word exactly as the building loop below does; a
  // change to one loop must be made in the other, or the count no longer guards the bead arrays.
  for (int i = 0; i < n; ++i) {
    int p = i;
    total += 1;
    for (char c : word) {
      // k is the left string of the crossing. An empty step uses -2, not -1: with -1 the test p ==
      // k + 1 would match string 0 and send it left.
      const int k = c == '0' ? -2 : std::islower(static_cast<unsigned char>(c)) ? c - 'a' : c - 'A';
      if (p == k) {
        // A path's first point falls on the bead already there, hence the minus one. Three smooth
        // strings with the word "a" take 9 + 9 + 5 = 23 beads.
        total += static_cast<long long>(templates.right.size()) - 1, ++p;
      } else if (p == k + 1) {
        total += static_cast<long long>(templates.left.size()) - 1, --p;
      } else {
        total += static_cast<long long>(templates.straight.size()) - 1;
      }
    }
  }
  if (total > limit) {
    complain_with_int("!too many beads in braid, limit is %d", limit);
    return 0;
  }
  bead_count = 0;
  component_count = 0;
  for (int i = 0; i < n; ++i) {
    ComponentRecord& r = component_table[static_cast<std::size_t>(component_count)];
    r.first = bead_count;
    // Strands are built one after another, so each component fills a gapless range of beads from
    // first to last.
    bead_positions[bead_count] = vadd(origin, vscale(braid_hspace, i));
    bead_velocities[bead_count] = bead_forces[bead_count] = Vec3{};
    bead_rmass[bead_count] = 1.0;
    ++bead_count;
    int p = i;
    for (char c : word) {
      const bool inverse = std::isupper(static_cast<unsigned char>(c)) != 0;
      const int k = c == '0' ? -2 : inverse ? c - 'A' : c - 'a';
      const Points* tp = &templates.straight;
      if (p == k) {
        tp = &templates.right, ++p;
      } else if (p == k + 1) {
        tp = &templates.left, --p;
      }
      const Vec3 base = bead_positions[bead_count - 1];
      for (std::size_t j = 1; j < tp->size(); ++j) {
        Vec3 q = vadd(base, (*tp)[j]);
        // The strand is at z = 0 at both ends of a step, so negating z mirrors just this crossing:
        // the strand that passed over now passes under.
        if (inverse) q.z = -q.z;
        bead_positions[bead_count] = q;
        bead_velocities[bead_count] = bead_forces[bead_count] = Vec3{};
        bead_rmass[bead_count] = 1.0;
        ++bead_count;
      }
    }
    r.last = bead_count - 1;
    // The strands are left open; closing them is up to the caller.
    r.closed = 0;
    ++component_count;
  }
  // Done after the loop, when every component record has its first and last bead.
  link_all_components();
  knot_changed();
  return 1;
}

void write_braid_tex(const std::string& word, const std::string& file_name, const std::string& macro) {
  std::string name = file_name;
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tex") != 0) name += ".tex";
  std::string out = "\\def\\" + macro + "{$ ";
  char last_letter = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c == '(' || c == '[') {
      out += "(";
    } else if (c == ')' || c == ']') {
      out += ")";
    } else if (c == '*') {
      out += " \\relax ";
    } else if (c == '0') {
    } else if (is_braid_letter(c)) {
      const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
      out += format_text("\\sigma_{%d}", (upper ? c - 'A' : c - 'a') + 1);
      // A capital is an inverse. Standing alone it gets its own exponent, so B gives
      // \sigma_{2}^{-1}; before a caret the sign moves into the exponent written next, so B^3
      // gives \sigma_{2}^{-3}.
      if (upper && (i + 1 >= word.size() || word[i + 1] != '^')) out += "^{-1} ";
      last_letter = c;
    } else if (c == '^') {
      out += "^{";
      if (std::isupper(static_cast<unsigned char>(last_letter))) out += "-";
      while (i + 1 < word.size() && std::isdigit(static_cast<unsigned char>(word[i + 1]))) out += word[++i];
      out += "}";
    }
  }
  out += " $}\n";
  if (!write_whole_file_on_path(name, out, true)) return;
  print_message(format_text("TeX written to file `%s'.\n", name.c_str()));
}

int parse_braid_word(char quality, int strings_asked, bool tex_wanted, const std::string& tex_file,
                     const std::string& tex_macro, std::string& word) {
  // Stored before the word is parsed, so the style holds for later direct builds even if this word
  // is refused.
  quality_letter = quality;
  const std::string pre = preprocess_braid_word(word);
  if (par::Debug) {
    std::string line = format_text("quality = %c, nstr = %d ", quality, strings_asked);
    if (tex_wanted) line += format_text("TeXfile = %s, TeXmacro = %s", tex_file.c_str(), tex_macro.c_str());
    print_message(line);
    print_message_string("\nBraid word: " + word + "\n");
    print_message_string("Preprocessed: " + pre + "\n");
  }
  int result = 0;
  // A strand gains at least one bead per letter, so a word longer than the bead capacity could not
  // be built anyway. The max keeps a negative capacity from turning into a huge unsigned limit.
  const BraidExpansion e = expand_braid_word(pre, static_cast<std::size_t>(std::max(bead_capacity, 0)));
  if (e.overflow) {
    print_message(" *** Braid error: parser stack overflow\n");
  } else if (e.too_long) {
    complain_with_int("!braid word expands beyond the bead limit of %d", bead_capacity);
  } else if (!e.ok) {
    print_message(" *** Braid error: parse error\n");
  } else {
    bool letters_only = true;
    int needed = 0;
    for (char c : e.word) {
      if (c == '0') {
        needed = std::max(needed, 1);
      } else if (std::islower(static_cast<unsigned char>(c))) {
        // Letter number i, counted from 0, crosses strings i and i + 1, so it needs i + 2 of them:
        // 'c' gives 4.
        needed = std::max(needed, c - 'a' + 2);
      } else if (std::isupper(static_cast<unsigned char>(c))) {
        needed = std::max(needed, c - 'A' + 2);
      } else {
        // Digits other than 0 pass the expansion as letters and are refused here.
        letters_only = false;
      }
    }
    if (!letters_only) {
      complain("!syntax error in braid word");
    } else {
      // A number asked for can add idle strings but cannot take away needed ones; the -1 for "not
      // given" loses to any letter.
      const int strings = std::max(needed, strings_asked);
      result = build_braid_knot(strings, static_cast<int>(e.word.size()), e.word);
      if (result && par::verbose >= 2)
        print_message_string(format_text("%d string braid with %d generators (%d beads)\n", strings,
                                         static_cast<int>(e.word.size()), bead_count) +
                             e.word + "\n");
    }
    // Stray text after a complete word is reported, but the braid made from that word stays and
    // the result is still 1.
    if (e.trailing_error) print_message(" *** Braid error: parse error\n");
  }
  // The TeX is made from the word as typed, apart from the replaced characters, so (cd)^3 keeps
  // its bracket and power instead of being spelled out.
  if (tex_wanted) write_braid_tex(word, tex_file, tex_macro);
  return result;
}
