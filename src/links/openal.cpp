// OpenAL sound sources. A table of sources, each looping one mono sample, stands in the 3-D
// scene: at a fixed place, or riding on a bead (a given bead, or the first or last bead of a
// component). While the knot relaxes the attached sources follow their beads and take their
// velocities, so that OpenAL's Doppler shift makes the motion audible. The listener stands at
// the origin and keeps its orientation or turns with the view.
//
// Without a sound device `oal init` complains and OpenAL stays off: every later option that
// needs it says so, instead of pretending to play.
#include "links/openal.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command/line_executor.h"
#include "command/if_until.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"
#include "physics/relaxation_step.h"
#include "render/view_rotation.h"

// Set to 1 at the very end of init_openal, when device and context both exist, and back to 0 as
// the last step of close_openal.
int openal_on = 0;

namespace {
// Bit in SoundSource::flags: update_sound_sources moves a source only when this bit is set and the
// source is on.
constexpr std::uint32_t kAttachedFlag = 8;
// The kind decides how attach_index is read: as a bead number for kKindBead, as a component number
// for the two component kinds.
constexpr int kKindFixed = 0, kKindBead = 1, kKindFirstOfComponent = 2, kKindLastOfComponent = 3;

// One slot of the table. Its sound file, position and attachment outlive an "off", so a later "on"
// uses them again; al_source and al_buffer name live OpenAL objects only while the source is on.
struct SoundSource {
  bool on = false;
  std::uint32_t flags = 0;
  // May be negative or too large for the present knot, because attached_bead wraps it at each use.
  int attach_index = 0;
  int attach_kind = kKindFixed;
  // Both fade times are in seconds on the clock of seconds_since_start, not relative to the moment
  // the source was turned on.
  double fade_start = 0.0;
  double fade_end = 0.0;
  std::string sound_file;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float velocity[3] = {0.0f, 0.0f, 0.0f};
  float pitch = 1.0f;
  // The gain aimed at once the fade is over, between 0 and 1; relative changes multiply this
  // value, not the one reached part way through a fade.
  float target_gain = 1.0f;
  // The gain last handed to OpenAL. A real gain is not negative, so -1 differs from it and forces
  // the next apply_source_fade_gain to send.
  float current_gain = -1.0f;
  ALuint al_source = 0;
  ALuint al_buffer = 0;
};

std::vector<SoundSource> sound_sources;  // empty until an `oal` command needs it
// The size the table gets when run_oal_options next finds it empty; changing it means closing
// OpenAL and clearing the table, as set_max_sources does.
int max_sound_sources = 64;
// While true, close_openal refuses to work, so code that must close regardless clears this first.
bool openal_persistent = false;
bool listener_follows_view = false;
bool reverse_positions = false;
int selected_source = -1;  // -1: the listener
// Gathered by "attach" and handed over by "on". Selecting a source or the listener sets it back to
// 0, so "oal source 3 attach bead 10 on" needs that order. It lasts from one command to the next.
std::uint32_t pending_source_flags = 0;
int active_source_count = 0;
double fade_in_delay = 0.0;
// With no delay, a duration of zero or less means no fade: at time 10 the default puts the fade's
// end at -98, already past, and fade_in_gain returns the full target.
double fade_in_duration = -108.0;
double velocity_multiplier = 1.0;
// Only a limit above zero is applied, so the negative default leaves velocities unlimited.
double velocity_limit = -1.08;
// Copy of what OpenAL was last told, "at" vector first and "up" vector second;
// send_listener_orientation compares against it to skip needless calls.
float listener_orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
ALCdevice* al_device = nullptr;
ALCcontext* al_context = nullptr;

// Brings any index into 0..n-1, negative ones too, where a plain % would stay negative: wrap(-1,
// 5) is (-1 + 5) % 5 = 4, and wrap(7, 5) is 2. An n of zero or less gives 0.
int wrap(int value, int n) { return n <= 0 ? 0 : ((value % n) + n) % n; }

// The complaining form of the check. Options that can quietly do without sound test openal_on
// directly instead.
bool openal_required() {
  if (openal_on) return true;
  complain("!OpenAL not initialized, use the command `oal init'");
  return false;
}

// Runs at each successful init_openal, so fade, velocity and "screen" settings made before "oal
// init" are lost. The persistent and reverse switches are not touched.
void set_default_motion_settings() {
  fade_in_delay = 0.0;
  fade_in_duration = -108.0;
  velocity_multiplier = 1.0;
  velocity_limit = -1.08;
  listener_follows_view = false;
}

void init_openal() {
  // A second "init" keeps the running device, its sources and the motion settings as they are.
  if (openal_on) return;
  al_device = alcOpenDevice(nullptr);
  if (!al_device) {
    complain("!no sound device for OpenAL, it stays off");
    return;
  }
  al_context = alcCreateContext(al_device, nullptr);
  if (!al_context || !alcMakeContextCurrent(al_context)) {
    // The context goes before its device, and both pointers return to null, so that a later "init"
    // can start afresh.
    if (al_context) alcDestroyContext(al_context);
    alcCloseDevice(al_device);
    al_context = nullptr;
    al_device = nullptr;
    complain("!OpenAL could not make a context on the sound device, it stays off");
    return;
  }
  alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
  alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  const float orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
  // The copy must be rewritten for each new context; a stale one from an earlier context could
  // make send_listener_orientation skip a call that is needed.
  std::copy(orientation, orientation + 6, listener_orientation);
  alListenerfv(AL_ORIENTATION, listener_orientation);
  // A factor of 0 means no Doppler shift, so bead motion changes no pitch until "oal doppler"
  // gives a factor above 0.
  alDopplerFactor(0.0f);
  alDopplerVelocity(1.0f);
  // Set only now, so that each failure above leaves OpenAL marked as off.
  openal_on = 1;
  set_default_motion_settings();
}

// Also used to undo a half-finished "on", when s.on is still false but both OpenAL objects exist.
// The context must still be current.
void stop_source(SoundSource& s) {
  s.on = false;
  alSourceStop(s.al_source);
  // The source goes first: OpenAL refuses to delete a buffer that is still attached to a source.
  alDeleteSources(1, &s.al_source);
  alDeleteBuffers(1, &s.al_buffer);
}

void all_sound_sources_off() {
  for (SoundSource& s : sound_sources) {
    // Tested inside the loop so that an empty table ends without a word, while a filled one with
    // OpenAL off brings one complaint and not one per slot.
    if (!openal_required()) break;
    if (s.on) stop_source(s);
  }
  active_source_count = 0;
}

// Takes things down in the reverse order of init_openal. Does nothing when OpenAL is off, so it
// may be called more than once.
void close_openal() {
  if (!openal_on) return;
  if (openal_persistent) {
    complain("!persistent is on, use `oal persistent off' to turn off");
    return;
  }
  // Must come while the context is current and openal_on is still 1; otherwise
  // all_sound_sources_off would stop at its check and leave slots marked on.
  all_sound_sources_off();
  // The context is released as current before it is destroyed, since OpenAL does not destroy a
  // current context.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(al_context);
  alcCloseDevice(al_device);
  al_context = nullptr;
  al_device = nullptr;
  openal_on = 0;
}

// A reset respects the persistent switch: sound then stays on and the user gets the complaint.
void close_openal_on_reset() { close_openal(); }

// Leaving the program closes the device even when persistent: a device left open loses what
// its driver has not yet written (a wave file's sizes, for one).
void close_openal_at_exit() {
  // Without this close_openal would refuse and return with the device still open.
  openal_persistent = false;
  close_openal();
}

// Works out the gain for this moment and tells OpenAL only when it changed, so calling it at each
// update costs little once the fade is over. The source must have a live al_source.
void apply_source_fade_gain(int index, double now) {
  SoundSource& s = sound_sources[static_cast<std::size_t>(index)];
  const float g = fade_in_gain(now, s.fade_start, s.fade_end, s.target_gain);
  if (g != s.current_gain) {
    s.current_gain = g;
    alSourcef(s.al_source, AL_GAIN, g);
  }
}

// The bead a source rides on, inside the knot as it is now.
int attached_bead(const SoundSource& s) {
  const int nb = std::max(bead_count, 1), nc = std::max(component_count, 1);
  if (s.attach_kind == kKindFirstOfComponent || s.attach_kind == kKindLastOfComponent) {
    // With no components in the table there is nothing to index, so bead 0 stands in.
    if (component_count < 1) return 0;
    // The component number wraps: "attach ecomp -1" in a knot of 3 components means component 2,
    // and so its last bead.
    const ComponentRecord& c = component_table[static_cast<std::size_t>(wrap(s.attach_index, nc))];
    return s.attach_kind == kKindFirstOfComponent ? c.first : c.last;
  }
  // Bead 120 in a knot of 100 beads becomes bead 20, so a source keeps a valid bead when the knot
  // shrinks under it.
  return wrap(s.attach_index, nb);
}

// Returns true only when it did what was asked; turning off a source that is already off gives
// false. Turning on goes buffer, sample, source, properties, play, and a failure once the source
// exists leaves through stop_source, which frees both objects.
bool set_sound_source_on(bool on, std::uint32_t flags, int index) {
  if (!openal_required()) return false;
  if (index == -1) {
    complain("!listener is always on!");
    return false;
  }
  SoundSource& s = sound_sources[static_cast<std::size_t>(index)];
  if (!on) {
    if (!s.on) return false;
    stop_source(s);
    return true;
  }
  // A source already on is restarted. Its old objects must go first, because the calls below
  // overwrite their names in the slot. If the restart then fails, the source stays off.
  if (s.on) stop_source(s);
  if (s.sound_file.empty()) {
    complain_with_int("!no sound file set for source %d", index);
    return false;
  }
  // OpenAL keeps an error until it is read, so this clears any old one and the next check speaks
  // for alGenBuffers.
  alGetError();
  alGenBuffers(1, &s.al_buffer);
  if (alGetError() != AL_NO_ERROR) return false;
  std::vector<std::uint8_t> data;
  int frequency = 0;
  // A source without its sample would play silence while claiming to be on.
  if (!read_wav_file(s.sound_file, data, frequency)) {
    // No source exists yet, so only the buffer is given back here.
    alDeleteBuffers(1, &s.al_buffer);
    return false;
  }
  alBufferData(s.al_buffer, AL_FORMAT_MONO16, data.data(), static_cast<ALsizei>(data.size()), frequency);
  alGenSources(1, &s.al_source);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &s.al_buffer);
    complain("!alGenSources() failed");
    return false;
  }
  const double now = seconds_since_start();
  alSourcei(s.al_source, AL_BUFFER, static_cast<ALint>(s.al_buffer));
  alSourcef(s.al_source, AL_PITCH, 1.0f);
  s.pitch = 1.0f;
  s.target_gain = 1.0f;
  // Forgets the gain of an earlier run, so the first gain is sent even if it equals the old one.
  s.current_gain = -1.0f;
  s.fade_start = now + fade_in_delay;
  // Turned on at 20 with delay 1 and duration 4, the fade runs from 21 to 25: the gain is 0 until
  // 21, 0.5 at 23 and 1 from 25 on.
  s.fade_end = s.fade_start + fade_in_duration;
  apply_source_fade_gain(index, now);
  // An attached source also begins at the stored position; the next update_sound_sources moves it
  // to its bead.
  alSourcefv(s.al_source, AL_POSITION, s.position);
  alSourcefv(s.al_source, AL_VELOCITY, s.velocity);
  alSourcei(s.al_source, AL_LOOPING, AL_TRUE);
  if (alGetError() != AL_NO_ERROR) {
    complain("!failed to set source properties");
    stop_source(s);
    return false;
  }
  // Played only after gain, position and velocity are set, so it is not heard for a moment with
  // OpenAL's default values.
  alSourcePlay(s.al_source);
  if (alGetError() != AL_NO_ERROR) {
    complain("!sumthin' bad happned!");
    stop_source(s);
    return false;
  }
  // Recorded only on success. "off" does not clear the flags, so randomize_source_beads also
  // reaches attached sources that are off.
  s.flags = flags;
  s.on = true;
  if (flags & kAttachedFlag)
    print_message(format_text("source %d attached to bead %d turned on\n", index, attached_bead(s)));
  else
    print_message(format_text("source %d at position (%.3f, %.3f, %.3f) turned on\n", index, s.position[0],
                              s.position[1], s.position[2]));
  active_source_count += 1;
  return true;
}

