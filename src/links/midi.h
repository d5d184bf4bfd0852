// General MIDI notes: the synthesiser, the `play` command, and the notes other features play.
#pragma once
#include <string>

// Set while a synthesiser is open and sounding; read by the features that play notes.
extern int midi_open;
// The page that `play wiki` opens (the General MIDI instruments and their numbers), a
// setting: `play wiki -address ADDRESS` sets it (the preferences script may), `play wiki
// -address` shows it.
extern std::string midi_wiki_address;

// Where MIDI events go. The synthesiser is one; tests put a recorder in its place.
class MidiOutput {
 public:
  virtual ~MidiOutput() = default;
  // One channel message: status (with its channel in the low four bits) and two data bytes.
  virtual void event(int status, int data1, int data2) = 0;
};

// Opens the synthesiser afresh (closing an open one); complains and leaves MIDI closed when
// the synthesiser, its sound font or its output cannot be had.
void open_midi();
void close_midi();
// A note (clamped to 0..114) with a velocity (at most 127; 0 only starts it silently).
void play_midi_note(int note, int velocity);
void play_success_note();

// The note number of a note name such as c4, c#5, eb3 or c (octave 4); -1 when refused.
int note_from_name(const std::string& word);
// The index 0..5 of +x, +y, +z, -x, -y, -z nearest the direction, -1 only for none.
int axis_direction_index(double x, double y, double z);
// The note that `play xing` gives for a number of crossings.
int crossing_note(int crossings);

void register_play_commands();
