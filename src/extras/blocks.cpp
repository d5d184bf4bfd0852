/*
 * Keeps a list of boxes that commands make, move, resize, rename and delete, and carries them to
 * the scene and to the native knot file. block_command hands its words to run_block_options, whose
 * handlers parse the numbers first and touch the list only when these are good. New boxes enter
 * through add_block, from commands and from loaded files alike. The BLOK reader does not add its
 * block at once but queues an install step, which runs after the install hook has emptied the old
 * list.
 */
#include "extras/blocks.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/view_display.h"
#include "extras/eobj.h"
#include "knotio/knot_bytes.h"
#include "knotio/native_knot_file.h"

// A list and not a vector: the pointers and references that find_block and add_block hand out stay
// valid while other blocks come and go.
std::list<Block> blocks;
int blocks_visible = 0;
Vec3 block_colour{0.0, 1.0, 0.0};

namespace {

void report_block(const Block& b) {
  print_message(format_text("added `%s' at (%.2f, %.2f, %.2f) of size %.2f x %.2f x %.2f\nwith colour (%.2f, %.2f, %.2f)\n",
                            b.name.c_str(), b.position.x, b.position.y, b.position.z, b.size.x, b.size.y, b.size.z,
                            b.colour.x, b.colour.y, b.colour.z));
}

// The first block of that name, or a complaint.
Block* block_named(const std::string& name) {
  Block* b = find_block(name);
  if (!b) complain_with_string("!can't find block with name `%s'", name.c_str());
  return b;
}

// Three numbers from argument word `word` (counted from 1) on; false after the complaint that
// names the first word that is no number.
bool vec_at(const CommandArgs& a, int word, const char* what, Vec3* out) { return point_argument(a, word - 1, what, out); }

void report_size(const Block& b) {
  print_message(format_text("block `%s' sized to %.2f x %.2f x %.2f\n", b.name.c_str(), b.size.x, b.size.y, b.size.z));
}

// argc counts the words after `block`, so the three forms have 2, 6 and 10 of them. Without `size`
// the box is 1 x 1 x 1. A block of the same name is not replaced: the new one goes to the end of
// the list, where lookups by that name still find the earlier one.
void create_option(const CommandArgs& a) {
  const int n = a.argc;
  Vec3 at, size{1, 1, 1};
  if (n == 6 && a.words[3] == "at") {
    if (!vec_at(a, 4, "a coordinate", &at)) return;
  } else if (n == 10 && a.words[3] == "at" && a.words[7] == "size") {
    if (!vec_at(a, 4, "a coordinate", &at) || !vec_at(a, 8, "a size", &size)) return;
  } else if (n != 2) {
    print_message("Usage:\nblock create NAME\nblock create NAME at X Y Z\nblock create NAME at X Y Z size XS YS ZS\n");
    return;
  }
  add_block(a.words[2], at, size, block_colour);
}

// A frame: a hollow upright rectangle of outer width W and height H (H = W when absent)
// about (X, Y, Z), its border R wide (a tenth of the smaller side when absent) and Z deep (R
// when absent), made of four blocks: NAME-top, NAME-bottom, NAME-left and NAME-right.
void frame_option(const CommandArgs& a) {
  const int n = a.argc;
  const char* usage = "block frame NAME at X Y Z size W [H]\nblock frame NAME at X Y Z size W [H] border R [Z]\n";
  if (n < 8 || a.words[3] != "at" || a.words[7] != "size") {
    print_message(usage);
    return;
  }
  Vec3 at;
  if (!vec_at(a, 4, "a coordinate", &at)) return;
  double w = 0;
  // real_argument counts from the word after the command, so index 7 reads words[8], the width.
  if (!real_argument(a, 7, "a width", &w)) return;
  // k is the next word not yet read. If it is not `border` it is the height, and k moves on: `size
  // 10 6 border 1` reads 6 at k = 9 and looks for `border` at k = 10.
  int k = 9;
  double h = w;
  if (n >= k && a.words[static_cast<std::size_t>(k)] != "border" && !real_argument(a, k++ - 1, "a height", &h)) return;
  double r = std::min(w, h) / 10, depth = -1;
  if (n >= k) {
    if (a.words[static_cast<std::size_t>(k)] != "border" || n < k + 1 || n > k + 2) {
      print_message(usage);
      return;
    }
    if (!real_argument(a, k, "a border width", &r) || (n == k + 2 && !real_argument(a, k + 1, "a depth", &depth)))
      return;
  }
  if (depth < 0) depth = r;
  // Negated comparisons refuse a NaN too, for which > and < are false, and one infinite term makes
  // the sum infinite. 2 * r < min(w, h) leaves an opening and keeps the side height h - 2 * r
  // above zero.
  if (!(w > 0) || !(h > 0) || !(r > 0) || !(2 * r < std::min(w, h)) || !(depth > 0) || !std::isfinite(w + h + r + depth)) {
    complain("!a frame needs a positive size and depth, and a border less than half its width and height");
    return;
  }
  const std::string& name = a.words[2];
  // Distances from the frame's centre to the middle of each strip. With W = 10, H = 6 and R = 0.6
  // they are 4.7 and 2.7: the top strip covers 2.4 to 3.0 above the centre and the sides, 4.8
  // high, end at 2.4, so the strips meet without overlapping.
  const double dx = (w - r) / 2, dy = (h - r) / 2;
  add_block(name + "-top", {at.x, at.y + dy, at.z}, {w, r, depth}, block_colour);
  add_block(name + "-bottom", {at.x, at.y - dy, at.z}, {w, r, depth}, block_colour);
  add_block(name + "-left", {at.x - dx, at.y, at.z}, {r, h - 2 * r, depth}, block_colour);
  add_block(name + "-right", {at.x + dx, at.y, at.z}, {r, h - 2 * r, depth}, block_colour);
}

void move_option(const CommandArgs& a) {
  const bool to = a.argc == 6 && a.words[3] == "to", by = a.argc == 6 && a.words[3] == "by";
  if (!to && !by) {
    print_message("Usage:\nblock move NAME to X Y Z\nblock move NAME by DELTA_X DELTA_Y DELTA_Z\n");
    return;
  }
  Vec3 v;
  // The numbers are read before the name is looked up, so a bad number leaves the block where it
  // was.
  if (!vec_at(a, 4, "a coordinate", &v)) return;
  Block* b = block_named(a.words[2]);
  if (!b) return;
  if (to)
    b->position = v;
  else
    add_vector(b->position, b->position, v);
  print_message(format_text("block `%s' moved to (%.2f, %.2f, %.2f)\n", b->name.c_str(), b->position.x, b->position.y,
                            b->position.z));
  par::dirty = 1;
}

void size_option(const CommandArgs& a) {
  const bool by = a.argc == 4 && a.words[3] == "by", to = a.argc == 6 && a.words[3] == "to";
  if (!by && !to) {
    print_message("Usage:\nblock size NAME to XSIZE YSIZE ZSIZE\nblock size NAME by SCALECHANGE\n");
    return;
  }
  double factor = 1;
  Vec3 size;
  if (by ? !real_argument(a, 3, "a scale factor", &factor) : !vec_at(a, 4, "a size", &size)) return;
  Block* b = block_named(a.words[2]);
  if (!b) return;
  // `by` multiplies the three edge lengths, `to` replaces them. The position is the centre and
  // stays, so the box changes evenly on both sides.
  if (by)
    mult_vector(b->size, b->size, factor);
  else
    b->size = size;
  report_size(*b);
  par::dirty = 1;
}

void delete_option(const CommandArgs& a) {
  if (a.argc != 2) {
    print_message("Usage:\nblock delete NAME\n");
    return;
  }
  // Walks the list itself because erase needs an iterator. Only the first match goes; the message
  // comes before erase, which destroys the name, and the return keeps the dead iterator from being
  // stepped.
  for (auto it = blocks.begin(); it != blocks.end(); ++it) {
    if (it->name != a.words[2]) continue;
    print_message(format_text("block `%s' deleted\n", it->name.c_str()));
    blocks.erase(it);
    par::dirty = 1;
    return;
  }
  complain_with_string("!can't find block with name `%s'", a.words[2].c_str());
}

void rename_option(const CommandArgs& a) {
  if (a.argc != 4) {
    print_message("Usage:\nblock rename NAME to NEWNAME\n");
    return;
  }
  Block* b = block_named(a.words[2]);
  if (!b) return;
  // Comes before the assignment because it prints the old name. A name already in use is accepted,
  // and lookups then find whichever block stands first.
  print_message(format_text("block `%s' renamed to `%s'\n", b->name.c_str(), a.words[4].c_str()));
  b->name = a.words[4];
  par::dirty = 1;
}

void colour_option(const CommandArgs& a) {
  if (a.argc == 1) {
    print_message(format_text("current colour is (%.2f, %.2f, %.2f)\n", block_colour.x, block_colour.y, block_colour.z));
    return;
  }
  if (a.argc != 2) {
    print_message("usage:\nblock colour|color COLOURNAME\n");
    return;
  }
  // Parsed into locals, so an unknown colour leaves block_colour unchanged. Existing blocks hold
  // their own copy of the colour and keep it.
  double r = 0, g = 0, b = 0;
  if (!parse_colour_fractions(a.words[2], &r, &g, &b)) {
    complain_with_string("!unknown colour `%s'", a.words[2].c_str());
    return;
  }
  block_colour = Vec3{r, g, b};
}

void list_blocks() {
  for (const Block& b : blocks)
    print_message(format_text("%s at (%.2f, %.2f, %.2f) size %.2f x %.2f x %.2f colour (%.2f, %.2f, %.2f)\n",
                              b.name.c_str(), b.position.x, b.position.y, b.position.z, b.size.x, b.size.y, b.size.z,
                              b.colour.x, b.colour.y, b.colour.z));
}

// A whole section is checked against the bytes left before its name is read; the block goes
// in only when the whole file read, after the blocks of the link it replaces were freed.
int read_BLOK(KnotFileInput& in) {
  // The length counts the name and the 36 bytes of numbers, not the tag or itself: 39 means a name
  // of three bytes.
  std::uint32_t length = 0;
  if (!read_u32_be(in.in, &length)) {
    complain("!end of data before end of file");
    return 0;
  }
  // The lower bound must hold before the subtraction below, which would otherwise wrap to a huge
  // unsigned size. The upper bound keeps a damaged length from asking for more memory than the
  // file has bytes left.
  if (length < kBlockSectionMinLength || static_cast<long long>(length) > in.remaining()) {
    complain_with_int("!damaged BLOK section of length %d", length);
    return 0;
  }
  auto b = std::make_shared<Block>();
  b->name.resize(length - kBlockSectionMinLength);
  bool ok = b->name.empty() || std::fread(b->name.data(), 1, b->name.size(), in.in) == b->name.size();
  ok = ok && read_vec3_f32_be(in.in, &b->position) && read_vec3_f32_be(in.in, &b->size) &&
       read_vec3_f32_be(in.in, &b->colour);
  if (!ok) {
    complain("!end of data before end of file");
    return 0;
  }
  in.knot->install_steps.push_back([b] { add_block(b->name, b->position, b->size, b->colour); });
  return 1;
}

// write_block_sections returns whether there are blocks, not whether writing worked, so the result
// is taken from ok and an empty list counts as success.
int write_BLOK(std::FILE* out, int) {
  bool ok = true;
  write_block_sections(out, &ok);
  return ok ? 1 : 0;
}

}  // namespace

