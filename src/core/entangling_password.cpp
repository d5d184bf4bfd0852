#include "core/entangling_password.h"

#include <sys/stat.h>

#include <fstream>

const char* const kDefaultEntanglingPassword = "Wolfsbane";
const char* const kEntanglingPasswordFile = "entangling-password";
std::string entangling_password = kDefaultEntanglingPassword;

void load_configured_entangling_password(const std::string& folder) {
  if (folder.empty()) return;
  const std::string path = folder + "/" + kEntanglingPasswordFile;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty()) entangling_password = line;
}

std::string masked_password(const std::string& password) { return std::string(password.size(), '*'); }
