/*
 * Shows and hides parts of the spun surface by setting the active flag of its segments; the
 * geometry is not touched. The commands check their words and pass plain numbers on. The latitude
 * function changes only the band it is given, while slicing sets the flags of the whole surface
 * anew, so it undoes earlier bands.
 */
#include "workspace/spun_slicing.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "workspace/four_d.h"

namespace {
// With fewer than two words the checks are skipped, and activate_spun_latitudes makes the
// complaint.
void spactivate_command(CommandArgs& a) {
  double start = 0, stop = 0;
  int value = 0, quiet = 0;
  if (a.argc >= 2 && (!real_argument(a, 0, "a latitude in degrees", &start) ||
                      !real_argument(a, 1, "a latitude in degrees", &stop) ||
                      (a.argc >= 3 && !integer_argument(a, 2, INT_MIN, INT_MAX, "a value", &value)) ||
                      (a.argc >= 4 && !integer_argument(a, 3, INT_MIN, INT_MAX, "a quiet switch", &quiet)) ||
                      !no_more_arguments(a, 4, "spactivate START STOP [VALUE [QUIET]]")))
    return;
  activate_spun_latitudes(value, quiet, a.argc, start, stop);
}
void spslice_command(CommandArgs& a) {
  int v[3] = {0, 0, 0};
  const char* what[3] = {"a pole", "a slice", "a gap"};
  if (!no_more_arguments(a, 3, "spslice POLE SLICE GAP")) return;
  for (int k = 0; k < 3; ++k)
    if (!integer_argument(a, k, INT_MIN, INT_MAX, what[k], &v[k])) return;
  slice_spun_surface(v[0], v[1], v[2]);
}
}  // namespace

void latitude_segment_range(double a, double b, int count, int& first, int& last) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  // Clamped before the conversion, so that no latitude overflows an int.
  const double f = std::clamp((lo + 90.0) / 180.0 * count, 0.0, static_cast<double>(count));
  const double l = std::clamp((hi + 90.0) / 180.0 * count, 0.0, static_cast<double>(count));
  // With 360 segments, latitudes 0 and 45 give 180 and 270, so segments 180 to 269 are meant.
  // Latitude 90 gives the count itself, which is fine as an excluded end.
  first = static_cast<int>(f);
  last = static_cast<int>(l);
}

void activate_spun_latitudes(int value, int quiet, int argc, double start, double stop) {
  if (argc < 2) {
    complain("Command needs at least two parameters (start and stop in                   degrees latitude.");
    return;
  }
  // Without a VALUE word the band is switched on.
  const int stored = argc == 2 ? 1 : value;
  int first = 0, last = 0;
  latitude_segment_range(start, stop, spin_segment_count, first, last);
  if (argc < 4 || quiet == 0)
    print_message(format_text("%s from %d to %d of %d segments.\n", stored ? "Activating" : "Deactivating", first,
                              last, spin_segment_count));
  for (int i = first; i < last; ++i) spin_segments[i].active = static_cast<std::uint8_t>(stored);
  par::dirty = 1;
}

void slice_spun_surface(int pole, int slice, int gap) {
  print_message(format_text("pole = %d, slice = %d, gap = %d\n", pole, slice, gap));
  if (pole < 0 || slice < 0 || gap < 0) {
    complain("!parameters must not be negative.");
    return;
  }
  if (slice == 0 || gap == 0) {
    complain("!last two parameters must be non-zero.");
    return;
  }
  // Products of large arguments could overflow an int, so the index arithmetic is done in long
  // long.
  const long long k = spin_segment_count, n = par::p4dss;
  for (long long i = 0; i < k; ++i) spin_segments[i].active = 1;
  // The limit keeps both pole loops inside the array, even when the two caps overlap.
  const long long p = std::min(k, n * pole);
  for (long long i = 0; i < p; ++i) {
    spin_segments[i].active = 0;
    spin_segments[k - 1 - i].active = 0;
  }
  // With 10 segments per edge, 100 in all, and pole 1, slice 2, gap 1, the period is 30 and shown
  // is 20: 10 to 29 are shown, 30 to 39 hidden, 40 to 59 shown, and so on up to 89.
  const long long period = n * (static_cast<long long>(slice) + gap), shown = n * slice;
  if (p < k - p && period > 0)
    for (long long i = p; i < k - p; ++i) spin_segments[i].active = ((i - p) % period) < shown ? 1 : 0;
  par::dirty = 1;
}

void register_spun_slicing_commands() {
  register_command("spactivate", spactivate_command);
  register_command("spslice", spslice_command);
}