// The file order is name, position, size, colour; it differs from the member order of Block and
// must match read_BLOK. After a failed write the && chain skips the later ones. Failure shows only
// in ok.
int write_block_sections(std::FILE* out, bool* ok) {
  bool good = true;
  for (const Block& b : blocks) {
    const auto length = static_cast<std::uint32_t>(b.name.size() + kBlockSectionMinLength);
    good = good && write_bytes(out, "BLOK", 4) && write_u32_be(out, length) &&
           write_bytes(out, b.name.data(), b.name.size()) && write_vec3_f32_be(out, b.position) &&
           write_vec3_f32_be(out, b.size) && write_vec3_f32_be(out, b.colour);
  }
  if (ok) *ok = good;
  return blocks.empty() ? 0 : 1;
}

void free_blocks() {
  blocks.clear();
  blocks_visible = 0;
  par::dirty = 1;
}

Block* find_block(const std::string& name) {
  for (Block& b : blocks)
    if (b.name == name) return &b;
  return nullptr;
}

// The initialiser follows the members of Block, where colour comes before size, not the order of
// the parameters. Loaded blocks pass through here too, so they are reported and become visible.
Block& add_block(const std::string& name, const Vec3& position, const Vec3& size, const Vec3& colour) {
  blocks.push_back(Block{name, position, colour, size});
  report_block(blocks.back());
  blocks_visible = 1;
  par::dirty = 1;
  return blocks.back();
}