// Needs a source that is on, since al_source means nothing otherwise; set_one_pitch_or_gain checks
// that.
void send_pitch(int index, float pitch) {
  SoundSource& s = sound_sources[static_cast<std::size_t>(index)];
  alSourcef(s.al_source, AL_PITCH, pitch);
  s.pitch = pitch;
  if (par::verbose) print_message(format_text("pitch source #%d set to %f\n", index, pitch));
}

void send_gain(int index, double value) {
  SoundSource& s = sound_sources[static_cast<std::size_t>(index)];
  // Changing the target during a fade keeps the fade's times: half way through, a new target of
  // 0.5 sounds at 0.25 and goes on rising.
  s.target_gain = static_cast<float>(std::clamp(value, 0.0, 1.0));
  apply_source_fade_gain(index, seconds_since_start());
  if (par::verbose) print_message(format_text("gain source #%d set to %f\n", index, s.target_gain));
}

// One target (or all) without the "dup" form.
void set_one_pitch_or_gain(bool pitch, bool all, int target, bool relative, double value) {
  const int n = static_cast<int>(sound_sources.size());
  for (int k = all ? 0 : target; k < (all ? n : target + 1); ++k) {
    // Slots outside the table and sources that are off are passed over without a complaint, which
    // lets "all" and the "dup" loop run over the whole table.
    if (k < 0 || k >= n || !sound_sources[static_cast<std::size_t>(k)].on) continue;
    const SoundSource& s = sound_sources[static_cast<std::size_t>(k)];
    if (pitch)
      send_pitch(k, static_cast<float>(relative ? value * s.pitch : value));
    else
      send_gain(k, relative ? value * s.target_gain : value);
  }
}

