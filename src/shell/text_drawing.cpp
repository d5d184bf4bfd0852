/*
 * Draws text with GLUT fonts, measures it, and handles the choice of the current font. Plain
 * strings go through a raster position and then one bitmap per character, while stroke text is
 * drawn as scaled geometry. Labels run through a small markup interpreter whose fonts and script
 * level live in label_font and carry over between calls. The font command checks its arguments and
 * hands them to set_view_font, which updates the shared font state and then calls the panel's
 * hook.
 */
#include "shell/text_drawing.h"

#include <GL/freeglut.h>

#include <climits>

#include "core/argument_values.h"
#include "core/complain.h"
#include "core/command_registry.h"
#include "core/messages.h"
#include "core/program_mode.h"

void* view_font = GLUT_BITMAP_HELVETICA_12;
// Matches none of the font numbers, so the first choice of a real font takes the change branch in
// set_view_font.
int view_font_number = -1;
double view_font_size = 3.0;
int stroke_font_on = 0;
int cpanel_stroke_scale = 1;
void (*relayout_panel_buttons_hook)() = nullptr;

namespace {
// The label markup keeps its fonts and script level from one label to the next.
struct LabelFontState {
  void* font = GLUT_BITMAP_HELVETICA_12;
  void* script_font = GLUT_BITMAP_HELVETICA_10;
  // A single slot is enough because scripts do not nest: begin_script runs just at level 0.
  void* saved_font = GLUT_BITMAP_HELVETICA_12;
  // Width of an M in the label font; script shifts are fractions of it, so they grow with the
  // font.
  double m_width = 11.0;
  // 0 on the baseline, 1 in a superscript, 2 in a subscript.
  int level = 0;
  // Attribute pushes still open, so that a stray "}" never pops what it did not push.
  int pushes = 0;
} label_font;

// The point goes through the current matrices. If it is clipped, the raster position becomes
// invalid and the bitmaps that follow are not drawn.
void raster_position(double x, double y, double z) {
  glRasterPos3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// The cast keeps bytes above 127 from reaching GLUT as negative numbers.
void bitmap_characters(void* font, const char* text) {
  for (const char* c = text; *c; ++c) glutBitmapCharacter(font, static_cast<unsigned char>(*c));
}

// Moves the raster position by dy window pixels. A zero-sized bitmap moves it in window
// coordinates directly, so the shift is right in every window, whatever its matrices.
void shift_raster_y(double dy) { glBitmap(0, 0, 0, 0, 0, static_cast<float>(dy), nullptr); }

// GL_CURRENT_BIT includes the raster position, so the pop at the closing brace returns to where
// the script began. A subscript right after a superscript therefore stands beneath it. With an M
// width of 11, a superscript rises 0.3 * 11 = 3.3 pixels.
void begin_script(int level, double offset_in_m) {
  glPushAttrib(GL_CURRENT_BIT);
  ++label_font.pushes;
  label_font.saved_font = label_font.font;
  label_font.font = label_font.script_font;
  label_font.level = level;
  shift_raster_y(offset_in_m * label_font.m_width);
}

// The font pairs of the backquote switches: label font, script font.
bool label_fonts_for(char letter, void** font, void** script) {
  switch (letter) {
    case '0': *font = *script = GLUT_BITMAP_HELVETICA_10; return true;
    case 'H': *font = GLUT_BITMAP_HELVETICA_18; *script = GLUT_BITMAP_HELVETICA_10; return true;
    case 'P': *font = GLUT_BITMAP_9_BY_15; *script = GLUT_BITMAP_8_BY_13; return true;
    case 'T': *font = GLUT_BITMAP_TIMES_ROMAN_24; *script = GLUT_BITMAP_TIMES_ROMAN_10; return true;
    case 'h': *font = GLUT_BITMAP_HELVETICA_12; *script = GLUT_BITMAP_HELVETICA_10; return true;
    case 'p': *font = *script = GLUT_BITMAP_8_BY_13; return true;
    case 't': *font = *script = GLUT_BITMAP_TIMES_ROMAN_10; return true;
    // The outputs stay untouched; draw_tex_label then draws the letter itself.
    default: return false;
  }
}
}  // namespace

void* bitmap_font_by_number(int number) {
  switch (number) {
    case 0: return GLUT_BITMAP_TIMES_ROMAN_10;
    case 1: return GLUT_BITMAP_TIMES_ROMAN_24;
    case 2: return GLUT_BITMAP_HELVETICA_10;
    case 3: return GLUT_BITMAP_HELVETICA_12;
    case 4: return GLUT_BITMAP_HELVETICA_18;
    case 5: return GLUT_BITMAP_8_BY_13;
    case 6: return GLUT_BITMAP_9_BY_15;
    default: return nullptr;
  }
}

void draw_string_in_font(void* font, const char* text, double x, double y, double z) {
  if (!graphics_on || !text || !font) return;
  raster_position(x, y, z);
  bitmap_characters(font, text);
}

void draw_string_8x13(const char* text, double x, double y, double z) {
  draw_string_in_font(GLUT_BITMAP_8_BY_13, text, x, y, z);
}

void draw_string_at(const char* text, double x, double y, double z) { draw_string_in_font(view_font, text, x, y, z); }

// With set_position 0 the text continues from the current raster position. While the stroke font
// is on, nothing is drawn here.
void draw_text_at(int set_position, int, const char* text, double x, double y, double z) {
  if (!graphics_on || stroke_font_on || !text) return;
  if (set_position) raster_position(x, y, z);
  bitmap_characters(view_font, text);
}

// Each stroke character moves the modelview matrix on by its own width, which spaces the text; the
// push and pop keep that movement from the caller.
void draw_stroke_text(const char* text, const double point[3], double scale) {
  if (!graphics_on || !text) return;
  glPushMatrix();
  glTranslated(point[0], point[1], point[2]);
  glScaled(scale, scale, scale);
  for (const char* c = text; *c; ++c) glutStrokeCharacter(GLUT_STROKE_ROMAN, static_cast<unsigned char>(*c));
  glPopMatrix();
}

int bitmap_string_width(void* font, const char* text) {
  // Font metrics come from GLUT, which is not there without graphics.
  if (!graphics_on || !text || !font) return 0;
  int width = 0;
  for (const char* c = text; *c; ++c) width += glutBitmapWidth(font, static_cast<unsigned char>(*c));
  return width;
}

int bitmap_font_height(void* font) { return graphics_on && font ? glutBitmapHeight(font) : 0; }

int font_string_width(const char* text) { return bitmap_string_width(view_font, text); }

// In "x^{2}" the x is drawn in the label font, the caret raises the position and switches to the
// script font, the opening brace is skipped because the level is already 1, and the closing brace
// brings back font and position.
void draw_tex_label(const char* text, int set_position, const double point[3]) {
  if (!graphics_on || !text) return;
  if (set_position) raster_position(point[0], point[1], point[2]);
  LabelFontState& s = label_font;
  for (const char* c = text; *c; ++c) {
    switch (*c) {
      case '^':
        if (s.level == 0) begin_script(1, 0.3);
        continue;
      case '_':
        if (s.level == 0) begin_script(2, -0.4);
        continue;
      case '{':
        if (s.level == 0) {
          glPushAttrib(GL_CURRENT_BIT);
          ++s.pushes;
        }
        continue;
      case '}':
        s.font = s.saved_font;
        s.level = 0;
        if (s.pushes > 0) {
          glPopAttrib();
          --s.pushes;
        }
        continue;
      case '`': {
        char next = c[1];
        // A backquote at the very end has no letter to act on and ends the label.
        if (!next) return;
        ++c;
        void *font = nullptr, *script = nullptr;
        if (label_fonts_for(next, &font, &script)) {
          bool changed = font != s.font;
          s.font = font;
          s.script_font = script;
          // Measured again just on a change of font, since the width belongs to the label font.
          if (changed) s.m_width = glutBitmapWidth(s.font, 'M');
        } else {
          // This is how markup characters are drawn literally: a backquote and a caret give a
          // caret.
          glutBitmapCharacter(s.font, static_cast<unsigned char>(next));
        }
        continue;
      }
      default:
        glutBitmapCharacter(s.font, static_cast<unsigned char>(*c));
    }
  }
}

void reshape_viewport(int width, int height) {
  if (graphics_on) glViewport(0, 0, width, height);
}

void no_op_callback() {}

// A number with no font, such as 9, keeps view_font but is still stored, turns the stroke font off
// and calls the hook. Repeating the current number skips all that and can still change the size.
void set_view_font(int number, bool has_size, double size) {
  if (number != view_font_number) {
    stroke_font_on = 0;
    if (void* font = bitmap_font_by_number(number)) {
      view_font = font;
    } else if (number == kStrokeFontNumber) {
      stroke_font_on = 1;
      cpanel_stroke_scale = 0;
      view_font_size = 16.0;
    }
    view_font_number = number;
    if (relayout_panel_buttons_hook) relayout_panel_buttons_hook();
  }
  // Comes after the branch so that a given size wins over the stroke font's 16: "font 21 20" ends
  // with 20.
  if (has_size) view_font_size = size;
}

namespace {
// font N [SIZE]: the font of the text over the view and in the panel.
void font_command(CommandArgs& a) {
  if (!windows_needed("font")) return;
  if (a.argc < 1) {
    print_message("Usage: font N [SIZE]   (N from 0 to 6, or 21 for the stroke font)\n");
    return;
  }
  int number = 0;
  double size = 0;
  // A number without a font is remembered and changes nothing; a word or a fraction is no number.
  if (!integer_argument(a, 0, INT_MIN, INT_MAX, "a font number (0 to 6, or 21 for the stroke font)", &number)) return;
  // Every argument is checked before set_view_font runs, so a bad size leaves the font as it was.
  if ((a.argc >= 2 && !positive_real(a, 1, "a font size", &size)) || !no_more_arguments(a, 2, "font N [SIZE]")) return;
  set_view_font(number, a.argc >= 2, size);
}
}  // namespace

void register_text_drawing_commands() { register_command("font", font_command); }
