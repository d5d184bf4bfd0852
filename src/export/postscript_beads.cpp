/*
 * Draws a link as discs and short cylinder pieces on a PostScript page, far ones first, so that
 * nearer ones paint over them. The writer measures the projected beads, picks the scale and
 * centre, writes the header, definitions and clip path, then walks the link twice: once to count
 * the fragments and once to store them. Both walks share one BeadsWriter, whose projected beads
 * must be filled in before the first. The stored fragments are sorted by depth unless pssort is
 * off, and written one per line. The early returns after the file is opened leave before its
 * commit.
 */
#include "export/postscript_beads.h"

#include <algorithm>
#include <cmath>

#include "core/atomic_output.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "core/utility_helpers.h"
#include "core/vectors.h"
#include "export/postscript_clips.h"
#include "export/postscript_options.h"
#include "export/postscript_projection.h"
#include "export/postscript_page.h"
#include "render/view_rotation.h"

namespace {
constexpr int kFarEndPiece = 0, kCylinderPiece = 1, kBeadPiece = 2;

// A projected point: page x and y, and the depth key (larger is nearer).
struct PagePoint {
  double x = 0, y = 0, key = 0;
};

struct BeadsWriter {
  PsProjection view;  // the view's axes, and its perspective when the page follows it
  std::vector<PagePoint> beads;  // every bead on the page, for the duration of the write
  std::vector<PsFragment> fragments;
  bool recording = false;
  std::size_t counted = 0;  // fragments of the counting pass
  int pieces = 0;           // cylinder pieces made while recording
};

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Both walks pass through here, so the count and the stored fragments agree as long as no fragment
// is made or skipped depending on recording.
void add(BeadsWriter& bw, const PsFragment& f) {
  if (bw.recording)
    bw.fragments.push_back(f);
  else
    ++bw.counted;
}

// One cylinder from A (far) to B (near), halved until every piece is shorter than pssdl;
// only the piece at the far end is the far-end piece.
void add_cylinder_pieces(BeadsWriter& bw, bool first, int component, double length, const PagePoint& a,
                         const PagePoint& b) {
  // The halving relies on pssdl being above zero, which the writer checks first. With pssdl 0.3 a
  // length of 1 goes to 0.5 and then 0.25, which makes four pieces; a length of exactly 0.3 is
  // still cut once.
  if (length < par::pssdl) {
    PsFragment f;
    // The depth halfway along stands for the whole piece, so a smaller pssdl sorts crossings more
    // finely.
    f.key = (a.key + b.key) / 2;
    f.x[0] = a.x, f.y[0] = a.y, f.x[1] = b.x, f.y[1] = b.y;
    f.piece_type = first ? kFarEndPiece : kCylinderPiece;
    f.component = component;
    add(bw, f);
    if (bw.recording) ++bw.pieces;
    return;
  }
  const PagePoint m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.key + b.key) / 2};
  // Only the half that holds the far end passes `first` on, so one piece per cylinder is written
  // with cc and the others with uc.
  add_cylinder_pieces(bw, first, component, length / 2, a, m);
  add_cylinder_pieces(bw, false, component, length / 2, m, b);
}

// Cuts by the length in space, not on the page, so a segment gives the same number of pieces from
// every view direction.
void add_cylinder(BeadsWriter& bw, int component, int i, int n) {
  const Vec3 &p = bead_positions[i], &q = bead_positions[n];
  const Vec3 d3{q.x - p.x, q.y - p.y, q.z - p.z};
  const double d = std::sqrt(dot(d3, d3));
  // Beads at the same place give no direction, and d is a divisor below.
  if (d == 0) return;
  // The whole shortening is taken off at the far end. With d 2 and bradius 0.5 the length is 1.6,
  // so the far end lands at 1.6 / 2 = 0.8 of the way from the near bead to the far one.
  const double length = d - 0.8 * par::bradius;
  PagePoint a = bw.beads[static_cast<std::size_t>(i)], b = bw.beads[static_cast<std::size_t>(n)];
  if (a.key >= b.key) std::swap(a, b);  // equal keys: the second bead is the far one
  // The nudge matters when both beads have the same depth: the pieces then sort just below both
  // and are painted before them. With equal keys the stable sort would keep the beads first and
  // paint the cylinder over them.
  a.key -= 0.00001;
  // The far end pulled back toward the near one, so that the cylinder ends inside its beads.
  a.x = b.x + (a.x - b.x) * length / d;
  a.y = b.y + (a.y - b.y) * length / d;
  add_cylinder_pieces(bw, true, component, length, a, b);
}