// The word after the source is either the value itself or a mode holding letters: "pitch 5 1.5"
// sets 1.5, while "pitch 5 r 1.5" multiplies the present pitch by 1.5.
void set_source_pitch_or_gain(bool pitch, const std::string& source, int index, const std::string& mode,
                              double value, double value2) {
  const int n = static_cast<int>(sound_sources.size());
  if (match_option(source, "dup")) {
    const long long copies = std::llround(value);
    if (copies < 1) {
      complain_with_int("!ridiculous value of `%d' supplied", copies);
      return;
    }
    // Asking for more originals than there are slots leaves nothing to copy to, so the loop below
    // does not run.
    const int N = static_cast<int>(std::min<long long>(copies, n));
    for (int j = 0; N + j < n; ++j) {
      // The first N sources repeat over the rest: with N = 3, source 3 takes from 0, 4 from 1, 5
      // from 2 and 6 from 0 again.
      const SoundSource& from = sound_sources[static_cast<std::size_t>(j % N)];
      set_one_pitch_or_gain(pitch, false, N + j, false, pitch ? from.pitch : from.target_gain);
    }
    return;
  }
  const bool relative = mode.find('r') != std::string::npos;
  double v = relative ? value2 : value;
  const bool all = match_option(source, "all");
  int target = index;
  if (!all && match_option(source, "random")) target = rand_integer(0, std::max(active_source_count, 1));
  if (mode.find('c') != std::string::npos) {
    if (!pitch) {
      complain("!cents option only makes sense for adjusting pitch");
      return;
    }
    // 1200 cents make an octave, so 1200 gives a multiplier of 2 and -1200 gives 0.5. With "c"
    // alone the result becomes the pitch; with "r" as well it multiplies the present one.
    v = std::pow(2.0, value2 / 1200.0);
    if (par::verbose) print_message(format_text("%f cents equivalent to pitch multiplier of %f\n", value2, v));
  }
  set_one_pitch_or_gain(pitch, all, target, relative, v);
}

