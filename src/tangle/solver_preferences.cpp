/*
 * Turns the solver's display preferences into text lines and takes the values back; the writer
 * compares each group with a literal default, so a changed initial value has to be changed there
 * too.
 */
#include "tangle/solver_preferences.h"

#include <cmath>

#include "core/argument_values.h"
#include "tangle/fraction_zoos.h"
#include "tangle/tsolver.h"

int dist_graph_mode = 1;

void write_ravelix_guiprefs(std::FILE* file) {
  if (!file) return;
  const char* const head = "guipref Ravelix";
  if (solver_settings.zoo_mode != 1 || zoo_size != 5)
    std::fprintf(file, "%s %s %d %d\n", head, "zoo", zoo_size, solver_settings.zoo_mode);
  if (saved_view_scale != 0.35 || saved_tube_radius != 0.4)
    std::fprintf(file, "%s %s %f %f\n", head, "tube", saved_view_scale, saved_tube_radius);
  if (dist_graph_mode != 1) std::fprintf(file, "%s %s %d\n", head, "3drpath", dist_graph_mode);
}

void set_ravelix_guipref(const std::string& key, int i, int j, double x, double y) {
  if (key.empty()) return;
  if (match_option_nocase(key, "zoo")) {
    // The pair is taken whole or not at all: size 5 with mode 3 leaves the size unchanged as well.
    if (i >= 3 && i <= 9 && (j == 1 || j == 2)) zoo_size = i, solver_settings.zoo_mode = j;
  } else if (match_option_nocase(key, "tube")) {
    if (std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0) saved_view_scale = x, saved_tube_radius = y;
  } else if (match_option_nocase(key, "3drpath")) {
    if (i == 1 || i == 2) dist_graph_mode = i;
  }
}
