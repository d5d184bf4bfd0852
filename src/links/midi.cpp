// General MIDI through a software synthesiser (FluidSynth with the system's General MIDI sound
// font). `play` opens and closes it, chooses instruments, plays notes by number or name, the
// knot's code as a melody and the directions of its edges. All notes go on channel 0; a note
// is always ended by a note-on with velocity 0.
//
// Two stand-ins keep this testable without a sound card: SKEINORA_MIDI=record prints every
// event instead of sounding it, and SKEINORA_MIDI_FILE renders the synthesiser into a WAV file
// (rendered as the events arrive, so that a script that plays instantly still leaves sound).
#include "links/midi.h"

#include <climits>
#include <fluidsynth.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "command/line_executor.h"
#include "command/reset.h"
#include "command/utility_commands.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/utility_helpers.h"
#include "links/sonify.h"
#include "physics/average_crossing_number.h"
#include "physics/dowker_codes.h"

// Moves together with midi_output: it becomes 1 as the last step of open_midi and 0 again in
// close_midi. The setup events in between therefore go through send, which tests the output and
// not this flag.
int midi_open = 0;
std::string midi_wiki_address = "https://en.wikipedia.org/wiki/General_MIDI";

namespace {
// The synthesiser, the conversion from seconds to frames and the WAV header share this rate; if
// they differed, a rendered file would play at the wrong speed and pitch.
constexpr int kSampleRate = 44100;
// A rendered file holds at most ten minutes, so a long session cannot fill the memory.
constexpr std::size_t kMaxRenderedFrames = static_cast<std::size_t>(kSampleRate) * 600;

int play_volume = 127;
int success_note = 88;
// With 2, the signs of a knot's code change the loudness in play_knot_code; other values leave the
// velocity at play_volume.
int code_method = 1;
// Seconds per step. play_knot_code starts again from 0.15 and rescales it as it reads, and
// play_along_knot overwrites it, so no value carries over from one tune to the next.
double note_duration = 0.15;
int instrument_number = 0;
std::string instrument_name;
std::map<int, std::string> instrument_names;
bool instrument_names_loaded = false;
// The axis index of the edge heard last, shared by `play along` and `play bead`. A note sounds
// where the index changes, so a straight run of edges gives one note.
int last_direction = 0;
int bead_cursor = 0;
double bead_step_duration = 0.0;
std::vector<int> browser_children;

void quiet_log(int, const char*, void*) {}

// The synthesiser with a sound font and either a live output or a file it renders into.
class FluidOutput : public MidiOutput {
 public:
  // The order matters: the audio driver pulls samples from the synthesiser on its own thread and
  // must stop first, finish_file still renders through the synthesiser, and the settings must
  // outlive both. The tests for null let this also clean up after an open that failed halfway.
  ~FluidOutput() override {
    if (driver_) delete_fluid_audio_driver(driver_);
    if (!file_name_.empty()) finish_file();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }
  // On failure it complains, returns false and frees nothing itself; the destructor releases
  // whatever was already made.
  bool open() {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
      fluid_set_log_function(level, quiet_log, nullptr);
    settings_ = new_fluid_settings();
    if (!settings_) return fail("!can't set up the MIDI synthesiser");
    // Must come before new_fluid_synth, which reads the rate when it creates the synthesiser.
    fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return fail("!can't set up the MIDI synthesiser");
    const char* font = std::getenv("SKEINORA_SOUNDFONT");
    const std::string font_name = font && *font ? font : "/usr/share/sounds/sf2/default-GM.sf2";
    if (fluid_synth_sfload(synth_, font_name.c_str(), 1) == FLUID_FAILED) {
      complain_with_string("!can't load the sound font `%s', MIDI stays closed", font_name.c_str());
      return false;
    }
    const char* file = std::getenv("SKEINORA_MIDI_FILE");
    // No audio driver is made for a file. Its thread would draw samples from the same synthesiser,
    // and those would be missing from the rendering.
    if (file && *file) {
      file_name_ = file;
      opened_at_ = seconds_since_start();
      return true;
    }
    driver_ = new_fluid_audio_driver(settings_, synth_);
    if (!driver_) return fail("!no sound output for MIDI, MIDI stays closed");
    return true;
  }
  void event(int status, int data1, int data2) override {
    // The time that has passed is rendered before the event is applied, so the event takes effect
    // at its own moment. One arriving 0.5 seconds after opening has 22050 frames in front of it.
    if (!file_name_.empty()) render_until(seconds_since_start() - opened_at_);
    // The low four bits carry the channel and the high four the kind: 0x91 is a note-on for
    // channel 1. Kinds other than the three below are dropped.
    const int channel = status & 15;
    switch (status & 0xF0) {
      case 0x90: fluid_synth_noteon(synth_, channel, data1, data2); break;
      case 0xB0: fluid_synth_cc(synth_, channel, data1, data2); break;
      case 0xC0: fluid_synth_program_change(synth_, channel, data1); break;
      default: break;
    }
  }