// Swaps pitches in the table first and tells OpenAL once at the end. Only sources that are on
// trade, so the set of sounding pitches stays the same and just changes hands.
void shuffle_source_pitches() {
  const int n = static_cast<int>(sound_sources.size());
  for (int round = 0; round < 108; ++round) {
    const int a = rand_integer(0, 10), b = rand_integer(0, 10);
    // The table can be as short as 10 slots, so each draw is checked against its size.
    if (a == b || a >= n || b >= n) continue;
    SoundSource& sa = sound_sources[static_cast<std::size_t>(a)];
    SoundSource& sb = sound_sources[static_cast<std::size_t>(b)];
    if (sa.on && sb.on) std::swap(sa.pitch, sb.pitch);
  }
  for (SoundSource& s : sound_sources)
    if (s.on) alSourcef(s.al_source, AL_PITCH, s.pitch);
}

// Gives bead riders a new bead, heard at the next update. Sources tied to a component's end keep
// their place.
void randomize_source_beads() {
  if (!openal_on) return;
  for (SoundSource& s : sound_sources)
    if ((s.flags & kAttachedFlag) && s.attach_kind == kKindBead)
      s.attach_index = static_cast<int>(bead_count * rand_uniform());
}

void print_source_velocities() {
  if (!openal_on) return;
  for (std::size_t k = 0; k < sound_sources.size(); ++k) {
    const SoundSource& s = sound_sources[k];
    if (!s.on) continue;
    // Uses the stored velocity, which already has the multiplier and the limit applied, so this is
    // what OpenAL was last given.
    const double m = std::sqrt(double(s.velocity[0]) * s.velocity[0] + double(s.velocity[1]) * s.velocity[1] +
                               double(s.velocity[2]) * s.velocity[2]);
    print_message(format_text("source #%d: velocity magnitude = %f\n", static_cast<int>(k), m));
  }
}

void set_source_sound_file(std::string name, int index) {
  if (index < 0) {
    complain("!select a source first: the listener has no sound file");
    return;
  }
  // Comes before the trial opening, so that the name tested and the name stored are the same.
  ensure_extension(".wav", name);
  FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return;
  if (!f) {
    complain_with_string("!file `%s' cannot be opened", name.c_str());
    return;
  }
  // The file was opened just to show that it can be; its content is read and checked by
  // read_wav_file at the next "on". A source now playing keeps its old sample until then.
  std::fclose(f);
  sound_sources[static_cast<std::size_t>(index)].sound_file = name;
  print_message(format_text("sound file for source %d set to `%s'\n", index, name.c_str()));
}

