/*
 * Computes the page box of a picture and prints the opening PostScript text to an open file. The
 * header must be written first, since its %!PS line has to open the file. Box mode and page size
 * come from ps_options.
 */
#include "export/postscript_page.h"

#include <algorithm>

#include "core/utility_helpers.h"
#include "export/postscript_options.h"

int pdf_in_progress = 0;

PsBox bounding_box_for_mode(double s, double pcx, double pcy, double rx, double ry) {
  if (ps_options.bbox_mode == kBboxFullpage) return PsBox{0, 0, ps_options.page_width, ps_options.page_height};
  const double rmax = std::max(rx, ry);
  // Smallest fits each range; the remaining modes use the larger twice, giving a square: s 2, rx
  // 10, ry 4 make half sizes 10 and 4, or 10 and 10.
  const double hx = s * (ps_options.bbox_mode == kBboxSmallest ? rx : rmax) / 2;
  const double hy = s * (ps_options.bbox_mode == kBboxSmallest ? ry : rmax) / 2;
  return PsBox{pcx - hx, pcy - hy, pcx + hx, pcy + hy};
}

void write_high_resolution_box(std::FILE* f, const PsBox& b) {
  std::fprintf(f, "\n%% High resolution bounding box:\n/bbox_llx %f def /bbox_lly %f def /bbox_urx %f def /bbox_ury %f def\n\n",
               b.llx, b.lly, b.urx, b.ury);
}

void write_ps_conversion(std::FILE* f, double s, double xoff, double yoff) {
  std::fputs("\n% Conversion from Skeinora to PostScript coords:\n", f);
  std::fprintf(f, "%%    x_ps = %f * x_sk + (%f)\n%%    y_ps = %f * y_sk + (%f)\n", s, xoff, s, yoff);
  std::fprintf(f, "\n/psScale %f def\n/psXoff %f def\n/psYoff %f def\n\n", s, xoff, yoff);
  // y is on top, so it is mapped first and exch brings up x: with scale 2 and offsets 100 and 50,
  // "3 4 toPS" leaves 106 58.
  std::fputs("/toPS {psScale mul psYoff add exch psScale mul psXoff add exch} def\n\n", f);
}

void write_eps_header(std::FILE* f, const std::string& title, int llx, int lly, int urx, int ury) {
  std::fputs("%!PS-Adobe-2.0 EPSF-2.0\n", f);
  std::fprintf(f, "%%%%Title: %s\n", postscript_string(title).c_str());
  std::fputs("%%Creator: Skeinora\n", f);
  std::fprintf(f, "%%%%CreationDate: %s\n", format_utc_timestamp().c_str());
  std::fprintf(f, "%%%%BoundingBox: %d %d %d %d\n", llx, lly, urx, ury);
  std::fputs("%%Pages: 1\n%%EndComments\n\n", f);
}

