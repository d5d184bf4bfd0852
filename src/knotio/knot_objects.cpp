#include "knotio/knot_objects.h"

std::string knot_name;
