// Settings lines as a preferences script holds them ("NAME = VALUE", compound forms too), run as
// lines typed in secure mode would be, then a link built and reported with what they set.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "command/line_executor.h"
#include "core/file_access.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_input();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  {
    UntrustedOrigin origin(UntrustedOrigin::kSecureInput);
    for (int k = 0; k < 64 && std::getline(in, line); ++k) {
      // Only settings (one name, an optional operator, "="): other commands of a script are
      // not what this target reads.
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos || eq > 20 || line.find_first_of(";%#<\"") != std::string::npos) continue;
      std::string name = line.substr(0, eq);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (!name.empty() && std::string("+-*/").find(name.back()) != std::string::npos) name.pop_back();
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name.empty() || name.find(' ') != std::string::npos) continue;
      execute_command_line(line.substr(0, 200));
    }
    par::silent = 1;
    execute_command_line("torus 3 2 40");
    execute_command_line("info");
    execute_command_line("length");
  }
  fuzz::check_link_is_whole();
  return 0;
}