// Asks OpenAL for the values instead of using listener_orientation, so a context must be current.
void print_listener() {
  float p[3] = {0.0f, 0.0f, 0.0f}, o[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  alGetListenerfv(AL_POSITION, p);
  alGetListenerfv(AL_ORIENTATION, o);
  print_message(format_text("location = (%.2f, %.2f, %.2f), ", p[0], p[1], p[2]));
  print_message(format_text("at = (%.2f, %.2f, %.2f), up = (%.2f, %.2f, %.2f), fixed to %s\n", o[0], o[1], o[2], o[3],
                            o[4], o[5], listener_follows_view ? "screen" : "space"));
}

void send_listener_orientation(const float o[6]) {
  if (std::equal(o, o + 6, listener_orientation)) return;
  std::copy(o, o + 6, listener_orientation);
  alListenerfv(AL_ORIENTATION, listener_orientation);
}

// word is the index of the argument word N.
void set_max_sources(CommandArgs& a, int word) {
  if (word <= a.argc) {
    const int n = a.ints[static_cast<std::size_t>(word - 1)];
    if (n < 10 || n > 256) {
      complain_with_int("!absurd value of `%d' ignored", n);
      return;
    }
    if (n != max_sound_sources) {
      // The switch is cleared first because the close must happen: the slots own OpenAL objects,
      // and clearing the table before they are freed would lose their names.
      openal_persistent = false;
      close_openal();
      max_sound_sources = n;
      // All sound files and attachments go with the old table. The next run_oal_options makes one
      // of the new size, and "oal init" is needed again.
      sound_sources.clear();
    }
  }
  print_message(format_text("maximum number of sources is %d\n", max_sound_sources));
}

// value_word is the index of the argument word; the option word itself tells the two apart.
void set_velocity_multiplier(CommandArgs& a, int value_word, const std::string& word, bool* stop) {
  // The fourth letter separates "veldiv" from "velmul"; a word shorter than four letters counts as
  // the multiplier.
  const bool divide = word.size() >= 4 && word[3] == 'd';
  if (value_word > a.argc) {
    complain_with_int("!too few arguments, %d more required", 1);
  } else {
    const double v = a.doubles[static_cast<std::size_t>(value_word - 1)];
    if (divide && v == 0.0) {
      complain_with_double("!hideous value of %f for velocity divider!", v);
      *stop = true;
      return;
    }
    // "veldiv 4" stores 0.25. Zero was refused above, so the division is defined.
    velocity_multiplier = divide ? 1.0 / v : v;
  }
  print_message(format_text("velocity multiplier set to %f\n", velocity_multiplier));
}

void oal_command(CommandArgs& a) {
  if (windows_needed("oal")) run_oal_options(a);
}

bool sound_is_on() { return openal_on != 0; }
}  // namespace

