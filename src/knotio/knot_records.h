// Knot-object records: the native knot file's framing cut down to what a knot object holds
// (name, metadata pairs, filaments with closed flag, colour and vertices). Zoos and movies
// keep their knots in files of such records one after another; the reader resynchronises on
// the next header, so records simply concatenate.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

class BKnot;
class Filament;
struct Vertex;

// Where the reader's messages go (texts without a leading "!"); by default nowhere.
extern std::function<void(const std::string&)> record_message_routine;

// The stream and its health, handed as the argument of the per-filament and per-vertex
// writers below.
struct RecordOutput {
  std::FILE* out = nullptr;
  bool ok = true;
};

// Format 0 writes single-precision coordinates (LOCF), 1 doubles (LOCD); 2, 3 and 4 complain
// "!format not supported" and, like any other value, write no filaments. Header, NAME, META
// and the end tag are always written. 1 when every byte was written, 0 when a write failed.
int write_knot_record(std::FILE* out, BKnot& knot, int format);
// Reads the next record into the knot through its builder operations; 1 after the end tag,
// 0 on any failure (the filaments begun so far stay in the knot).
int read_knot_record(std::FILE* in, BKnot& knot);

void write_record_filament_f32(Filament* filament, void* output);
void write_record_filament_f64(Filament* filament, void* output);
void write_record_colour(Filament* filament, void* output);
void write_record_vertex_f32(Vertex* vertex, void* output);
void write_record_vertex_f64(Vertex* vertex, void* output);

