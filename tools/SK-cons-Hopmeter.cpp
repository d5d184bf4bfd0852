// The knot-distance program as an outside constructor, for the solver's legacy road: the same
// distance routine as the built-in method, run over the constructor protocol.
//
//   SK-cons-Hopmeter BASE PASS CHECK A B TABLE FOLDER FLAGS [more numbers]
//
// CHECK must be the caller check of the solver command; TABLE and FOLDER come escaped ("#"
// and two hexadecimal digits). The answer is the handshake line, then the routine's lines (the
// loader's note, the script of a 3-D query written with its companions into FOLDER), and for a
// children query (A B FLAGS LIMIT) the rpdata line of the pairs it writes into FOLDER, for a
// neighbours query (A B FLAGS) the distances line of its pair file there. An error
// ends the answer as echo lines; the routine's own notes go to standard error.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/tangle/ravelix/hopmeter.h"
#include "../src/tangle/reaction_paths.h"
#include "constructor_answers.h"

namespace {
bool parse_integer(const char* text, int& out) {
  long long v = 0;
  if (!parse_constructor_integer(text, v) || v < -2147483647LL - 1 || v > 2147483647LL) return false;
  out = static_cast<int>(v);
  return true;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '#' && k + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[k + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[k + 2]))) {
      out += static_cast<char>(std::strtol(s.substr(k + 1, 2).c_str(), nullptr, 16));
      k += 2;
    } else {
      out += s[k];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int check = 0;
  if (argc < 9 || !parse_integer(argv[3], check) || check != kHopmeterCallerCheck) {
    std::printf("Hopmeter: not called by the solver command\n");
    return 2;
  }
  std::vector<int> args(2);
  if (!parse_integer(argv[4], args[0]) || !parse_integer(argv[5], args[1])) {
    std::printf("Hopmeter: bad numbers\n");
    return 2;
  }
  const std::string table = unescape(argv[6]), folder = unescape(argv[7]);
  for (int k = 8; k < argc; ++k) {
    int v = 0;
    if (!parse_integer(argv[k], v)) {
      std::printf("Hopmeter: bad number `%s'\n", argv[k]);
      return 2;
    }
    args.push_back(v);
  }
  std::printf("%% Skeinora constructor Hopmeter\n");
  std::fflush(stdout);
  // The routine talks on the console while it loads; here that must not become command lines.
  const int saved = dup(1);
  dup2(2, 1);
  hopmeter_scratch_directory = folder;
  int ok = run_hopmeter(args, table);
  std::string rpdata;
  const bool children_query = args.size() == 4 && (args[2] & 8) == 0;
  if (ok && children_query) ok = write_reaction_children(args[0], args[1], args[3], folder + "/__rpdata00.bin", rpdata);
  // A neighbours query (A B FLAGS): every knot one crossing change away, for list R1.
  std::string distances;
  const bool neighbours_query = args.size() == 3 && (args[2] & 8) == 0;
  if (ok && neighbours_query) {
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    const std::string file = folder + "/__distances00.bin";
    ok = distance_one_knots(args[0], args[1], 1 << 20, pairs) && write_knot_pairs(pairs, file);
    distances = "tsolver distances " + file + " " + std::to_string(pairs.size());
  }
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  for (const std::string& line : hopmeter_output_lines) std::printf("%s\n", line.c_str());
  if (ok && children_query) std::printf("%s\n", rpdata.c_str());
  if (ok && neighbours_query) std::printf("%s\n", distances.c_str());
  if (!ok) print_echo_lines(hopmeter_error_text.empty() ? "Hopmeter failed" : hopmeter_error_text);
  return 0;
}