void draw_blocks() {
  if (!graphics_on || !blocks_visible) return;
  for (const Block& b : blocks) draw_box(b.position, b.size, b.colour.data());
}

// The upper corner c is the centre plus half the size; p is the lower corner moved by offset. A
// box of size 2 about the origin with offset 0.5 on each axis has c = 1, tip = 1.5, p = -0.5 and
// foot = -1 on each axis.
void draw_block_labels(const Vec3& offset, void (*draw_text)(const char* text, double x, double y, double z)) {
  if (!graphics_on || !blocks_visible) return;
  for (const Block& b : blocks) {
    const std::string text = " " + b.name;
    Vec3 half, c, tip, p, foot;
    mult_vector(half, b.size, 0.5);
    add_vector(c, b.position, half);
    add_vector(tip, c, offset);
    subtract_vector(p, tip, b.size);
    subtract_vector(foot, p, offset);
    glBegin(GL_LINES);
    glVertex3dv(c.data());
    glVertex3dv(tip.data());
    glVertex3dv(p.data());
    glVertex3dv(foot.data());
    glEnd();
    draw_text(text.c_str(), tip.x, tip.y, tip.z);
    draw_text(text.c_str(), p.x, p.y, p.z);
  }
}

void run_block_options(CommandArgs& a) {
  if (a.argc == 0) {
    list_blocks();
    return;
  }
  const std::string& w = a.words[1];
  if (match_option(w, "init")) {
    blocks.clear();
    blocks_visible = 0;
    par::dirty = 1;
  } else if (match_option(w, "create")) {
    create_option(a);
  } else if (match_option(w, "move")) {
    move_option(a);
  } else if (match_option(w, "size")) {
    size_option(a);
  } else if (match_option(w, "delete")) {
    delete_option(a);
  } else if (match_option(w, "rename")) {
    rename_option(a);
  } else if (match_option(w, "colour") || match_option(w, "color")) {
    colour_option(a);
  } else if (match_option(w, "on")) {
    blocks_visible = 1;
    par::dirty = 1;
  } else if (match_option(w, "off")) {
    if (a.argc == 1) {
      blocks_visible = 0;
      par::dirty = 1;
    }
  } else if (match_option(w, "frame")) {
    frame_option(a);
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
  }
}

void block_command(CommandArgs& a) {
  if (!windows_needed("block")) return;
  add_reset_hook(free_blocks, "block");
  run_block_options(a);
}

void register_block_commands() {
  // Keeps the section handlers, the hook and the drawer from being added twice when this function
  // is called again; the command is registered on each call.
  static bool sections_added = false;
  if (!sections_added) {
    sections_added = true;
    add_knot_section_reader("BLOK", read_BLOK);
    add_knot_section_writer(KnotSectionPlace::BeforeComponents, 20, write_BLOK);
    // Every load that installs a link gives up the blocks of the old one first.
    add_knot_install_hook([](bool) { free_blocks(); });
    add_view_scene_drawer(draw_blocks);
  }
  register_command("block", block_command);
}
