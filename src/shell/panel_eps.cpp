/*
 * Draws the control panel's current page as PostScript text. The body sets the panel's origin and
 * scale once, then walks the active widgets, and each painter appends its drawing to one string in
 * plain panel units. The writer puts out the header, the prologue and the body in that order,
 * because the body calls operators such as drawbox that must be defined before use. The output is
 * committed as the last step, and success is reported after that.
 */
#include "shell/panel_eps.h"

#include <algorithm>
#include <cmath>

#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/atomic_output.h"
#include "export/postscript_options.h"
#include "export/postscript_page.h"
#include "render/window_table.h"

// While this is 0, eps_font_index works out -6 pixels for any box and so picks font 0.
double eps_font_factor = 0;

namespace {
constexpr const char* kPrologue = "control_panel_header";

// Red sits in the lowest byte, then green, then blue: 0x0000FF comes out as 1 0 0.
void colour_line(std::string& out, PackedColour c) {
  out += format_text("%f %f %f setrgbcolor\n", (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// Every text goes out as a PostScript string: parentheses and backslashes escaped.
void show_line(std::string& out, int font_index, const std::string& text) {
  // The text starts at the current point, so callers must write a moveto first.
  out += format_text("%d setfontsize %s show\n", font_index, postscript_string(text).c_str());
}

void eps_slider_value(double x, double y, std::string& out, double value, double height) {
  out += format_text("0 setgray\n%f %f moveto\n", x, y + height / 3);
  show_line(out, eps_font_index(height), eps_slider_value_text(value));
}

// The knob is filled first, so that the outlines drawn after it lie on top.
void eps_slider(std::string& out, const PanelSlider& s) {
  colour_line(out, s.knob_colour);
  out += format_text("%f %f %f %f drawbox\n", s.knob_x, s.knob_y, s.knob_width, s.knob_height);
  out += format_text("%f %f %f %f drawopenbox\n", s.x, s.y, s.width, s.height);
  out += format_text("%f %f %f %f drawopenbox\n", s.track_x, s.track_y, s.track_width, s.track_height);
  out += format_text("%f %f %f %f drawopenbox\n", s.value_x, s.value_y, s.value_width, s.value_height);
  out += format_text("%f %f %f %f drawopenbox\n", s.label_x, s.label_y, s.label_width, s.label_height);
  // Integer sliders print from data too, the double that is kept in step with int_data.
  eps_slider_value(s.value_x, s.value_y, out, *s.data, s.value_height);
  out += format_text("0 setgray\n%f %f moveto\n", s.label_x, s.label_y + s.label_height / 3);
  show_line(out, eps_font_index(s.label_height), s.label);
}

void eps_button(std::string& out, const PanelButton& b) {
  if (!b.plain) {
    out += "0 setgray\n";
    if (b.tab)
      out += format_text("%d %f %f %f %f drawtab\n", current_cpanel_page == b.arg ? 1 : 0, b.x, b.y, b.width, b.height);
    else
      out += format_text("%f %f %f %f drawopenbox\n", b.x, b.y, b.width, b.height);
  }
  out += "0 setgray\n";
  // The two states have their own font and label position, so the state is read once and used for
  // all of them.
  const bool on = b.shows_on();
  out += format_text("%d setfontsize %f %f moveto\n", on ? b.eps_font_on : b.eps_font_off,
                     on ? b.on_label_x : b.off_label_x, on ? b.on_label_y : b.off_label_y);
  out += postscript_string(b.shown_label()) + " show\n";
}

void eps_radio(std::string& out, const PanelRadio& r) {
  const double cx = r.x + r.marker_width / 2, o = r.outer_half, n = r.inner_half;
  // Item 0 stands at the top, as on the screen.
  auto row_of = [&](int i) { return r.item_count - 1 - i; };
  for (int i = 0; i < r.item_count; ++i) {
    const double cy = r.y + r.row_height * (row_of(i) + 0.5);
    // Bit i of the target stands for item i: a target of 5 marks items 0 and 2. The bound of 31
    // keeps the shift clear of the sign bit of an int.
    const bool selected = i < 31 && (*r.target & (1 << i));
    if (r.style == kRadioCheckBoxes) {
      out += "0 setgray\n";
      // The dup repeats the side length as the height, so three numbers describe a square.
      out += format_text("%f %f %f dup drawopenbox\n", cx - o, cy - o, 2 * o);
      if (selected) {
        colour_line(out, cpanel_colours.rbfill);
        out += format_text("%f %f %f dup drawbox\n", cx - n, cy - n, 2 * n);
      }
    } else if (r.style == kRadioExclusive) {
      out += "0 setgray\n";
      out += format_text("%f %f %f drawopencircle\n", cx, cy, o);
      if (selected) {
        colour_line(out, cpanel_colours.rbfill);
        out += format_text("%f %f %f drawcircle\n", cx, cy, n);
      }
    }
  }
  for (int i = 0; i < r.item_count; ++i) {
    out += format_text("0 setgray\n%f %f moveto\n", r.x + r.marker_width,
                       r.y + r.row_height * row_of(i) + r.label_row_height / 3);
    show_line(out, eps_font_index(r.label_row_height), r.labels[static_cast<std::size_t>(i)]);
  }
}
}  // namespace

int eps_font_index(double box_height) {
  const double sy = window_table[1].pixel_scale_y;
  // Dividing by panel units per pixel gives the box height in pixels, less 6. With height 5,
  // factor 1 and 0.25 units per pixel this is 20 - 6 = 14, which gives index 7. A scale of zero
  // would divide by zero, hence the fallback.
  const double pixels = sy > 0 ? box_height * eps_font_factor / sy - 6 : -6;
  // The clamp comes before the cast, since converting a double outside the range of int is
  // undefined.
  const int index = static_cast<int>(0.5 * static_cast<int>(std::clamp(pixels, -100.0, 100.0)));
  return std::clamp(index, 0, 9);
}

std::string eps_slider_value_text(double v) {
  if (!std::isfinite(v)) return format_text("  %.3g", v);
  int decimals = 4;
  // Larger numbers get fewer decimals: 0.05 keeps four, 12.5 gives 4 - 3 = 1 and 250 gives none.
  // Zero skips the logarithm, which would be minus infinity, and keeps four.
  if (v != 0) decimals = std::clamp(4 - static_cast<int>(std::clamp(std::log10(std::fabs(v)) + 2, -100.0, 400.0)), 0, 4);
  // The doubled percent sign leaves a format for the second call, such as "  %6.1f"; a negative
  // value gets one more column for its sign.
  const std::string format = format_text("  %%%1d.%1df", v < 0 ? 7 : 6, decimals);
  return format_text(format.c_str(), v);
}

// Must agree with the translate and scale that open the body, where the 30 is written out: x = 100
// lands at 100 * 2.2 + 30 = 250.
void cpanel_eps_bounding_box(double y0, double y1, int box[4]) {
  const WindowRecord& w = window_table[1];
  box[0] = static_cast<int>(w.xmin * kEpsPanelScale + kEpsPanelOrigin);
  box[1] = static_cast<int>(y0 * kEpsPanelScale + kEpsPanelOrigin);
  box[2] = static_cast<int>(w.xmax * kEpsPanelScale + kEpsPanelOrigin);
  box[3] = static_cast<int>(y1 * kEpsPanelScale + kEpsPanelOrigin);
}

std::string cpanel_eps_body(double y0, double y1) {
  const WindowRecord& w = window_table[1];
  std::string out = format_text("30 dup translate %f dup scale\n\n", kEpsPanelScale);
  out += "0 setgray\n\n";
  out += format_text("%f %f %f %f drawopenbox\n", w.xmin, y0, w.xmax - w.xmin, y1 - y0);
  for (PanelWidget* p = active_panel_widgets; p; p = p->next_active) {
    // The start y0 alone decides: a widget starting just below the upper limit is drawn whole, and
    // one starting under the lower limit is left out even if it reaches into the range.
    if (p->y0 < y0 || p->y0 > y1) continue;
    if (p->slider)
      eps_slider(out, *p->slider);
    else if (p->button)
      eps_button(out, *p->button);
    else if (p->radio)
      eps_radio(out, *p->radio);
  }
  if (!par::badEPSF) out += "\n\nshowpage\n\n";
  return out;
}

void write_cpanel_eps(const std::string& given, int y0, int y1, int n) {
  if (!cpanel_on) return;
  const WindowRecord& w = window_table[1];
  std::string name = n >= 1 && !given.empty() ? given : "cpanel";
  ensure_extension(".eps", name);
  const double low = n >= 2 ? y0 : w.ymin, high = n >= 3 ? y1 : w.ymax;
  AtomicOutput out;
  if (!out.open(name)) return;
  int box[4];
  cpanel_eps_bounding_box(low, high, box);
  const std::size_t slash = name.find_last_of('/');
  // The header gets the name without its folders.
  write_eps_header(out.file(), slash == std::string::npos ? name : name.substr(slash + 1), box[0], box[1], box[2], box[3]);
  copy_file_to_stream(resource_directory, kPrologue, out.file());
  std::fputs(cpanel_eps_body(low, high).c_str(), out.file());
  if (!out.commit()) return;
  print_message_string(format_text("Data written to file `%s'.\n", name.c_str()));
}