// Reads the words from left to right, keeping the selected source and its pending flags between
// options, so one line can select, place, attach and turn on. A case that breaks lets the next
// word be read as an option; one that returns ends the command.
void run_oal_options(CommandArgs& a) {
  add_reset_hook(close_openal_on_reset, "openal");
  // The table must exist before an option indexes it by selected_source; it is empty at the first
  // use and after set_max_sources.
  if (sound_sources.empty()) sound_sources.resize(static_cast<std::size_t>(max_sound_sources));
  // A selection made before the table shrank falls inside it again.
  if (selected_source >= static_cast<int>(sound_sources.size()))
    selected_source = wrap(selected_source, static_cast<int>(sound_sources.size()));
  // The case numbers below are positions in this list counted from 1, and the first match wins.
  // Adding or moving a name means changing the cases and the loop's bound of 30 too.
  static const char* const kOptions[] = {"init",     "close",     "persistent", "listener", "fadein", "start",
                                         "pitch",    "gain",      "orientation", "position", "location", "attach",
                                         "demo",     "shuffle",   "alloff",     "vinfo",    "maxsources", "doppler",
                                         "reverse",  "screen",    "space",      "vmlimit",  "source", "velmul",
                                         "veldiv",   "on",        "off",        "wav",      "random", "error"};
  int i = 1;
  // True when the option has its k words after it; otherwise the complaint ends the command.
  auto have = [&](int k) {
    if (i + k <= a.argc) return true;
    complain_with_int("!too few arguments, %d more required", k);
    return false;
  };
  // The k words after the option are numbers; a word among them ends the command unchanged.
  auto numbers = [&](int k) {
    double v = 0;
    // Stops at the last word given, so a missing word passes here. Options whose number is
    // required call have first; "reverse" and "vmlimit" rely on this to make theirs optional.
    for (int j = i + 1; j <= i + k && j <= a.argc; ++j)
      if (!real_argument(a, j - 1, "a number", &v)) return false;
    return true;
  };
  // Words count from 1 after the command, but doubles and ints count from 0, hence the shift by
  // one here and in integer.
  auto real = [&](int word) { return a.doubles[static_cast<std::size_t>(word - 1)]; };
  auto integer = [&](int word) { return a.ints[static_cast<std::size_t>(word - 1)]; };
  while (i <= a.argc) {
    const std::string& w = a.words[static_cast<std::size_t>(i)];
    int option = -1;
    for (int k = 0; k < 30; ++k)
      if (match_option(w, kOptions[k])) {
        option = k + 1;
        break;
      }
    switch (option) {
      case 1: init_openal(); break;
      case 2: close_openal(); break;
      case 3: {
        const std::string next = i + 1 <= a.argc ? a.words[static_cast<std::size_t>(i + 1)] : std::string();
        set_switch_from_word(&openal_persistent, next, i + 1 <= a.argc ? integer(i + 1) : 0, a.argc - i + 1,
                             "persistent");
        if (openal_persistent) complain("!warning: OpenAL will remain on!");
        return;
      }
      case 4:
        selected_source = -1;
        pending_source_flags = 0;
        // As the last word, "listener" prints the listener; with words after it, it only selects
        // what they act on.
        if (i == a.argc && openal_on) print_listener();
        break;
      case 5:
        if (!have(1) || !numbers(1)) return;
        fade_in_duration = real(++i);
        break;
      case 6:
        if (!have(1) || !numbers(1)) return;
        fade_in_delay = real(++i);
        break;
      case 7:
      case 8: {
        // The words are not checked with numbers here, since a source may be "all", "random" or
        // "dup" and a mode may be letters.
        if (!have(2)) return;
        const std::string source = a.words[static_cast<std::size_t>(i + 1)];
        const std::string mode = a.words[static_cast<std::size_t>(i + 2)];
        const double value2 = i + 3 <= a.argc ? real(i + 3) : 0.0;
        if (openal_required()) set_source_pitch_or_gain(option == 7, source, integer(i + 1), mode, real(i + 2), value2);
        return;
      }
      case 9: {
        if (!have(6) || !numbers(6)) return;
        float o[6];
        for (int k = 0; k < 6; ++k) o[k] = static_cast<float>(real(i + 1 + k));
        i += 6;
        if (openal_on) send_listener_orientation(o);
        break;
      }
      case 10:
      case 11: {
        if (!have(3) || !numbers(3)) return;
        const float p[3] = {static_cast<float>(real(i + 1)), static_cast<float>(real(i + 2)),
                            static_cast<float>(real(i + 3))};
        i += 3;
        // The listener's place goes straight to OpenAL and is dropped when that is off. A source's
        // place is only stored here, and set_sound_source_on sends it.
        if (selected_source < 0) {
          if (openal_on) alListener3f(AL_POSITION, p[0], p[1], p[2]);
        } else {
          std::copy(p, p + 3, sound_sources[static_cast<std::size_t>(selected_source)].position);
        }
        break;
      }
      case 12: {
        if (!have(2)) return;
        const std::string& kind = a.words[static_cast<std::size_t>(i + 1)];
        const int n = integer(i + 2);
        i += 2;
        if (selected_source >= 0) {
          SoundSource& s = sound_sources[static_cast<std::size_t>(selected_source)];
          // Every word other than "bcomp" and "ecomp" means a bead.
          s.attach_kind = match_option(kind, "bcomp")   ? kKindFirstOfComponent
                          : match_option(kind, "ecomp") ? kKindLastOfComponent
                                                        : kKindBead;
          s.attach_index = n;
          // Only "on" passes this bit to the source. For a source that is already riding, the new
          // kind and index count from the next update.
          pending_source_flags |= kAttachedFlag;
        }
        break;
      }
      case 13: execute_command_line("tfunc .1 <@sound/oal4.sks"); return;
      case 14:
        if (openal_required()) shuffle_source_pitches();
        return;
      case 15: all_sound_sources_off(); return;
      case 16: print_source_velocities(); return;
      case 17: set_max_sources(a, i + 1); return;
      case 18:
        if (!have(2) || !numbers(2)) return;
        // A factor of 0 is accepted, as it switches the shift off; the speed must be above zero.
        if (real(i + 1) < 0.0 || real(i + 2) <= 0.0) {
          complain("!absurd values for doppler effect");
          return;
        }
        if (openal_on) {
          alDopplerFactor(static_cast<float>(real(i + 1)));
          alDopplerVelocity(static_cast<float>(real(i + 2)));
        }
        i += 2;
        break;
      case 19:
        if (!numbers(1)) return;
        if (i < a.argc) reverse_positions = integer(i + 1) != 0;
        print_message(reverse_positions ? "reverse is on\n" : "reverse is off\n");
        return;
      case 20: listener_follows_view = true; break;
      case 21: listener_follows_view = false; break;
      case 22:
        if (!numbers(1)) return;
        if (i < a.argc) velocity_limit = real(i + 1);
        if (i >= a.argc - 1 || par::verbose)
          print_message(format_text("limiting magnitudes of velocities to %f\n", velocity_limit));
        return;
      case 23: {
        if (!have(1) || !numbers(1)) return;
        const int n = integer(++i);
        // -1 is refused here too, so "listener" is the one option that selects the listener.
        if (n < 0 || n >= static_cast<int>(sound_sources.size())) {
          complain_with_int("!parameter %d is invalid", n);
          return;
        }
        selected_source = n;
        pending_source_flags = 0;
        break;
      }
      case 24:
      case 25: {
        bool stop = false;
        set_velocity_multiplier(a, i + 1, w, &stop);
        if (stop) return;
        // Steps over the value word, which would otherwise be read as the next option.
        if (i + 1 <= a.argc) ++i;
        break;
      }
      case 26:
        // Uses the flags gathered since the last "source", so a source that was selected again
        // without "attach" turns on as a fixed one.
        if (!set_sound_source_on(true, pending_source_flags, selected_source)) {
          complain("!operation `on' failed for some reason");
          return;
        }
        break;
      // The result is ignored, so turning off a source that is already off passes quietly.
      case 27: set_sound_source_on(false, 0, selected_source); break;
      case 28:
        if (!have(1)) return;
        ++i;
        set_source_sound_file(a.words[static_cast<std::size_t>(i)], selected_source);
        break;
      case 29: randomize_source_beads(); break;
      case 30:
        print_message("checkin' fer errors....\n");
        // Reading the error also clears it, so a second "error" reports only what happened since.
        if (alGetError() == AL_NO_ERROR)
          print_message("seems ok\n");
        else
          complain("!yep, sumthin' happened!");
        break;
      // An unknown word is complained about and skipped, and the words after it are still carried
      // out.
      default: complain_with_string("!unknown option `%s'", w.c_str()); break;
    }
    ++i;
  }
}