 private:
  bool fail(const char* message) {
    complain(message);
    return false;
  }
  // Extends the samples to the given time and never shortens them. Once kMaxRenderedFrames is
  // reached, later events still reach the synthesiser but add no sound to the file.
  void render_until(double seconds) {
    const std::size_t want = std::min(kMaxRenderedFrames, static_cast<std::size_t>(std::max(0.0, seconds) * kSampleRate));
    const std::size_t have = samples_.size() / 2;
    if (want <= have) return;
    samples_.resize(want * 2);
    // Both channels go into one buffer, left at offset 0 and right at offset 1 with a stride of 2,
    // which interleaves them as WAV needs. Going from 1.0 to 1.5 seconds renders 22050 frames,
    // starting at sample 88200.
    fluid_synth_write_s16(synth_, static_cast<int>(want - have), samples_.data() + have * 2, 0, 2,
                          samples_.data() + have * 2, 1, 2);
  }
  // What is still sounding gets another second, then the file replaces its target whole.
  void finish_file() {
    // Counts from the end of the samples, not from the clock, so idle time between the last event
    // and closing is left out: 2 seconds of samples become 3.
    render_until(static_cast<double>(samples_.size() / 2) / kSampleRate + 1.0);
    AtomicOutput out;
    if (!out.open(file_name_)) return;
    // The size is passed in bytes, two for each 16-bit sample; one second of stereo is 88200
    // samples and 176400 bytes.
    write_wave_header(out.file(), 2, kSampleRate, static_cast<std::uint32_t>(samples_.size() * 2));
    write_le16_samples(out.file(), samples_);
    out.commit();
  }
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_audio_driver_t* driver_ = nullptr;
  std::string file_name_;
  double opened_at_ = 0.0;
  std::vector<std::int16_t> samples_;
};

// Prints each event: the transcripts' view of what would have sounded.
class RecordingOutput : public MidiOutput {
 public:
  void event(int status, int data1, int data2) override {
    print_message(format_text("midi %02X %d %d\n", status, data1, data2));
  }
};

// Owns the open output; null means closed. Dropping a FluidOutput that renders is what writes its
// file.
std::unique_ptr<MidiOutput> midi_output;

// Reads the environment at each call, so a change counts from the next opening. It returns null
// when the synthesiser could not be opened, after open has complained.
std::unique_ptr<MidiOutput> make_midi_output() {
  const char* mode = std::getenv("SKEINORA_MIDI");
  if (mode && std::string(mode) == "record") return std::make_unique<RecordingOutput>();
  auto fluid = std::make_unique<FluidOutput>();
  if (!fluid->open()) return nullptr;
  return fluid;
}

void send(int status, int data1, int data2) {
  if (midi_output) midi_output->event(status, data1, data2);
}

void close_midi_on_reset() { close_midi(); }

// End first (unless the velocity is 0), then start: a repeated note sounds again.
void sound_note(int note, int velocity) {
  // A velocity of 200 becomes 127. With 0 or less the first send is skipped and the second, with
  // velocity 0, just ends the note.
  const int v = std::min(velocity, 127);
  if (v >= 1) send(0x90, note, 0);
  send(0x90, note, std::max(v, 0));
}

// Here count is the number of words after `play`: one word takes play_volume, a second one is the
// velocity.
void play_note_word(const std::string& word, int value, WordKind kind, int velocity, int count) {
  if (!midi_open) return;
  int note = value;
  if (kind == kWordText) {
    note = note_from_name(word);
    if (note < 0) {
      complain_with_string("!invalid note `%s'", word.c_str());
      return;
    }
  }
  const int v = count >= 2 ? velocity : play_volume;
  // The clamp comes after the name check, so a refused name stays distinct from a low note. The
  // name g9 gives 12 * 9 + 19 = 127 and is played as 114.
  note = count == 0 ? 60 : std::clamp(note, 0, 114);
  sound_note(note, v);
}

// Blocks the caller for about 12 seconds, 108 notes of 0.108 seconds.
void play_midi_test() {
  if (!midi_open) return;
  for (int i = 0; i < 108; ++i) {
    // The remainder is at most 16, so the four patterns stay within 44 .. 96 and need no clamp.
    // For i = 21 it is 21 % 14 = 7, and pattern 1 gives 80 - 7 = 73.
    const int m = i % (13 + i % 5);
    const int notes[4] = {60 + m, 80 - m, 60 - m, 80 + m};
    const int note = notes[i % 4];
    send(0x90, note, play_volume);
    ::usleep(108000);
    send(0x90, note, 0);
  }
}

void load_instrument_names() {
  if (instrument_names_loaded) return;
  // Set before the file is opened, so a missing file is not looked for again in this run.
  instrument_names_loaded = true;
  FILE* f = nullptr;
  if (!open_on_path_quietly("doc/midi.txt", "r", &f) || !f) return;
  char line[102];
  int current = -1;  // words before the first program number belong to no instrument
  for (int L = 0; std::fgets(line, sizeof line, f); ++L) {
    std::string text(line);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::size_t at = 0;
    while (at < text.size()) {
      // Without another blank, find gives npos and the minimum turns it into the end of the text,
      // so the last word is taken as well.
      const std::size_t end = std::min(text.find(' ', at), text.size());
      const std::string w = text.substr(at, end - at);
      at = end + 1;
      if (w.empty()) continue;
      if (w == std::to_string(L))
        current = L;
      else if (w == std::to_string(64 + L))
        current = 64 + L;
      else if (current >= 0)
        instrument_names[current + 1] += w + " ";
    }
  }
  std::fclose(f);
  for (auto& [number, name] : instrument_names)
    while (!name.empty() && name.back() == ' ') name.pop_back();
}

// Reads the code from left to right: digits build a number, a sign plays it as 60 + number, `a`
// and `b` divide and multiply the duration by 1.5, and `|` plays a bar note that rises by 2 each
// time. Another character ends the tune. So `a12+` plays note 72 for 0.1 seconds. The waits run
// even while MIDI is closed.
void play_knot_code(int count, double max_seconds) {
  if (count < 2) max_seconds = 10.8;
  std::string code;
  get_dowker_code_string(&code, nullptr);
  note_duration = 0.15;
  const double start = seconds_since_start();
  int velocity = play_volume, number = 0, bar = 0;
  for (char ch : code) {
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      number = 10 * number + (ch - '0');
    } else if (ch == '+' || ch == '-') {
      if (code_method == 2) {
        // Stays within 60 .. 127 after each step: from 127, a plus changes nothing and two minuses
        // give 117.
        velocity = std::min(velocity + (ch == '+' ? 5 : -5), 127);
        if (velocity <= 60) velocity = 60;
      }
      // The number is clamped before the addition, which keeps the note within 0 .. 114 and the
      // sum from overflowing.
      if (midi_open) sound_note(60 + std::clamp(number, -60, 54), velocity);
      busy_wait_seconds(std::min(note_duration, 5.0));
      // The limit is tested after a signed note has sounded, so the tune can overrun it by the
      // length of that note.
      if (seconds_since_start() - start > max_seconds) {
        complain_with_double("!code playing went over maximum time of %.1f seconds", max_seconds);
        print_message(
            "     enter `play code MAXTIME' where MAXTIME is the maximum number of seconds a knot is allowed to "
            "play\n");
        break;
      }
      number = 0;
    } else if (ch == 'a') {
      note_duration /= 1.5;
    } else if (ch == 'b') {
      note_duration *= 1.5;
    } else if (ch == '|') {
      if (midi_open) sound_note(40 + std::clamp(bar, -40, 74), velocity);
      busy_wait_seconds(std::min(note_duration, 5.0));
      bar += 2;
    } else {
      break;
    }
  }
  if (par::verbose) print_message(format_text("knot took %.1f seconds to play\n", seconds_since_start() - start));
}

