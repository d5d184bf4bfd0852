// Knot sonification. Each sample is a point running along the closed knot, one traversal per
// period of the base frequency, so the knot's shape is the tone's timbre; a command may run
// every few cycles (a relaxation step, say) so that the timbre changes while the file grows.
// Sun audio files are stereo (x left, y right), 16-bit or 32-bit float; WAVE files are mono
// 16-bit (y only).
#include "links/sonify.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/window_table.h"

namespace {
// The headers, the length calculation and the samples per cycle all take the rate from here, which
// keeps the playing pitch and the written samples in step.
constexpr int kRate = 44100;
// The first two go unchanged into the encoding word of the Sun header, where 3 means 16-bit linear
// and 6 means 32-bit float. The 8 only selects the WAVE branches here and is not written.
constexpr int kFormatShort = 3, kFormatFloat = 6, kFormatWave = 8;

double sound_base_frequency = 261.63;
int sound_format = kFormatShort;
// The size calculation reads this flag while the sample loop tests sound_format, so the two must
// be set together.
bool sound_float_samples = false;
double sound_max_megabytes = 30.0;
std::string sound_command;  // empty: none
// Counted in cycles. Zero or a negative number keeps the command from running, though its text
// stays set.
int sound_command_interval = 1;
double view_half_width = 1.0, view_half_height = 1.0;
bool writing = false;  // a command run between cycles may not start another file

void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void put_le32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift <= 24; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void put_le16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// The point at parameter t (in beads) along the knot, between bead b and its successor.
Vec3 knot_point(double t) {
  // t must lie in 0 up to, but not including, bead_count, so that truncation gives a valid bead.
  // At t = 2.25 the result is three quarters of bead 2 plus one quarter of its successor.
  const int b = static_cast<int>(t);
  const double f = t - b;
  const Vec3& a = bead_positions[b];
  const Vec3& c = bead_positions[bead_next[b]];
  return Vec3{(1.0 - f) * a.x + f * c.x, (1.0 - f) * a.y + f * c.y, (1.0 - f) * a.z + f * c.z};
}

// Used without graphics: z is dropped and coordinates of -10..+10 fill the range -1..+1. Larger
// ones are clipped later in the 16-bit formats but kept in the float format.
void sample_point_plain(double* x, double* y, double t) {
  const Vec3 p = knot_point(t);
  *x = 0.1 * p.x;
  *y = 0.1 * p.y;
}

// Maps window positions to -1..+1 about the centre: in a view 800 wide, x = 600 gives (600 - 400)
// / 400 = 0.5.
void sample_point_on_screen(double* x, double* y, double t) {
  const Vec3 p = knot_point(t);
  const double object[3] = {p.x, p.y, p.z};
  double window[3] = {0.0, 0.0, 0.0};
  project_to_view_window(window, object);
  *x = (window[0] - view_half_width) / view_half_width;
  *y = (window[1] - view_half_height) / view_half_height;
}

// Stepping through bead numbers traces one closed path only when there is a single component. This
// is tested before writing and again after each command run between cycles.
bool is_proper_knot() { return component_count == 1 && bead_count >= 2; }

void write_knot_sound_file(std::string name, double seconds) {
  if (writing) {
    complain("!a sound file is being written already");
    return;
  }
  if (!is_proper_knot()) {
    complain("!can only sound proper knots");
    return;
  }
  // The finiteness test is needed because a NaN would pass `seconds < 0.0` unnoticed.
  if (!std::isfinite(seconds) || seconds < 0.0) {
    complain_with_double("!bad duration of %g seconds", seconds);
    return;
  }
  // A cycle must be a whole number of samples, which shifts the pitch a little: 44100 / 261.63 =
  // 168.56 becomes 169 samples, hence 260.95 Hz, about 4.5 cents flat.
  const int spc = samples_per_cycle_for(sound_base_frequency);
  const double effective = static_cast<double>(kRate) / spc;
  print_message(format_text("%.2fHz base, %d samples per cycle, %.2fHz effective freq (%.1f cents error)\n",
                            sound_base_frequency, spc, effective,
                            1200.0 * std::log2(effective / sound_base_frequency)));
  // Bytes per sample: two floats, two shorts, or one short in a WAVE file.
  const int bytes = sound_format == kFormatWave ? 2 : sound_float_samples ? 8 : 4;
  const int header = sound_format == kFormatWave ? 44 : 24;
  const double n = kRate * seconds;
  // Tested on the double before any conversion, so the rounding below stays in range and the byte
  // count fits the 32-bit header fields.
  if (n * bytes > 2e9) {
    complain("!File size would exceed 2 Gbyte, aborting...");
    return;
  }
  // Rounding to whole cycles ends the sound where the curve closes. One second at 169 samples per
  // cycle gives 261 cycles, 44109 samples, or 176436 bytes at 4 bytes each. Less than half a cycle
  // gives none, leaving only the header.
  const long long cycles = std::llround(n / spc);
  const long long size = cycles * spc * bytes;
  print_message(format_text("%lld cycles, %.3f seconds, %.2f megabytes (%.2f).\n", cycles,
                            static_cast<double>(cycles * spc) / kRate, static_cast<double>(size + header) / 1e6,
                            n * bytes / 1e6));
  // The limit counts sample bytes without the header, in units of 1e6. The initial 30 allows about
  // 170 seconds of 16-bit stereo.
  if (static_cast<double>(size) > sound_max_megabytes * 1e6) {
    complain_with_double("!File size would exceed %.1f megabytes, aborting...", sound_max_megabytes);
    print_message(
        "You can increase maximum file size with command `sound maxmegs <N>' where <N> is the maximum file size in "
        "megabytes.\n");
    return;
  }
  ensure_extension(sound_format == kFormatWave ? ".wav" : ".au", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  if (sound_format == kFormatWave) {
    write_wave_header(out.file(), 1, kRate, static_cast<std::uint32_t>(size));
  } else {
    std::string head = ".snd";
    // Big-endian words follow the magic: offset of the data (the 24 bytes of this header), data
    // size, encoding, rate and channel count.
    put_be32(head, 24);
    put_be32(head, static_cast<std::uint32_t>(size));
    put_be32(head, static_cast<std::uint32_t>(sound_format));
    put_be32(head, kRate);
    put_be32(head, 2);
    std::fwrite(head.data(), 1, head.size(), out.file());
  }
  void (*sample)(double*, double*, double) = sample_point_plain;
  if (graphics_on) {
    int w = 0, h = 0;
    view_window_size(&w, &h);
    // The size is read once per file, so resizing the window during writing does not change the
    // scale. The fallback of 1.0 avoids a division by zero.
    view_half_width = w > 0 ? w / 2.0 : 1.0;
    view_half_height = h > 0 ? h / 2.0 : 1.0;
    sample = sample_point_on_screen;
  }
  // Every way out of the loop below has to clear this flag, or later `sound` requests would be
  // refused.
  writing = true;
  std::string cycle;
  for (long long c = 0; c < cycles; ++c) {
    cycle.clear();
    for (int s = 0; s < spc; ++s) {
      // t stops short of bead_count, so the first point is not doubled at the next cycle. The bead
      // count is read afresh, so a command may add or remove beads; spc stays fixed, which keeps
      // the size in the header true.
      const double t = static_cast<double>(s) * bead_count / spc;
      double x = 0.0, y = 0.0;
      sample(&x, &y, t);
      // Floats go out unclipped; copying their bits into an integer lets put_be32 fix the byte
      // order.
      if (sound_format == kFormatFloat) {
        for (const double v : {x, y}) {
          const float f = static_cast<float>(v);
          std::uint32_t bits = 0;
          std::memcpy(&bits, &f, sizeof bits);
          put_be32(cycle, bits);
        }
      } else if (sound_format == kFormatWave) {
        put_le16(cycle, static_cast<std::uint16_t>(sample_value(y)));
      } else {
        for (const double v : {x, y}) {
          const auto u = static_cast<std::uint16_t>(sample_value(v));
          cycle.push_back(static_cast<char>(u >> 8));
          cycle.push_back(static_cast<char>(u & 0xFF));
        }
      }
    }
    std::fwrite(cycle.data(), 1, cycle.size(), out.file());
    // With an interval of 5 the command runs after cycles 5, 10 and so on, never before the first
    // cycle.
    if (!sound_command.empty() && sound_command_interval > 0 && (c + 1) % sound_command_interval == 0) {
      // A copy is passed because the line may itself be a `sound command`, which assigns
      // sound_command while the line is being executed.
      execute_command_line(std::string(sound_command));
      // The command may have changed the link into something that has no single path.
      if (!is_proper_knot()) {
        writing = false;
        complain("!the knot is no longer a proper knot, sound file abandoned");
        return;
      }
    }
  }
  writing = false;
  // Only this commit completes the output; the abandoned case above returns without reaching it.
  if (!out.commit()) return;
  const char* kind = sound_format == kFormatShort ? "16-bit shorts.\n"
                     : sound_format == kFormatFloat ? "32-bit floats.\n"
                                                    : "16-bit shorts (mono).\n";
  print_message(format_text("Sound data written to file `%s' as %s", name.c_str(), kind));
}

// The first word is tried as a keyword before it counts as a file name, so a file cannot be called
// `base` or have a name starting with `comm`, `form` or `maxm`.
void sound_command_handler(CommandArgs& a) {
  if (a.argc == 0) {
    if (sound_command.empty())
      print_message("sound command none\n");
    else
      print_message(format_text("sound command \"%s\" %d\n", sound_command.c_str(), sound_command_interval));
    return;
  }
  const std::string& first = a.words[1];
  const std::string& second = a.words[2];
  const char* usage = "sound FILE SECONDS, sound base HZ, sound command LINE [N], sound format WHICH or sound maxm MB";
  if (!no_more_arguments(a, 3, usage)) return;
  if (a.argc == 1) {
    complain(format_text("!sound needs a length in seconds after `%s': %s", first.c_str(), usage));
    return;
  }
  double v = 0;
  int n = 0;
  // The numbers of each form, read before anything is set or written.
  if ((first == "base" || first.rfind("maxm", 0) == 0) && !real_argument(a, 1, "a number", &v)) return;
  if (first.rfind("comm", 0) == 0 && a.argc == 3 &&
      !integer_argument(a, 2, INT_MIN, INT_MAX, "an interval", &n))
    return;
  const bool setting = first == "base" || first.rfind("comm", 0) == 0 || first.rfind("form", 0) == 0 ||
                       first.rfind("maxm", 0) == 0;
  if (!setting && (!positive_real(a, 1, "a length in seconds", &v) || !no_more_arguments(a, 2, usage))) return;
  if (first == "base") {
    const double f = a.doubles[1];
    // These limits keep a cycle between 2205 samples at 20 Hz and 6 at 8000 Hz. A refused value
    // leaves the old frequency in force.
    if (f >= 20.0 && f <= 8000.0) {
      sound_base_frequency = f;
      print_message(format_text("Base frequency set to %.2fHz.\n", f));
    } else {
      complain(format_text("!Frequency of %.2fHz is outside of acceptable range (from %.0f to %.0f Hz).", f, 20.0,
                           8000.0)
                   .c_str());
    }
  } else if (first.rfind("comm", 0) == 0) {
    // An empty string is the "no command" state. Without N the earlier interval stays in force.
    sound_command = match_option(second, "none") ? std::string() : second;
    if (a.argc == 3) sound_command_interval = a.ints[2];
  } else if (first.rfind("form", 0) == 0) {
    if (match_option(second, "float")) {
      sound_format = kFormatFloat;
      sound_float_samples = true;
    } else if (match_option(second, "short")) {
      sound_format = kFormatShort;
      sound_float_samples = false;
    } else if (match_option(second, "wav1")) {
      sound_format = kFormatWave;
      sound_float_samples = false;
    } else {
      complain_with_string("!Unknown format `%s', choose from (float | short | wav).", second.c_str());
    }
  } else if (first.rfind("maxm", 0) == 0) {
    sound_max_megabytes = a.doubles[1];
  } else {
    write_knot_sound_file(first, a.doubles[1]);
  }
}
}  // namespace

void write_wave_header(std::FILE* f, int channels, int rate, std::uint32_t data_bytes) {
  std::string h = "RIFF";
  // The RIFF size leaves out its own 8 bytes of tag and length: 44 - 8 = 36 header bytes plus the
  // data.
  put_le32(h, data_bytes + 36);
  h += "WAVEfmt ";
  put_le32(h, 16);
  put_le16(h, 1);
  put_le16(h, static_cast<std::uint16_t>(channels));
  put_le32(h, static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: mono at 44100 gives 88200 and 2.
  put_le32(h, static_cast<std::uint32_t>(rate * channels * 2));
  put_le16(h, static_cast<std::uint16_t>(channels * 2));
  put_le16(h, 16);
  h += "data";
  put_le32(h, data_bytes);
  std::fwrite(h.data(), 1, h.size(), f);
}

// Bytes are laid out explicitly, so the file is little-endian on any machine.
void write_le16_samples(std::FILE* f, const std::vector<std::int16_t>& samples) {
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (const std::int16_t s : samples) put_le16(bytes, static_cast<std::uint16_t>(s));
  std::fwrite(bytes.data(), 1, bytes.size(), f);
}

std::int16_t sample_value(double v) {
  const double scaled = std::round(v * 32766.0);
  // The limits are tested on the double because converting an out-of-range value to 16 bits is
  // undefined. The result is never -32768, so both ends are symmetric.
  if (!(scaled > -32767.0)) return -32767;  // NaN too
  if (scaled > 32767.0) return 32767;
  return static_cast<std::int16_t>(scaled);
}

// The frequency must be positive; 440 Hz gives 100.23, rounded to 100.
int samples_per_cycle_for(double base_frequency) {
  return static_cast<int>(std::lround(kRate / base_frequency));
}

void register_sound_commands() { register_command("sound", sound_command_handler); }