// Reads the header fields in a fixed order and accepts mono 16-bit PCM only. True means data and
// frequency are both set; after a failure data is empty and frequency is unchanged. A sample of
// zero length counts as success.
bool read_wav_file(const std::string& name, std::vector<std::uint8_t>& data, int& frequency) {
  data.clear();
  FILE* f = nullptr;
  if (!open_on_path(name, "rb", &f)) return false;
  if (!f) {
    complain("!impossible situation #7237645");
    return false;
  }
  bool ok = true;
  // The end of the file gives 0 and clears ok, so the header can be read field by field with a
  // single check of ok afterwards.
  auto u8 = [&]() -> std::uint32_t {
    const int c = std::fgetc(f);
    if (c == EOF) ok = false;
    return c == EOF ? 0u : static_cast<std::uint32_t>(c);
  };
  // Puts the first character in the highest byte, the same order in which "is" packs its four
  // letters.
  auto tag = [&] {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | u8();
    return v;
  };
  // The low byte is read in a statement of its own because C++ does not fix the order of two calls
  // within one | expression. Bytes 44 AC in hex give AC44, which is 44100.
  auto le16 = [&] { const std::uint32_t lo = u8(); return lo | (u8() << 8); };
  auto le32 = [&] { const std::uint32_t lo = le16(); return lo | (le16() << 16); };
  auto is = [](std::uint32_t v, const char* t) {
    // Going through uint8_t keeps a char with its top bit set from spreading ones into the higher
    // bytes.
    return v == (std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
                 std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3])));
  };
  const char* n = name.c_str();
  bool good = false;
  // Runs once; break serves as the common way out, so the file is closed in one place whichever
  // check fails.
  do {
    if (!is(tag(), "RIFF")) { complain_with_string("!`%s' is not a RIFF file", n); break; }
    const std::uint32_t file_size = le32();
    if (par::Debug) print_message(format_text("%s, fsize is %d\n", n, static_cast<int>(file_size)));
    if (!is(tag(), "WAVE")) { complain_with_string("!`%s' is not a WAVE file", n); break; }
    if (!is(tag(), "fmt ")) { complain_with_string("!`%s' is missing fmt tag", n); break; }
    const std::uint32_t chunk = le32();
    if (chunk < 16 || chunk > 100000000) {
      complain_with_int("!absurd value of `%d' for chunk length", static_cast<long long>(chunk));
      break;
    }
    const std::uint32_t format = le16(), channels = le16(), rate = le32(), byte_rate = le32(), align = le16(),
                        bits = le16();
    if (par::Debug)
      print_message(format_text("freak = %d, rate = %d, align = %d\n", static_cast<int>(rate),
                                static_cast<int>(byte_rate), static_cast<int>(align)));
    // The caller hands the data over as AL_FORMAT_MONO16, so other layouts would be misread.
    // OpenAL also places only mono sounds in space.
    if (format != 1 || channels != 1 || bits != 16) {
      complain(format_text("!can only read format 1, 1-channel, 16-bit PCM, `%s' is format %d, %d-channel %d-bit", n,
                           static_cast<int>(format), static_cast<int>(channels), static_cast<int>(bits))
                   .c_str());
      break;
    }
    if (!is(tag(), "data")) { complain_with_string("!`%s' is missing data tag", n); break; }
    std::uint32_t size = le32();
    // Must come before size is used, since a field cut off by the end of the file holds zeros in
    // place of real bytes.
    if (!ok) { complain_with_string("!`%s' ends too early", n); break; }
    // The size is believed only as far as the file reaches, so a damaged header cannot make
    // us allocate what is not there.
    const long here = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    // Compares with the bytes left after the header: a size of 1000000 with 5000 bytes left is
    // refused before anything is allocated.
    if (here < 0 || end < here || size > static_cast<std::uint32_t>(end - here)) {
      complain_with_string("!`%s' holds fewer samples than its header says", n);
      break;
    }
    // A sample takes two bytes, so clearing the lowest bit turns a size of 1001 into 1000.
    size &= ~1u;  // whole samples only
    if (rate < 1 || rate > 1000000) { complain_with_int("!absurd sample rate of %d", static_cast<long long>(rate)); break; }
    data.resize(size);
    if (size > 0 && std::fread(data.data(), 1, size, f) != size) {
      complain_with_string("!`%s' ends too early", n);
      data.clear();
      break;
    }
    frequency = static_cast<int>(rate);
    good = true;
  } while (false);
  std::fclose(f);
  return good;
}

