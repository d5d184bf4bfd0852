/*
 * Translates Conway notation into a postfix string that ends in the letter of a basic polyhedron.
 * conway_to_tcalc_string scans the notation for its polyhedron, rewrites the rest with explicit
 * products and filled-in vertices, and passes that to NotationParser, which builds the postfix
 * text on two stacks. Errors are printed as messages and give an empty optional.
 */
#include "tangle/conway_notation.h"

#include <cctype>
#include <iterator>
#include <vector>

#include "core/messages.h"

namespace {
// Looked up by vertices and stars, by letter, and by position as a slot number. The first match
// wins, so each letter and each pair of vertices and stars must stay unique.
const BasicPolyhedron kPolyhedra[] = {
    {1, 1, 'N', "1*"},  {3, 1, 'S', "3*"},   {6, 1, 'a', "6*"},  {6, 2, 'b', "6**"},
    {6, 3, 'c', "6***"}, {8, 1, 'f', "8*"},  {9, 1, 'g', "9*"},  {10, 1, 'h', "10*"},
    {10, 2, 'j', "10**"}, {10, 3, 'k', "10***"}, {11, 1, 'm', "11*"},
};

void say(const char* text) { print_message(format_text("conway: %s\n", text)); }

bool is_vertex_atom(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'L'); }

// Binding levels, tightest first: "*" (and the postfix signs) 3, "," 2, "." 1.
int level_of(char op) { return op == '*' ? 3 : op == ',' ? 2 : op == '.' ? 1 : 0; }

// Writes the operands before their operator: 3*2 gives 32*, and 2.3 simply gives 23. 2,3 gives
// 2r3r#, and a further ,4 extends that to 2r3r#4r#, because a left side ending in r# is taken as a
// sum still running.
std::string combine(char op, const std::string& l, const std::string& r) {
  switch (op) {
    case '*':
      return l + r + "*";
    case ',':
      if (l.size() >= 3 && l.compare(l.size() - 2, 2, "r#") == 0) return l + r + "r#";
      return l + "r" + r + "r#";
    default:
      return l + r;
  }
}

// The hand-written parser of the notation's grammar: operator precedence over an explicit
// stack, so that deep nesting never recurses.
class NotationParser {
 public:
  // Keeps a reference, so the text must outlive the parser.
  explicit NotationParser(const std::string& text) : text_(text) {}

  // Alternates between expecting an operand and standing after one. The end of the text reads as
  // '\0', which is a syntax error where an operand is due.
  std::optional<std::string> parse() {
    bool expect_operand = true;
    while (true) {
      while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
      const char c = pos_ < text_.size() ? text_[pos_] : '\0';
      ++pos_;
      if (expect_operand) {
        if (is_vertex_atom(c) || c == 'i') {
          if (!push_operand(std::string(1, c))) return overflow();
          expect_operand = false;
        } else if (c == '(') {
          if (!push_operator('(')) return overflow();
        } else {
          return syntax_error();
        }
        continue;
      }
      if (c == '+' || c == '-') {
        // A postfix sign shares the product's level: the pending products come first.
        reduce_while(3);
        // The sign lands behind the whole product: 3*2+ becomes 32*+. A pending comma binds less
        // tightly and stays on the stack, so in 2,3+ the sign belongs to the 3 alone.
        operands_.back() += c;
      } else if (c == '*' || c == ',' || c == '.') {
        // Operators of the same level are applied too, which groups chains from the left, as the
        // running sum in combine needs.
        reduce_while(level_of(c));
        if (!push_operator(c)) return overflow();
        expect_operand = true;
      } else if (c == ')') {
        reduce_while(1);
        if (operators_.empty() || operators_.back() != '(') return syntax_error();
        operators_.pop_back();
        // The marker hides a closing r# from combine. Without it (2,3),4 would be read as the
        // running sum 2,3,4; with it the bracket counts as one finished operand.
        operands_.back() += 'n';
      } else if (c == '\0') {
        reduce_while(1);
        // Only an unclosed bracket can still be on the stack here.
        if (!operators_.empty()) return syntax_error();
        return operands_.back();
      } else {
        return syntax_error();
      }
    }
  }

 private:
  // Both stacks share one limit, so deep nesting ends in a message instead of unbounded growth.
  bool room() const { return operands_.size() + operators_.size() < kParserStackLimit; }
  bool push_operand(std::string s) {
    if (!room()) return false;
    operands_.push_back(std::move(s));
    return true;
  }
  bool push_operator(char c) {
    if (!room()) return false;
    operators_.push_back(c);
    return true;
  }
  // Applies the pending operators binding at least as tightly as `level` (left association).
  void reduce_while(int level) {
    // A bracket stops the reduction, so operators outside it wait until it is closed.
    while (!operators_.empty() && operators_.back() != '(' && level_of(operators_.back()) >= level) {
      const char op = operators_.back();
      operators_.pop_back();
      std::string r = std::move(operands_.back());
      operands_.pop_back();
      operands_.back() = combine(op, operands_.back(), r);
    }
  }
  std::optional<std::string> syntax_error() {
    say("parse error");
    return std::nullopt;
  }
  std::optional<std::string> overflow() {
    say("parser stack overflow");
    return std::nullopt;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  std::vector<std::string> operands_;
  std::vector<char> operators_;
};
}  // namespace