void add_bead_and_cylinder_fragments(BeadsWriter& bw) {
  const bool cylinders_only = knot_drawing_mode == drawing_bits::kCylinders;
  if (!cylinders_only) {
    if (bw.recording) print_message("Writing raw beads ... ");
    for (int c = 0; c < component_count; ++c) {
      const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
      for (int b = r.first; b <= r.last; ++b) {
        PsFragment f;
        const PagePoint& p = bw.beads[static_cast<std::size_t>(b)];
        f.key = p.key;
        f.x[0] = p.x, f.y[0] = p.y;
        f.piece_type = kBeadPiece;
        // In graph mode all fragments use the procedures of component 0.
        f.component = graph_mode ? 0 : c;
        add(bw, f);
      }
    }
  }
  if (knot_drawing_mode == drawing_bits::kBeads) return;
  if (bw.recording) print_message("Done!\nWriting raw cylinders ... ");
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    // An open component has no segment leaving its last bead; a closed one has as many segments as
    // beads.
    const int to = r.closed ? r.last : r.last - 1;
    for (int i = r.first; i <= to; ++i) add_cylinder(bw, graph_mode ? 0 : c, i, bead_next[i]);
  }
}

// Writes the procedures that the data lines call by component number. With ccmode 4 the template
// is repeated per component, with its colour and number filled in; otherwise one shared prolog is
// copied, and numbered names such as bd0, cc0 and uc0 are defined as aliases of bd, cc and uc, so
// that one component can be restyled by editing its alias.
void write_prolog(std::FILE* f, bool cylinders_only) {
  if (par::ccmode == 4) {
    const std::string text = read_text_file(resource_directory, "ps/beads-n-cyls.ps");
    if (text.empty()) complain("!can't find file ps/beads-n-cyls.ps");
    for (int c = 0; c < component_count; ++c) {
      const auto& col = component_table[static_cast<std::size_t>(c)].colour;
      std::string copy = text;
      replace_all_pairs(copy, {"BLACK", "WHITE", "COMP"},
                        {"0 0 0 setrgbcolor\n", format_text("%f %f %f  setrgbcolor\n", col[0], col[1], col[2]),
                         format_text("%d", c)});
      std::fprintf(f, "\n%s\n", copy.c_str());
    }
    return;
  }
  copy_file_to_stream(resource_directory, "ps/balls-n-sticks.ps", f);
  if (!cylinders_only) {
    std::fputs("% The following are provided for convenience      if you want to\n"
               "% customize the appearance of different beads.\n\n", f);
    if (graph_mode) std::fputs("/bd0 {bd} def\n", f);
    for (int c = 0; c < component_count; ++c) std::fprintf(f, "/bd%d {bd} def\n/cc%d {cc} def\n/uc%d {uc} def\n", c, c, c);
  }
  std::fputs("\n % End bd definitions\n\n", f);
}
}  // namespace

