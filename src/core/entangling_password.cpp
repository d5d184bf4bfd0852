/*
 * Holds the password setting and lets the first line of a file in the given folder replace its
 * value.
 */
#include "core/entangling_password.h"

#include <cstdio>

#include "core/file_access.h"

const char* const kDefaultEntanglingPassword = "Wolfsbane";
const char* const kEntanglingPasswordFile = "entangling-password";
std::string entangling_password = kDefaultEntanglingPassword;

void load_configured_entangling_password(const std::string& folder) {
  if (folder.empty()) return;
  const std::string path = folder + "/" + kEntanglingPasswordFile;
  std::FILE* in = open_regular_file(path);
  if (!in) return;
  std::string line;
  // c is an int so that a 0xff byte is not taken for EOF.
  for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) line += static_cast<char>(c);
  std::fclose(in);
  // A line holding only a carriage return thus counts as empty.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty()) entangling_password = line;
}

std::string masked_password(const std::string& password) { return std::string(password.size(), '*'); }
