// Two small outputs beside the image files: `ascii` prints the beads' x-y positions as dots
// in a grid of characters, and `lximgout` hands a large image job (tiled rendering and the
// conversion to PNG) to the Lua script SK-lximgout of the resource directory.
#pragma once
#include <string>

// The outside image converter the script uses; "not set" makes it use our own encoder.
extern std::string lximgout_converter;

// The grid of `ascii` (W columns, H rows, row 0 at the top) for the beads of the store; empty
// after the "!bad values" complaint, or when the store has fewer than 3 beads.
std::string ascii_picture(int width, int height);
// `ascii` [W [H]] with argc of them given.
void ascii_view(int width, int height, int argc);

void register_text_view_commands();
