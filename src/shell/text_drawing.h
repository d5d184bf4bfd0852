// Text drawn over the view, in the control panel and in the special displays: GLUT bitmap
// fonts through a few small functions that share one current font, `view_font`, and one
// small markup for labels with superscripts and subscripts.
#pragma once
#include <string>

// The seven bitmap fonts by number (0 Times Roman 10, 1 Times Roman 24, 2 Helvetica 10,
// 3 Helvetica 12, 4 Helvetica 18, 5 fixed 8 by 13, 6 fixed 9 by 15), as used by `font` and
// by `wincom font`; null outside 0 to 6.
constexpr int kBitmapFontCount = 7;
constexpr int kStrokeFontNumber = 21;
void* bitmap_font_by_number(int number);

extern void* view_font;
extern int view_font_number;
extern double view_font_size;
extern int stroke_font_on;
// Cleared by `font` when it chooses the stroke font; read by the control panel.
extern int cpanel_stroke_scale;
// Called when `font` changes the font, so that the control panel lays its buttons out again.
extern void (*relayout_panel_buttons_hook)();

// Every drawing function does nothing without graphics.
void draw_string_8x13(const char* text, double x, double y, double z);
void draw_string_in_font(void* font, const char* text, double x, double y, double z);
void draw_string_at(const char* text, double x, double y, double z);
void draw_text_at(int set_position, int unused, const char* text, double x, double y, double z);
void draw_stroke_text(const char* text, const double point[3], double scale);
// Widths in pixels (0 for an empty text and without graphics).
int bitmap_string_width(void* font, const char* text);
// The line height of a bitmap font in pixels (0 without graphics).
int bitmap_font_height(void* font);
int font_string_width(const char* text);
void draw_tex_label(const char* text, int set_position, const double point[3]);
void reshape_viewport(int width, int height);
void no_op_callback();

// The body of `font` N [SIZE]: the size is applied when has_size is set.
void set_view_font(int number, bool has_size, double size);
void register_text_drawing_commands();
