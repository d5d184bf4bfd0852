#include "core/entangling_password.h"

std::string entangling_password = "Wolfsbane";

std::string masked_password(const std::string& password) { return std::string(password.size(), '*'); }
