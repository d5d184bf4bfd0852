// Blocks: named, coloured, axis-aligned boxes standing in the scene as landmarks, kept with
// the link in the native knot file (one BLOK section each) and drawn by the view.
#pragma once
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

#include "core/command_args.h"
#include "core/vectors.h"

struct Block {
  std::string name;
  Vec3 position;  // the box centre
  Vec3 colour;    // red, green, blue in 0..1
  Vec3 size;      // edge lengths
};

// In the order made; names need not be unique and every lookup takes the first match.
extern std::list<Block> blocks;
extern int blocks_visible;
extern Vec3 block_colour;  // the colour of new blocks

// A BLOK section's length field: the name's bytes and nine singles.
constexpr std::uint32_t kBlockSectionMinLength = 36;

// One BLOK section per block in list order; 1 when at least one was written, 0 for none. ok
// turns false when a write failed.
int write_block_sections(std::FILE* out, bool* ok = nullptr);
void free_blocks();
Block* find_block(const std::string& name);
Block& add_block(const std::string& name, const Vec3& position, const Vec3& size, const Vec3& colour);
void draw_blocks();
// Each block's name at its upper and its lower corner, with leader lines along offset, in the
// current colour; the text drawer is the view's 8x13 font.
void draw_block_labels(const Vec3& offset, void (*draw_text)(const char* text, double x, double y, double z));
// The option words of `block` after its graphics check (the command does nothing without graphics).
void run_block_options(CommandArgs& args);
void block_command(CommandArgs& args);
void register_block_commands();