// Changes the caller's name to the one really used, with the extension added. A limit given here
// stays in pssdl for later writes.
void write_beads_and_cylinders_eps(std::string& name, int argc, double value) {
  if (argc > 1) par::pssdl = value;
  if (argc == 0) name = "psout";
  ensure_extension(ps_options.extension.c_str(), name);
  // Written as a negated test so that a NaN is refused too. The limit goes back to 0.2, so the
  // next write does not fail on the same value.
  if (!(par::pssdl > 0)) {
    complain("!bad value for subdivision limit");
    par::pssdl = 0.2;
    return;
  }
  AtomicOutput out;
  if (!out.open(name)) return;
  std::FILE* f = out.file();

  BeadsWriter bw;
  bw.view = current_ps_projection(false);

  const bool cylinders_only = knot_drawing_mode == drawing_bits::kCylinders;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (int b = 0; b < bead_count; ++b) {
    const Vec3 q = ps_project(bw.view, bead_positions[b]);
    const double x = q.x, y = q.y;
    if (b == 0 || x < xmin) xmin = x;
    if (b == 0 || x > xmax) xmax = x;
    if (b == 0 || y < ymin) ymin = y;
    if (b == 0 || y > ymax) ymax = y;
  }
  // The extent so far covers bead centres only; discs reach one bead radius further on every side.
  if (!cylinders_only) xmin -= par::bradius, ymin -= par::bradius, xmax += par::bradius, ymax += par::bradius;
  // The phantom extent replaces the measured one, so scale and centre no longer depend on the knot
  // being drawn.
  if (ps_options.phantom) {
    double e[4];
    if (!read_phantom_extent(e)) return;
    xmin = e[0], ymin = e[1], xmax = e[2], ymax = e[3];
    print_message_string(
        format_text("Using phantom knot with extent (%.3f, %.3f) to (%.3f, %.3f).\n", xmin, ymin, xmax, ymax));
  }
  const double rx = xmax - xmin, ry = ymax - ymin;
  // A knot drawn without beads and seen edge on can have no width or height, and the scale below
  // divides by both.
  if (!(rx > 0) || !(ry > 0)) {
    complain("!x or y range is zero");
    return;
  }
  const auto& box = ps_options.square_box;
  const double cx = (xmax + xmin) / 2, cy = (ymax + ymin) / 2;
  // Without a fixed psscale the smaller ratio wins, so both directions fit. An extent of 10 by 20
  // in a box of 400 by 400 gives 40 and 20, hence a scale of 20.
  const double s = par::psscale > 0 ? par::psscale : std::min((box[2] - box[0]) / rx, (box[3] - box[1]) / ry);
  const double pcx = (box[0] + box[2]) / 2.0, pcy = (box[1] + box[3]) / 2.0;
  const PsBox bb = bounding_box_for_mode(s, pcx, pcy, rx, ry);

  const std::size_t slash = name.rfind('/');
  write_eps_header(f, slash == std::string::npos ? name : name.substr(slash + 1), round_to_int(bb.llx),
                   round_to_int(bb.lly), round_to_int(bb.urx), round_to_int(bb.ury));
  if (par::pszinfo) std::fputs("\n% Begin mergeinclude\n\n", f);
  std::fputs("\n\n% Begin definitions\n\n", f);
  std::fprintf(f, "%% Page size: %s  %.0f x %.0f (in PostScript points)\n\n", postscript_string(ps_options.page_name).c_str(),
               ps_options.page_width, ps_options.page_height);
  write_high_resolution_box(f, bb);
  std::fprintf(f, "\n%% Scaled by %f\n/beadR %f def\n/cylR %f def\n\n", s, s * par::bradius, s * par::cradius);
  // This is the map applied to the beads below, split into scale and offset: s * (x - cx) + pcx
  // equals s * x + (pcx - s * cx). The two must stay equal, or clip paths and frames would shift
  // against the picture.
  write_ps_conversion(f, s, pcx - s * cx, pcy - s * cy);
  write_prolog(f, cylinders_only);
  std::fputs("% End definitions\n\n", f);
  if (par::pszinfo) std::fputs("\n% End mergeinclude\n\n", f);
  std::fputs("\n\ngsave\n\n% Begin data\n\n", f);
  // The clip has to come after the gsave and before the data, so that it limits all fragments and
  // ends with the final grestore.
  write_clip_path(f, kClipRecord);

  bw.beads.resize(static_cast<std::size_t>(bead_count));
  for (int b = 0; b < bead_count; ++b) {
    const Vec3 q = ps_project(bw.view, bead_positions[b]);
    // Only x and y are scaled to the page. The depth key does not depend on s: z 0 gives 400 and z
    // 1 gives 800.
    bw.beads[static_cast<std::size_t>(b)] = PagePoint{s * (q.x - cx) + pcx, s * (q.y - cy) + pcy, 400 * q.z + 400};
  }
  add_bead_and_cylinder_fragments(bw);
  bw.fragments.reserve(bw.counted);
  bw.recording = true;
  add_bead_and_cylinder_fragments(bw);
  if (bw.fragments.size() != bw.counted) {
    print_message_string(format_text("psout_index and psout_nfragments differ! (%d, %d)\n",
                                     static_cast<int>(bw.fragments.size()), static_cast<int>(bw.counted)));
    return;
  }
  print_message("Done!\n");
  if (par::pssort) {
    print_message("Sorting ... ");
    long comparisons = 0;
    // Ascending keys put the far fragments first. Ties keep the order of the walk, beads before
    // cylinders; without sorting, that order holds for the whole picture.
    std::stable_sort(bw.fragments.begin(), bw.fragments.end(), [&](const PsFragment& a, const PsFragment& b) {
      ++comparisons;
      return a.key < b.key;
    });
    if (par::Debug) print_message_string(format_text("number of qsort comparisons is %ld.\n", comparisons));
  } else {
    print_message("\n*** NOT sorting *** -- ");
  }
  // A bead line is its centre and a procedure name, such as "100.00 120.00 bd1"; a cylinder line
  // gives the far end, then the near end.
  for (const PsFragment& q : bw.fragments) {
    if (q.piece_type == kBeadPiece)
      std::fprintf(f, "%.2f %.2f bd%d", q.x[0], q.y[0], q.component);
    else
      std::fprintf(f, "%.2f %.2f %.2f %.2f %s%d", q.x[0], q.y[0], q.x[1], q.y[1], q.piece_type == kFarEndPiece ? "cc" : "uc",
                   q.component);
    if (par::pszinfo)
      std::fprintf(f, " %% Zpos %f\n", q.key);
    else
      std::fputc('\n', f);
  }
  // Drawn after the data, so the frame lies on top of the picture, but still under the clip set
  // above.
  write_clip_path(f, kFrameRecord);
  std::fputs("% End data\n", f);
  std::fputs(par::badEPSF ? "grestore % showpage\n" : "grestore showpage\n", f);
  print_message_string(format_text("Number of fragments = %d.\n", bw.pieces));
  if (!out.commit()) return;
  // pdfout sets the flag while it runs and reports the PDF itself.
  if (!pdf_in_progress) print_message_string(format_text("PostScript written to `%s'.\n", name.c_str()));
}