const BasicPolyhedron* find_basic_polyhedron(char letter) {
  for (const BasicPolyhedron& p : kPolyhedra)
    if (p.letter == letter) return &p;
  return nullptr;
}

// The assertion ties the table's size to the slot count, so the range check is enough to stay
// inside the table.
const BasicPolyhedron* basic_polyhedron_slot(int k) {
  static_assert(std::size(kPolyhedra) == kBasicPolyhedronSlots);
  return k >= 0 && k < kBasicPolyhedronSlots ? &kPolyhedra[k] : nullptr;
}

const BasicPolyhedron* find_basic_polyhedron(int vertices, int stars) {
  for (const BasicPolyhedron& p : kPolyhedra)
    if (p.vertices == vertices && p.stars == stars) return &p;
  return nullptr;
}

// The notation "32" becomes 3*2, then 32*, and comes back as 32*N. The early checks set a flag
// instead of returning, so one call can print several messages.
std::optional<std::string> conway_to_tcalc_string(const std::string& notation) {
  // 1. The prefix scan.
  bool error = false, leading_dot = false;
  // phase is 0 at the start, 1 in the leading digits, 2 in the stars after them and 3 from there
  // on. Digits and stars count only in the prefix, dots over the whole text: 6**2.3 gives 1 digit,
  // 2 stars and 1 dot.
  int phase = 0, digits = 0, stars = 0, dots = 0;
  std::size_t star_end = 0;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    const char c = notation[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (phase <= 1) {
        ++digits;
        phase = 1;
      } else {
        phase = 3;
      }
    } else if (c == '*') {
      if (phase == 0) {
        say("Invalid polyhedron specification");
        error = true;
      }
      if (phase <= 2) {
        ++stars;
        phase = 2;
        star_end = i + 1;
      }
    } else if (c == ':' || c == '.') {
      if (phase == 0 && c == '.') leading_dot = true;
      dots += c == ':' ? 2 : 1;
      phase = 3;
    } else {
      phase = 3;
    }
  }
  // 2. The polyhedron.
  int vertices = 1, star_count = 1;
  std::size_t body_start = 0;
  if (digits >= 1 && stars >= 1) {
    long long v = 0;
    // Stopping at a million keeps v within an int; a number that long matches no table entry.
    for (int k = 0; k < digits && v < 1000000; ++k) v = v * 10 + (notation[static_cast<std::size_t>(k)] - '0');
    vertices = static_cast<int>(v);
    star_count = stars;
    body_start = star_end;
    // Dots separate vertices, so n vertices leave room for at most n - 1 of them.
    if (dots >= vertices) {
      say("Too many dots for indicated polyhedron type");
      error = true;
    }
  } else if (dots > 0) {
    vertices = 6;
    // A leading dot selects 6** instead of 6* and separates nothing, so it is taken out of both
    // the count and the body. Thus .2.3 leaves the body 2.3 with one dot, and four vertices are
    // added below to give 231111b.
    if (leading_dot) {
      star_count = 2;
      --dots;
      body_start = 1;
    }
    if (dots >= 6) {
      say("Too many dots for indicated polyhedron type");
      error = true;
    }
  }
  const BasicPolyhedron* poly = find_basic_polyhedron(vertices, star_count);
  if (!poly) {
    say("Unknown polyhedron.");
    error = true;
  }
  if (error) return std::nullopt;
  // 3. The body rewrite.
  std::string body = notation.substr(body_start);
  for (char& c : body) {
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
  std::string text;
  if (body.empty()) {
    // A bare polyhedron still needs a first tangle: 6* starts from "1", gets five more and gives
    // 111111a.
    text = "1";
  } else {
    // Two dots in a row leave out the vertex between them, which is filled with a 1: both 2:3 and
    // 2..3 become 2.1.3.
    bool after_dot = false;
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
      const char c = body[i], d = body[i + 1];
      if (c == ':') {
        text += after_dot ? "1.1." : ".1.";
        after_dot = true;
      } else if (c == '.') {
        text += after_dot ? "1." : ".";
        after_dot = true;
      } else {
        text += c;
        after_dot = false;
        // Writing tangles side by side means a product, which the parser accepts only with its
        // star: 3(2,1) becomes 3*(2,1).
        if ((is_vertex_atom(c) || c == ')' || c == '+' || c == '-') && (is_vertex_atom(d) || d == '(')) text += '*';
      }
    }
    // The loop looks one character ahead and so stops before the last one.
    text += body.back();
  }
  // 4. The omitted vertex tangles.
  for (int k = 0; k < vertices - dots - 1; ++k) text += ".1";
  // 5. and 6. The grammar, then the end markers removed and the polyhedron letter.
  std::optional<std::string> parsed = NotationParser(text).parse();
  if (!parsed) return std::nullopt;
  std::string result;
  // The parser accepts no 'n' as input, so this drops just the bracket markers, whose work is
  // done.
  for (char c : *parsed)
    if (c != 'n') result += c;
  result += poly->letter;
  return result;
}