int direction_between(int from, int to) {
  const Vec3& a = bead_positions[from];
  const Vec3& b = bead_positions[to];
  return axis_direction_index(b.x - a.x, b.y - a.y, b.z - a.z);
}

void play_direction(int index) {
  if (index < 0) return;
  // Index 0 to 5 becomes A4 to F4: +x is A4, note 69, and +z is C4, note 60. The count of 2 below
  // makes play_note_word use the velocity 127 instead of play_volume.
  const std::string name = format_text("%c4", 'A' + index);
  play_note_word(name, 0, kWordText, 127, 2);
}

void play_along_knot(int count, double duration) {
  if (bead_count < 3) return;
  note_duration = count < 2 ? 0.05 : duration;
  // Starts from the edge that leads into bead 0, so the first edge is heard only if the knot turns
  // there. The callback captures nothing and keeps its state in the file's variables.
  last_direction = direction_between(bead_prev[0], 0);
  for_each_edge_with_ends([](int i, int, int j, int) {
    const int index = direction_between(i, j);
    if (index != last_direction) play_direction(index);
    last_direction = index;
    busy_wait_seconds(note_duration);
  });
}

// The count leaves out the word `bead` itself. With a bead given, it only places the cursor and
// perhaps sets the pace; without one, it plays one edge and moves the cursor along.
void play_bead_step(int bead, int count, double duration) {
  if (count >= 1) {
    bead_cursor = bead;
    if (count >= 2) bead_step_duration = duration;
    last_direction = 0;
    return;
  }
  if (bead_count < 1) return;
  // A cursor set for a larger knot, or negative, starts again inside this one.
  bead_cursor = ((bead_cursor % bead_count) + bead_count) % bead_count;
  const int next = bead_next[bead_cursor];
  const int index = direction_between(bead_cursor, next);
  if (index != last_direction) play_direction(index);
  last_direction = index;
  bead_cursor = next;
  busy_wait_seconds(bead_step_duration);
}

