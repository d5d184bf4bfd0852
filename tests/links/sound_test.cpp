// Sound without a sound card: note names and directions, the fade-in and the source settings,
// the WAV reader against damaged files, the speech program's arguments, and the sonification
// files read back byte by byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../knotio/knot_file_test_support.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/program_mode.h"
#include "links/midi.h"
#include "links/openal.h"
#include "links/sonify.h"
#include "links/speech.h"
#include "shell/register_all.h"

namespace {
// GoogleTest allows one stdout capture at a time, so f must not call capture itself.
std::string capture(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Builds the arguments by hand, without the command line parser. The arrays are offset by one:
// words[0] is the command name, while kinds, ints and doubles start at the first argument. For
// "oal velmul 2" the text "2" is words[2] and its parsed value belongs to index 1. argc leaves the
// name out.
CommandArgs words_to_args(const std::string& name, const std::vector<std::string>& words) {
  CommandArgs a;
  a.words[0] = name;
  for (std::size_t k = 0; k < words.size(); ++k) {
    a.words[k + 1] = words[k];
    // The parser gets a copy, so the stored word keeps its text whatever the parser does to its
    // argument.
    std::string w = words[k];
    a.kinds[k] = parse_word_value(w, &a.ints[k], &a.doubles[k]);
  }
  a.argc = static_cast<int>(words.size());
  return a;
}

// Calls the option handler directly, past the command registry. Settings made by one call stay in
// force for the next, and the tests below build on that.
std::string oal(const std::vector<std::string>& words) {
  CommandArgs a = words_to_args("oal", words);
  return capture([&] { run_oal_options(a); });
}

// A file that cannot be opened gives an empty string, so callers assert a minimum size before they
// index into the result.
std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The cast to an unsigned byte matters where char is signed: a byte of 0x80 or more would
// otherwise sign-extend and overwrite the higher bits. There is no bounds check; at + 3 must lie
// inside s.
std::uint32_t read_be32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<std::uint8_t>(s[at + k]);
  return v;
}
// Walks from the last byte to the first, so the byte at the lowest address ends up least
// significant.
std::uint32_t read_le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<std::uint8_t>(s[at + k]);
  return v;
}
std::uint16_t read_le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

// A WAV file assembled from pieces, for the reader's damaged-file table.
struct WavPieces {
  // Each default describes a valid file, so a test row changes just the piece it wants to damage.
  std::string riff = "RIFF", wave = "WAVE", fmt = "fmt ";
  // The six fields build() writes after this length take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
  // Changing the value changes the claim, not the fields written.
  std::uint32_t fmt_length = 16;
  std::uint16_t format = 1, channels = 1, bits = 16;
  std::string extra;  // between the format fields and the data tag
  std::string data_tag = "data";
  // Kept apart from samples on purpose: the header can claim more bytes than the file holds.
  std::uint32_t data_size = 8;
  std::string samples = std::string(8, '\x10');
  std::string build() const {
    std::string s = riff;
    auto put32 = [&](std::uint32_t v) {
      for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    auto put16 = [&](std::uint16_t v) {
      s.push_back(static_cast<char>(v & 0xFF));
      s.push_back(static_cast<char>(v >> 8));
    };
    // The RIFF size counts what follows it: 4 bytes of WAVE, 8 of fmt tag and length, 16 of fields
    // and 8 of data tag and size make 36. The extra bytes are not counted. With data_size
    // 0xFFFFFFF0 the 32-bit sum wraps to 20.
    put32(36 + data_size);
    s += wave + fmt;
    put32(fmt_length);
    put16(format);
    put16(channels);
    put32(22050);
    // Bytes per second for 16-bit mono, 22050 * 2. This and the block size of 2 below stay fixed
    // even when a row changes channels or bits.
    put32(44100);
    put16(2);
    put16(bits);
    s += extra + data_tag;
    put32(data_size);
    return s + samples;
  }
};

class Sound : public KnotFileTest {
 protected:
  void SetUp() override {
    KnotFileTest::SetUp();
    // The registry outlives a single test, so the commands are registered just once per process.
    if (!command_is_registered("play")) register_all_commands();
    // Headless, as the program runs without a display: the samples follow the knot itself.
    saved_graphics_ = graphics_on;
    graphics_on = 0;
  }
  void TearDown() override {
    graphics_on = saved_graphics_;
    KnotFileTest::TearDown();
  }
  int saved_graphics_ = 0;
  // The temporary stream closes at the end of the statement, so the bytes are on disk before a
  // reader opens the file.
  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
};
}  // namespace

