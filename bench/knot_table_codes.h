// The DT codes of the shared knot table (the repository's copy), for the benchmarks that draw
// its minimal diagrams: (knot name, code) from 3_1 to 10_165, the code as the `diagram`
// command and Regina's Link::fromDT take it ("4 6 2" for the trefoil).
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::string, std::string>> table_dt_codes() {
  std::ifstream in(std::filesystem::path(SKEINORA_SOURCE_DIR) / "tests/physics/fixtures/knots/knots_upto10.csv");
  std::vector<std::pair<std::string, std::string>> codes;
  std::string line;
  std::getline(in, line);  // the column names: name, crossing_number, dt_code, ...
  while (std::getline(in, line)) {
    // The unknot's code is [], unquoted: only the knots' quoted codes are taken.
    const std::size_t name_end = line.find(','), open = line.find("\"[", name_end), close = line.find(']', open);
    if (name_end == std::string::npos || open == std::string::npos || close == std::string::npos) continue;
    std::string code = line.substr(open + 2, close - open - 2);
    std::replace(code.begin(), code.end(), ',', ' ');
    codes.emplace_back(line.substr(0, name_end), code);
  }
  return codes;
}