// Three instruments on three channels of one synthesiser, then in turn; closed after.
void play_three_synth_demo() {
  // A separate output, independent of midi_output and midi_open, released when the function
  // returns. The sleeps block the caller for nine seconds.
  std::unique_ptr<MidiOutput> orb = make_midi_output();
  if (!orb) return;
  const int programs[3] = {40, 9, 104};
  for (int c = 0; c < 3; ++c) orb->event(0xC0 | c, programs[c], 0);
  for (int c = 0; c < 3; ++c) {
    orb->event(0x90 | c, 60, 80);
    ::sleep(1);
    orb->event(0x90 | c, 60, 0);
  }
  for (int c = 0; c < 3; ++c) {
    ::sleep(1);
    orb->event(0x90 | c, 60, 80);
    ::sleep(1);
    orb->event(0x90 | c, 60, 0);
  }
}

void reap_browsers() {
  // With WNOHANG, waitpid gives 0 while the browser still runs, which keeps its entry. A finished
  // child or an error drops it, so ended browsers do not pile up as zombies.
  std::erase_if(browser_children, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void open_wiki_page() {
  reap_browsers();
  const int pid = start_program_in_background({"xdg-open", midi_wiki_address});
  if (pid > 0) browser_children.push_back(pid);
}

// Here the count includes the word `p`, so below 2 means that no number was given.
void instrument_command(CommandArgs& a) {
  if (a.argc < 2) {
    if (instrument_number >= 1)
      print_message(format_text("%d %s\n", instrument_number, instrument_name.c_str()));
    else
      print_message("not set\n");
    return;
  }
  const int n = a.ints[1];
  if (n <= 0) {
    close_midi();
    print_message("MIDI closed\n");
    return;
  }
  instrument_number = n;
  // The names come from `play init` or `play load`; until one of them has filled the map, no
  // number is found and the instrument falls back to 0.
  const auto found = instrument_names.find(n);
  if (found == instrument_names.end()) {
    complain_with_int("!can't find instrument %d", n);
    instrument_number = 0;
    return;
  }
  instrument_name = found->second;
  // While MIDI is closed the choice is just remembered, and open_midi sends it later.
  if (midi_open) {
    print_message(format_text("instrument set to %d (%s)\n", n, instrument_name.c_str()));
    send(0xC0, n - 1, 0);
  }
}

// The numbers of each form, read before MIDI or a setting changes.
bool play_numbers_read(const CommandArgs& a) {
  const std::string& w = a.words[1];
  double v = 0;
  int n = 0;
  // Argument k is the word k + 1, and a missing one passes. The values read are thrown away: this
  // only checks, and play_command takes them from the arguments again.
  auto real = [&](int k, const char* what) { return k >= a.argc || real_argument(a, k, what, &v); };
  auto whole = [&](int k, const char* what) { return k >= a.argc || integer_argument(a, k, INT_MIN, INT_MAX, what, &n); };
  if (w == "success") return whole(1, "a note");
  if (w == "p") return whole(1, "an instrument number");
  if (w == "code")
    return a.argc >= 2 && match_option(a.words[2], "method") ? whole(2, "a method") : real(1, "a time in seconds");
  if (w == "volume") return whole(1, "a volume");
  if (w == "along") return real(1, "a time in seconds");
  if (w == "bead") return whole(1, "a bead") && real(2, "a time in seconds");
  for (const char* word : {"init", "test", "close", "off", "-off", "toggle", "orb", "xing", "wiki", "load"})
    if (w == word) return true;
  return whole(1, "a velocity");
}

void play_command(CommandArgs& a) {
  add_reset_hook(close_midi_on_reset, "midi");
  if (!argument_given(a, 0, "a note, a setting or init") || !play_numbers_read(a)) return;
  const std::string& w = a.words[1];
  const int count = a.argc;
  if (w == "init") {
    open_midi();
    load_instrument_names();
  } else if (w == "test") {
    play_midi_test();
  } else if (w == "close" || w == "off" || w == "-off") {
    close_midi();
  } else if (w == "toggle") {
    if (midi_open)
      close_midi();
    else
      open_midi();
  } else if (w == "orb") {
    play_three_synth_demo();
  } else if (w == "xing") {
    const int n = count_projection_crossings(Vec3{0.0, 0.0, 1.0});
    const int note = crossing_note(n);
    print_message(format_text("%d %d\n", n, note));
    // Goes through the command line, so the note is played exactly as a typed `play` would be, at
    // play_volume.
    execute_command_line(format_text("play %d", note));
  } else if (w == "success") {
    if (count >= 2) success_note = a.ints[1];
  } else if (w == "wiki") {
    if (!text_setting_option(a, 2, "-address", midi_wiki_address, "play wiki address")) open_wiki_page();
  } else if (w == "p") {
    instrument_command(a);
  } else if (w == "code") {
    if (count >= 2 && match_option(a.words[2], "method")) {
      if (count >= 3) code_method = a.ints[2];
      print_message(format_text("play code method set to %d\n", code_method));
    } else {
      play_knot_code(count, count >= 2 ? a.doubles[1] : 0.0);
    }
  } else if (w == "volume") {
    if (count >= 2) play_volume = a.ints[1];
    print_message(format_text("play volume is %d\n", play_volume));
  } else if (w == "along") {
    play_along_knot(count, count >= 2 ? a.doubles[1] : 0.0);
  } else if (w == "load") {
    load_instrument_names();
  } else if (w == "bead") {
    play_bead_step(count >= 2 ? a.ints[1] : 0, count - 1, count >= 3 ? a.doubles[2] : 0.0);
  } else {
    // A word that does not begin with a digit is treated as a note name, so `-5` is refused by
    // note_from_name rather than clamped to 0.
    const WordKind kind = std::isdigit(static_cast<unsigned char>(w[0])) ? a.kinds[0] : kWordText;
    play_note_word(w, a.ints[0], kind, count >= 2 ? a.ints[1] : 0, count);
  }
}
}  // namespace

void open_midi() {
  // An open output is finished first, so a file being rendered is written before a new output
  // starts.
  close_midi();
  midi_output = make_midi_output();
  if (!midi_output) return;
  // Controller 0 selects the bank, and it comes first because a program change picks its
  // instrument from the selected bank.
  send(0xB0, 0, 0);
  // Instruments are numbered from 1 for people and from 0 on the wire.
  send(0xC0, std::max(instrument_number - 1, 0), 0);
  midi_open = 1;
}

void close_midi() {
  // Runs the output's destructor, where a rendered file is written; as the exit routine this also
  // saves it when the program ends.
  midi_output.reset();
  midi_open = 0;
}

void play_midi_note(int note, int velocity) {
  if (!midi_open) return;
  sound_note(std::clamp(note, 0, 114), velocity);
}

void play_success_note() {
  if (!midi_open) return;
  // The setting accepts any integer, so the range is enforced here, at each use.
  const int note = std::clamp(success_note, 0, 114);
  send(0x90, note, 0);
  send(0x90, note, 122);
}

// A name without a digit at its end gets octave 4. So c4 is 48 + 12 = 60, c is 60 too, c#5 is 60 +
// 13 = 73 and eb3 is 36 + 15 = 51.
int note_from_name(const std::string& word) {
  if (word.empty()) return -1;
  // An octave begins at c, which puts a and b above g in the same octave.
  static const int kLetterValues[7] = {21, 23, 12, 14, 16, 17, 19};  // a..g in octave 0
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
  if (letter < 'a' || letter > 'g') return -1;
  int accidental = 0;
  if (word.size() >= 2 && word[1] == '#') accidental = 1;
  if (word.size() >= 2 && word[1] == 'b') accidental = -1;
  // These have no key of their own.
  if ((accidental == 1 && (letter == 'b' || letter == 'e')) || (accidental == -1 && (letter == 'c' || letter == 'f')))
    return -1;
  const int value = kLetterValues[letter - 'a'] + accidental;
  const char last = word.back();
  if (word.size() >= 2 && std::isdigit(static_cast<unsigned char>(last))) return 12 * (last - '0') + value;
  return 48 + value;
}

int axis_direction_index(double x, double y, double z) {
  const double dots[6] = {x, y, z, -x, -y, -z};
  int best = -1;
  // Any real direction has a product of at least 0, so something beats this start and the vector
  // needs no unit length. Only comparisons that all fail, as with NaN, leave -1. Ties go to the
  // earlier axis: (1, 1, 0) gives 0.
  double best_dot = -1.0;
  for (int k = 0; k < 6; ++k)
    if (dots[k] > best_dot) {
      best_dot = dots[k];
      best = k;
    }
  return best;
}

// More crossings give a lower note: 0 gives 102, 10 gives 91, and 71 or more give 20.
int crossing_note(int crossings) {
  const double x = crossings / 71.0;
  const double rest = x > 1.0 ? 0.0 : 1.0 - x;
  return static_cast<int>(std::lround(rest * 82.2 + 20.0));
}

void register_play_commands() {
  add_exit_routine(close_midi);
  register_command("play", play_command);
}