TEST(NoteNames, NamesNumbersAndRefusals) {
  // Without a digit the octave is 4, and an octave spans 12 notes: eb3 is 60 - 12 + 3 = 51, and g0
  // is 60 - 48 + 7 = 19. In "bb" the second letter is the flat. Sharps on b and e and flats on c
  // and f are refused with -1, like an unknown letter or an empty name.
  const struct {
    const char* name;
    int note;
  } table[] = {{"c4", 60}, {"c", 60}, {"C4", 60}, {"a4", 69}, {"c#5", 73}, {"eb3", 51}, {"bb", 70},
               {"g0", 19}, {"b#3", -1}, {"e#", -1}, {"cb4", -1}, {"fb", -1}, {"h", -1}, {"", -1}};
  for (const auto& row : table) EXPECT_EQ(note_from_name(row.name), row.note) << row.name;
}

TEST(NoteNames, AxisDirectionsAndCrossingNotes) {
  EXPECT_EQ(axis_direction_index(1, 0, 0), 0);
  EXPECT_EQ(axis_direction_index(0, -2, 0), 4);
  EXPECT_EQ(axis_direction_index(0, 0, -1), 5);
  EXPECT_EQ(axis_direction_index(1, 1, 0), 0);  // a tie goes to the first direction
  EXPECT_EQ(axis_direction_index(0, 0, 0), 0);
  EXPECT_EQ(crossing_note(0), 102);
  EXPECT_EQ(crossing_note(3), 99);
  // Not simply 102 minus the argument, which would give 31 here. The far larger 500 below gets the
  // same note, so big arguments stay at 20.
  EXPECT_EQ(crossing_note(71), 20);
  EXPECT_EQ(crossing_note(500), 20);
}