// A straight line from 0 at fade_start to target at fade_end: with times 10 and 14 and a target of
// 0.8, the gain at 11 is 1 * 0.8 / 4 = 0.2.
float fade_in_gain(double now, double fade_start, double fade_end, float target) {
  if (!(fade_end > now)) return target;
  const float g = static_cast<float>((now - fade_start) * target / (fade_end - fade_start));
  // Before fade_start the line is below zero, so the source stays silent during the delay.
  return g < 0.0f ? 0.0f : g;
}

// Called through relax_hooks. For each attached source that is on, it refreshes the gain, then the
// position, then the velocity; fixed sources are left alone.
void update_sound_sources() {
  if (!openal_required()) return;
  if (listener_follows_view) {
    double x[3], y[3], z[3];
    get_view_axes(x, y, z);
    // The listener looks along the view's negative z axis with y up, which is the "at, up" order
    // OpenAL expects.
    const float o[6] = {static_cast<float>(-z[0]), static_cast<float>(-z[1]), static_cast<float>(-z[2]),
                        static_cast<float>(y[0]),  static_cast<float>(y[1]),  static_cast<float>(y[2])};
    send_listener_orientation(o);
  }
  // Placed after the listener's turn, so the view still steers the listener when there is no knot
  // to follow.
  if (bead_count < 1) return;
  const double now = seconds_since_start();
  for (std::size_t k = 0; k < sound_sources.size(); ++k) {
    SoundSource& s = sound_sources[k];
    if (!(s.flags & kAttachedFlag) || !s.on) continue;
    apply_source_fade_gain(static_cast<int>(k), now);
    // Looked up anew at each update, because the knot's beads and components may have changed
    // since the last one.
    const int b = attached_bead(s);
    const Vec3& p = bead_positions[b];
    const double sign = reverse_positions ? -1.0 : 1.0;
    for (int c = 0; c < 3; ++c) s.position[c] = static_cast<float>(sign * p[c]);
    alSourcefv(s.al_source, AL_POSITION, s.position);
    double v[3];
    for (int c = 0; c < 3; ++c) v[c] = bead_velocities[b][c] * velocity_multiplier;
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Limits the length and keeps the direction, after the multiplier: with a limit of 2, the
    // velocity (3, 0, 4) of length 5 is scaled by 0.4 to (1.2, 0, 1.6).
    if (velocity_limit > 0.0 && length > velocity_limit)
      for (double& c : v) c *= velocity_limit / length;
    for (int c = 0; c < 3; ++c) s.velocity[c] = static_cast<float>(v[c]);
    alSourcefv(s.al_source, AL_VELOCITY, s.velocity);
  }
}

double sound_velocity_multiplier() { return velocity_multiplier; }
// The configured number, which holds even while the table is still empty.
int sound_source_slots() { return max_sound_sources; }
float sound_source_gain(int index) {
  // An index outside the table gives -1, the same as a source that has not been on yet.
  if (index < 0 || index >= static_cast<int>(sound_sources.size())) return -1.0f;
  return sound_sources[static_cast<std::size_t>(index)].current_gain;
}

void openal_test_stub() { print_message("not used (24 Oct 2011)\n"); }

void register_oal_commands() {
  // The relaxation code reaches the sound through these pointers, so it needs no direct call into
  // OpenAL.
  relax_hooks.sound_on = sound_is_on;
  relax_hooks.update_sound_sources = update_sound_sources;
  provide_if_condition("oal", sound_is_on);
  // Registers the form that clears the persistent switch, unlike the reset hook.
  add_exit_routine(close_openal_at_exit);
  register_command("oal", oal_command);
}