TEST(SoundSources, FadeInRampsFromItsStartToTheTarget) {
  // "start 2 fadein 3" from time 10: silent until 12, then up to the target at 15.
  EXPECT_FLOAT_EQ(fade_in_gain(10.0, 12.0, 15.0, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(fade_in_gain(11.9, 12.0, 15.0, 1.0f), 0.0f);
  // Halfway between start and end, (13.5 - 12) / (15 - 12) = 0.5, which then scales the target;
  // with target 0.5 the next line expects 0.25.
  EXPECT_FLOAT_EQ(fade_in_gain(13.5, 12.0, 15.0, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(fade_in_gain(13.5, 12.0, 15.0, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(fade_in_gain(15.0, 12.0, 15.0, 0.8f), 0.8f);
  // The default fade length is negative: no fade at all.
  EXPECT_FLOAT_EQ(fade_in_gain(10.0, 10.0, 10.0 - 108.0, 0.7f), 0.7f);
}

TEST_F(Sound, VelocityMultiplierAndDividerAndTheSourceLimit) {
  // Each option replaces the multiplier instead of acting on the previous one: veldiv 4 gives 1 /
  // 4 = 0.25, not 2 / 4.
  EXPECT_EQ(oal({"velmul", "2", "veldiv", "4"}), "velocity multiplier set to 2.000000\nvelocity multiplier set to 0.250000\n");
  EXPECT_DOUBLE_EQ(sound_velocity_multiplier(), 0.25);
  // "vel" multiplies, "veld" divides; a divider of 0 is refused and keeps the multiplier.
  oal({"vel", "3"});
  EXPECT_DOUBLE_EQ(sound_velocity_multiplier(), 3.0);
  oal({"veld", "2"});
  EXPECT_DOUBLE_EQ(sound_velocity_multiplier(), 0.5);
  EXPECT_NE(oal({"veldiv", "0"}).find("hideous value"), std::string::npos);
  EXPECT_DOUBLE_EQ(sound_velocity_multiplier(), 0.5);
  EXPECT_NE(oal({"velmul"}).find("too few arguments, 1 more required"), std::string::npos);
  // 9 and 257 lie just outside the accepted range of 10 to 256, whose two ends are tried below. A
  // refused value must leave the 64 slots as they were.
  for (const char* bad : {"9", "257", "-1"}) {
    EXPECT_NE(oal({"maxsources", bad}).find("absurd value"), std::string::npos) << bad;
    EXPECT_EQ(sound_source_slots(), 64);
  }
  EXPECT_EQ(oal({"maxsources", "10"}), "maximum number of sources is 10\n");
  EXPECT_EQ(oal({"maxsources", "256"}), "maximum number of sources is 256\n");
  // A selection past a lowered limit falls back inside the table.
  oal({"source", "200"});
  // The whole output is compared, so moving the selection back from 200 must not print anything of
  // its own.
  EXPECT_EQ(oal({"maxsources", "10"}), "maximum number of sources is 10\n");
  // With 10 sources the valid numbers are 0 to 9, so 10 is the first one refused.
  EXPECT_NE(oal({"source", "10"}).find("parameter 10 is invalid"), std::string::npos);
  EXPECT_NE(oal({"position", "1", "2", "3"}).find("!"), 0u);
  // The limit is process-wide state, and the check for 64 slots above expects this value at its
  // start.
  oal({"maxsources", "64"});
  EXPECT_NE(oal({"listener", "wav", "hum"}).find("the listener has no sound file"), std::string::npos);
}

// Needs OpenAL to be off, so a test that starts it has to close it again before it ends.
TEST_F(Sound, WithoutOpenALEverySourceOptionSaysSo) {
  EXPECT_NE(oal({"source", "0", "on"}).find("OpenAL not initialized"), std::string::npos);
  EXPECT_NE(oal({"listener", "off"}).find("OpenAL not initialized"), std::string::npos);
}

// OpenAL Soft's wave driver stands in for a sound card: the gain and fade rules act on a real
// source.
TEST_F(Sound, GainIsClampedAndAFadeStartsSilent) {
  const std::string here = std::filesystem::current_path().string();
  const std::string conf = here + "/alsoft.conf";
  std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << here << "/out.wav\n";
  // Has to be set before "init", because OpenAL Soft looks up its configuration when it starts.
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  const std::string hum = std::string(SKEINORA_TEST_DATA) + "/../resources/special/sound/hum.wav";
  oal({"init"});
  // Everything below acts on a live source, so there is no point in going on without a device.
  ASSERT_EQ(openal_on, 1);
  EXPECT_NE(oal({"source", "0", "wav", hum, "on"}).find("source 0 at position (0.000, 0.000, 0.000) turned on"),
            std::string::npos);
  EXPECT_FLOAT_EQ(sound_source_gain(0), 1.0f);
  EXPECT_NE(oal({"listener", "off"}).find("listener is always on!"), std::string::npos);
  EXPECT_EQ(oal({"error"}), "checkin' fer errors....\nseems ok\n");
  oal({"gain", "0", "2"});
  EXPECT_FLOAT_EQ(sound_source_gain(0), 1.0f);
  oal({"gain", "0", "-1"});
  EXPECT_FLOAT_EQ(sound_source_gain(0), 0.0f);
  oal({"gain", "0", "0.5"});
  EXPECT_FLOAT_EQ(sound_source_gain(0), 0.5f);
  // With "r" the number multiplies the current gain: 0.5 * 0.5 = 0.25.
  oal({"gain", "0", "r", "0.5"});
  EXPECT_FLOAT_EQ(sound_source_gain(0), 0.25f);
  // Turning on again restarts at full gain; with a delayed fade it starts silent.
  oal({"source", "0", "on"});
  EXPECT_FLOAT_EQ(sound_source_gain(0), 1.0f);
  // The start delay and fade length stay set for later sources, which is why the first attach
  // below sets both back to 0.
  oal({"start", "2", "fadein", "3", "source", "0", "on"});
  EXPECT_FLOAT_EQ(sound_source_gain(0), 0.0f);
  // Attached bead numbers wrap into the knot: bead 25 of a 20-bead ring is bead 5, -1 the last.
  std::vector<Vec3> ring;
  // Twenty steps of 0.314 add up to 6.28, almost a full turn, so the closing edge is about as long
  // as the others.
  for (int k = 0; k < 20; ++k) ring.push_back(Vec3{std::cos(k * 0.314), std::sin(k * 0.314), 0.0});
  add_component(ring, true);
  EXPECT_NE(oal({"start", "0", "fadein", "0", "source", "1", "wav", hum, "attach", "bead", "25", "on"})
                .find("source 1 attached to bead 5 turned on"),
            std::string::npos);
  EXPECT_NE(oal({"source", "2", "wav", hum, "attach", "bead", "-1", "on"}).find("source 2 attached to bead 19 turned on"),
            std::string::npos);
  // "ecomp 0" picks the last bead of component 0, which is bead 19 as the ring is the sole
  // component.
  EXPECT_NE(oal({"source", "3", "wav", hum, "attach", "ecomp", "0", "on"}).find("source 3 attached to bead 19 turned on"),
            std::string::npos);
  // A sample the reader refuses leaves the source off instead of playing an empty buffer.
  write("broken.wav", "RIFFsizeWAVEjunk");
  // The name is given without its extension and still finds broken.wav. The file passes the RIFF
  // and WAVE checks and fails at the fmt tag.
  const std::string refused = oal({"source", "4", "wav", "broken", "on"});
  EXPECT_NE(refused.find("is missing fmt tag"), std::string::npos) << refused;
  EXPECT_NE(refused.find("operation `on' failed for some reason"), std::string::npos) << refused;
  // A source that failed to turn on reports -1, which no clamped gain can be.
  EXPECT_FLOAT_EQ(sound_source_gain(4), -1.0f);
  EXPECT_NE(oal({"persistent", "on"}).find("OpenAL will remain on"), std::string::npos);
  EXPECT_NE(oal({"close"}).find("persistent is on"), std::string::npos);
  EXPECT_EQ(openal_on, 1);
  // "close" is refused while persistent is on, so it must be switched off first.
  oal({"persistent", "off"});
  oal({"close"});
  EXPECT_EQ(openal_on, 0);
  unsetenv("ALSOFT_CONF");
}

TEST_F(Sound, WavReaderRefusesDamagedFiles) {
  struct Row {
    const char* what;
    std::function<void(WavPieces&)> damage;
    const char* complaint;
  };
  // The complaints also fix how strict the reader is: it wants the data tag directly after 16
  // bytes of format fields, so an 18-byte fmt chunk is refused even though its length matches its
  // contents. The truncated row claims 8 sample bytes and holds 3.
  const Row table[] = {
      {"not RIFF", [](WavPieces& w) { w.riff = "RIFX"; }, "is not a RIFF file"},
      {"not WAVE", [](WavPieces& w) { w.wave = "AVI "; }, "is not a WAVE file"},
      {"no fmt", [](WavPieces& w) { w.fmt = "junk"; }, "is missing fmt tag"},
      {"absurd chunk", [](WavPieces& w) { w.fmt_length = 8; }, "for chunk length"},
      {"18-byte fmt", [](WavPieces& w) { w.fmt_length = 18; w.extra = std::string(2, '\0'); }, "is missing data tag"},
      {"LIST chunk", [](WavPieces& w) { w.extra = std::string("LIST\4\0\0\0abcd"); }, "is missing data tag"},
      {"stereo", [](WavPieces& w) { w.channels = 2; }, "2-channel 16-bit"},
      {"8-bit", [](WavPieces& w) { w.bits = 8; }, "1-channel 8-bit"},
      {"float", [](WavPieces& w) { w.format = 3; }, "is format 3"},
      {"truncated", [](WavPieces& w) { w.samples.resize(3); }, "fewer samples than its header says"},
      {"huge size", [](WavPieces& w) { w.data_size = 0xFFFFFFF0u; }, "fewer samples than its header says"},
      {"cut in the header", [](WavPieces& w) { w.data_tag = "da"; w.samples.clear(); }, "missing data tag"},
  };
  for (const Row& row : table) {
    // A fresh valid file for each row, so damage does not carry over from one row to the next.
    WavPieces w;
    row.damage(w);
    write("bad.wav", w.build());
    std::vector<std::uint8_t> data;
    int rate = 0;
    // Starts as true, so the check below passes only if the reader really returned false.
    bool ok = true;
    const std::string out = capture([&] { ok = read_wav_file("bad.wav", data, rate); });
    EXPECT_FALSE(ok) << row.what;
    // A refusal must leave no partial samples behind, even when the file held some.
    EXPECT_TRUE(data.empty()) << row.what;
    EXPECT_NE(out.find(row.complaint), std::string::npos) << row.what << ": " << out;
  }
  // A good file, with an odd last byte that is no whole sample.
  WavPieces w;
  // Seven bytes are three 16-bit samples and one byte over; the reader is expected to drop the
  // last byte and return 6.
  w.data_size = 7;
  w.samples = std::string(7, '\x20');
  write("good.wav", w.build());
  std::vector<std::uint8_t> data;
  int rate = 0;
  EXPECT_TRUE(read_wav_file("good.wav", data, rate));
  EXPECT_EQ(data.size(), 6u);
  EXPECT_EQ(rate, 22050);
}

TEST(Speech, TheTextIsOneArgumentAndTheVoiceComesFirst) {
  // Quotes, $( ) and backticks come through unchanged inside one argument. An empty voice leaves
  // out "-v" altogether.
  EXPECT_EQ(speech_arguments("espeak-ng", "", "a 'b' $(c) `d`"),
            (std::vector<std::string>{"espeak-ng", "a 'b' $(c) `d`"}));
  // An empty text still takes its own place in the list.
  EXPECT_EQ(speech_arguments("espeak-ng", "en-us", ""), (std::vector<std::string>{"espeak-ng", "-v", "en-us", ""}));
}

TEST_F(Sound, ATextOverTheLimitIsRefusedWhole) {
  setenv("PATH_BEFORE_SAY", std::getenv("PATH"), 1);
  // With no usable PATH, a speech program looked up by name cannot be found, so the test makes no
  // sound.
  setenv("PATH", "/nonexistent", 1);
  run_command_line("say -on");
  // Four words of 200 characters are already 800 without separators, one more than the limit of
  // 799.
  CommandArgs a = words_to_args("say", {std::string(200, 'a'), std::string(200, 'b'), std::string(200, 'c'),
                                        std::string(200, 'd')});
  const std::string out = capture([&] { dispatch_command("say", a); });
  EXPECT_NE(out.find("text to speak is too long (at most 799 characters)"), std::string::npos) << out;
  run_command_line("say -off");
  setenv("PATH", std::getenv("PATH_BEFORE_SAY"), 1);
}

// `play wiki` hands its address, the default or a changed one, to xdg-open as one argument.
TEST_F(Sound, PlayWikiOpensTheAddressSetting) {
  const std::string folder = std::filesystem::current_path().string();
  const std::string record = folder + "/opened.txt";
  // This script takes the place of the real xdg-open. It writes each argument in brackets on its
  // own line, so an address split in two would show as two lines. It names /bin/sh in full and
  // needs only the shell's printf, because PATH will hold nothing but this folder.
  write("xdg-open", "#!/bin/sh\nprintf '[%s]\\n' \"$@\" >> '" + record + "'\n");
  std::filesystem::permissions("xdg-open", std::filesystem::perms::owner_all);
  // Copied into a string, since the pointer from getenv may not survive the setenv below.
  const std::string saved_path = std::getenv("PATH");
  const std::string saved_address = midi_wiki_address;
  setenv("PATH", folder.c_str(), 1);
  const auto opened = [&](std::size_t lines) {
    // The page opens in the background: wait for the record to hold its lines.
    std::string text;
    // Polls at most 500 times with 10 ms between reads, about 5 seconds, then returns whatever is
    // there, so a missing line fails the comparison instead of hanging. The record is appended to,
    // so callers pass the total number of lines expected so far.
    for (int k = 0; k < 500 && static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < lines; ++k) {
      ::usleep(10000);
      std::ifstream in(record);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
  };
  EXPECT_EQ(capture([] { run_command_line("play wiki -address"); }),
            "play wiki address is `https://en.wikipedia.org/wiki/General_MIDI'\n");
  run_command_line("play wiki");
  // Waiting here also fixes the order: the first address is recorded before the second page is
  // opened.
  EXPECT_EQ(opened(1), "[https://en.wikipedia.org/wiki/General_MIDI]\n");
  run_command_line("play wiki -address file:///tmp/gm.html");
  EXPECT_EQ(midi_wiki_address, "file:///tmp/gm.html");
  run_command_line("play wiki");
  EXPECT_EQ(opened(2), "[https://en.wikipedia.org/wiki/General_MIDI]\n[file:///tmp/gm.html]\n");
  setenv("PATH", saved_path.c_str(), 1);
  // The address is a global that outlives the test.
  midi_wiki_address = saved_address;
}

TEST(Sonify, SamplesPerCycleAndClipping) {
  // 44100 / 261.63 = 168.56, rounded to the nearest whole sample count, 169; 44100 / 440 = 100.2
  // gives 100.
  EXPECT_EQ(samples_per_cycle_for(261.63), 169);
  EXPECT_EQ(samples_per_cycle_for(440.0), 100);
  // 0.5 * 32767 = 16383.5 is cut toward zero, so both signs have the same size. Clipping is
  // symmetric too: the lowest value is -32767, not -32768.
  EXPECT_EQ(sample_value(0.5), 16383);
  EXPECT_EQ(sample_value(-0.5), -16383);
  EXPECT_EQ(sample_value(3.0), 32767);
  EXPECT_EQ(sample_value(-3.0), -32767);
}

TEST_F(Sound, SunAudioAndWaveHeadersMatchTheirData) {
  add_component({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, true);
  // The format is a setting that stays in force, so each "sound format" governs the command after
  // it, and the last one puts it back to short.
  capture([] {
    run_command_line("sound format short");
    run_command_line("sound ring 0.1");
    run_command_line("sound format float");
    run_command_line("sound ringf 0.1");
    run_command_line("sound format wav");
    run_command_line("sound ring 0.1");
    run_command_line("sound format short");
  });
  // 26 whole cycles of 169 samples, which fits 0.1 seconds at 261.63 cycles per second: 26.16 cut
  // to 26. That makes 4394 samples.
  const std::size_t samples = 26 * 169;
  const std::string au = bytes_of("ring.au");
  ASSERT_GE(au.size(), 24u);
  EXPECT_EQ(au.substr(0, 4), ".snd");
  EXPECT_EQ(read_be32(au, 4), 24u);
  // Two channels of 2 bytes each: 4394 * 4 = 17576 bytes.
  EXPECT_EQ(read_be32(au, 8), samples * 4);
  // In the Sun audio header encoding 3 is 16-bit linear PCM and 6, expected for the float file
  // below, is 32-bit floating point.
  EXPECT_EQ(read_be32(au, 12), 3u);
  EXPECT_EQ(read_be32(au, 16), 44100u);
  EXPECT_EQ(read_be32(au, 20), 2u);
  EXPECT_EQ(au.size(), 24 + samples * 4);
  // The first sample is bead 0 itself, a tenth of its x and y, big-endian.
  const auto be16 = [&](std::size_t at) {
    // The bytes are joined unsigned and narrowed to 16 bits last, which brings back the sign of a
    // negative sample.
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(au[at]) << 8 | static_cast<std::uint8_t>(au[at + 1]));
  };
  EXPECT_EQ(be16(24), sample_value(0.1 * bead_positions[0].x));
  EXPECT_EQ(be16(26), sample_value(0.1 * bead_positions[0].y));
  const std::string auf = bytes_of("ringf.au");
  // Two 4-byte floats per sample: 4394 * 8 = 35152 bytes.
  EXPECT_EQ(read_be32(auf, 8), samples * 8);
  EXPECT_EQ(read_be32(auf, 12), 6u);
  EXPECT_EQ(auf.size(), 24 + samples * 8);
  const std::string wav = bytes_of("ring.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The WAV file is mono, 2 bytes per sample: 8788 + 36 = 8824, the file's 8832 bytes less the 8
  // of the RIFF tag and this size field.
  EXPECT_EQ(read_le32(wav, 4), samples * 2 + 36);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(read_le32(wav, 16), 16u);
  EXPECT_EQ(read_le16(wav, 20), 1);
  EXPECT_EQ(read_le16(wav, 22), 1);
  EXPECT_EQ(read_le32(wav, 24), 44100u);
  // Bytes per second must agree with the fields around it: 44100 samples of 2 bytes.
  EXPECT_EQ(read_le32(wav, 28), 88200u);
  EXPECT_EQ(read_le16(wav, 32), 2);
  EXPECT_EQ(read_le16(wav, 34), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(read_le32(wav, 40), samples * 2);
  // Header and data account for the whole file, so a stray or missing byte at the end fails here.
  EXPECT_EQ(wav.size(), 44 + samples * 2);
}
