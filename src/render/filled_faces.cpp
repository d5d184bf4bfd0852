/*
 * Fills the closed components as one flat polygon and handles the command that tunes the filling.
 * A draw flattens the beads into bead_scratch, passes one contour per closed component to
 * tessellate_contours, and the GLU callbacks forward the resulting primitives to a sink, here one
 * of plain GL calls. One GLU tessellator is kept between draws and rebuilt when the rule in
 * tess_settings has changed. The command checks its words before it touches tess_settings, so a
 * refused line leaves the settings as they were.
 */
#include "render/filled_faces.h"

#include <GL/freeglut.h>

#include <array>
#include <climits>
#include <memory>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"

TessSettings tess_settings;

namespace {
struct WindingRule {
  const char* name;
  GLdouble glu_value;
};
// The position in this table is the number the user types and the value kept in
// tess_settings.rule, so reordering the rows changes what the numbers mean.
const WindingRule kRules[5] = {{"odd", GLU_TESS_WINDING_ODD},
                               {"non zero", GLU_TESS_WINDING_NONZERO},
                               {"positive", GLU_TESS_WINDING_POSITIVE},
                               {"negative", GLU_TESS_WINDING_NEGATIVE},
                               {"abs >= 2", GLU_TESS_WINDING_ABS_GEQ_TWO}};

// The vertices made at intersections. The tessellator keeps pointers to them until the
// polygon ends, so the buffer grows by whole chunks that never move, as a frame needs them.
class CombineBuffer {
 public:
  Vec3* next() {
    // With 1024 vertices to a chunk, vertex number 1023 is the last of chunk 0 and number 1024 is
    // the first of chunk 1. Growing the vector moves only the unique_ptrs, so addresses already
    // handed to GLU stay good.
    const std::size_t chunk = count_ / kChunk;
    if (chunk == chunks_.size()) chunks_.push_back(std::make_unique<std::array<Vec3, kChunk>>());
    Vec3* v = &(*chunks_[chunk])[count_ % kChunk];
    ++count_;
    return v;
  }
  // Keeps the chunks for the next polygon and only restarts the numbering, which means pointers
  // from the previous polygon get overwritten.
  void clear() { count_ = 0; }
  int count() const { return static_cast<int>(count_); }

 private:
  static constexpr std::size_t kChunk = 1024;
  std::vector<std::unique_ptr<std::array<Vec3, kChunk>>> chunks_;
  std::size_t count_ = 0;
};
CombineBuffer combine_buffer;

GLUtesselator* tessellator = nullptr;
// The rule the cached tessellator was built with; it counts only while tessellator is not null.
int tessellator_rule = -1;

void discard_tessellator() {
  if (tessellator) gluDeleteTess(tessellator);
  tessellator = nullptr;
}

// The sink arrives as GLU's polygon data, the pointer given to gluTessBeginPolygon, which the
// _DATA variants of the callbacks receive as their last argument.
void GLAPIENTRY tess_begin(GLenum type, void* sink) { static_cast<const TessSink*>(sink)->begin(type); }
void GLAPIENTRY tess_vertex(void* vertex, void* sink) {
  static_cast<const TessSink*>(sink)->vertex(static_cast<const double*>(vertex));
}
void GLAPIENTRY tess_end(void* sink) { static_cast<const TessSink*>(sink)->end(); }
// The neighbouring vertices and their weights are ignored because a vertex carries nothing but its
// position. The new point must outlive this call, hence the buffer rather than a local.
void GLAPIENTRY tess_combine_vertex(GLdouble coords[3], void*[4], GLfloat[4], void** out, void*) {
  Vec3* v = combine_buffer.next();
  *v = {coords[0], coords[1], coords[2]};
  *out = v->data();
}
void GLAPIENTRY tess_error(GLenum, void*) {}

GLUtesselator* current_tessellator() {
  // The winding rule is set once, when the object is built, so a tessellator made for another rule
  // is replaced here. If gluNewTess fails the pointer stays null and the next call tries again.
  if (tessellator && tessellator_rule == tess_settings.rule) return tessellator;
  discard_tessellator();
  tessellator = gluNewTess();
  if (!tessellator) return nullptr;
  using Callback = _GLUfuncptr;
  gluTessCallback(tessellator, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(tess_begin));
  gluTessCallback(tessellator, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(tess_vertex));
  gluTessCallback(tessellator, GLU_TESS_END_DATA, reinterpret_cast<Callback>(tess_end));
  gluTessCallback(tessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(tess_combine_vertex));
  gluTessCallback(tessellator, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(tess_error));
  gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, kRules[tess_settings.rule].glu_value);
  tessellator_rule = tess_settings.rule;
  return tessellator;
}

constexpr const char* kTessForms = "tess RULE | rule RULE | offset [Z | X Y Z] | colour COLOUR|last | reset";

// The words of each form, read before anything changes.
bool tess_words_valid(const CommandArgs& a) {
  // Words are counted one ahead of the other arrays: words[1] is argument 0, whose kind and value
  // are kinds[0] and ints[0].
  const std::string& w = a.words[1];
  int rule = 0;
  if (!argument_given(a, 0, format_text("an option: %s", kTessForms).c_str())) return false;
  if (is_number_kind(a.kinds[0]))
    return integer_argument(a, 0, INT_MIN, INT_MAX, "a winding rule", &rule) && no_more_arguments(a, 1, kTessForms);
  if (w == "rule")
    return integer_argument(a, 1, INT_MIN, INT_MAX, "a winding rule", &rule) && no_more_arguments(a, 2, kTessForms);
  if (w == "offset") {
    // argc includes the option word, so 3 means `offset' with two numbers. A bare `offset' passes
    // and prints the current value.
    if (a.argc == 3) {
      complain(format_text("!tess offset needs one number or three: %s", kTessForms));
      return false;
    }
    return number_arguments(a, 1, kTessForms) && no_more_arguments(a, 4, kTessForms);
  }
  if (w == "reset") return no_more_arguments(a, 1, kTessForms);
  if (match_option(w, "colour"))
    return argument_given(a, 1, format_text("a colour: %s", kTessForms).c_str()) && no_more_arguments(a, 2, kTessForms);
  complain_with_string("!unknown option `%s'", w.c_str());
  return false;
}

void tess_command(CommandArgs& a) {
  if (!tess_words_valid(a)) return;
  const std::string& w = a.words[1];
  if (a.argc == 1 && a.kinds[0] == kWordInteger) {
    set_tess_winding_rule(a.ints[0]);
  } else if (w == "offset") {
    if (a.argc == 1) {
      const Vec3& o = tess_settings.offset;
      print_message(format_text("tess offset is %f %f %f\n", o.x, o.y, o.z));
    } else if (a.argc == 2) {
      // A single number is a shift along z alone: `tess offset -5' stores (0, 0, -5) and clears
      // any earlier x and y.
      tess_settings.offset = {0, 0, a.doubles[1]};
    } else if (a.argc == 4) {
      tess_settings.offset = {a.doubles[1], a.doubles[2], a.doubles[3]};
    }
    par::dirty = 1;
  } else if (w == "rule") {
    set_tess_winding_rule(a.ints[1]);
  } else if (w == "reset") {
    reset_tessellation();
  } else if (match_option(w, "colour")) {
    if (a.words[2] == "last") {
      tess_settings.colour_mode = 1;
      par::dirty = 1;
    } else {
      int r, g, b;
      double rgb[3];
      // Only the three doubles are used; the integers are there because the parser returns both
      // forms. When parsing fails, both the colour and the mode keep their old values.
      if (parse_colour_rgb(a.words[2], &r, &g, &b, &rgb[0], &rgb[1], &rgb[2])) {
        for (int k = 0; k < 3; ++k) tess_settings.colour[k] = rgb[k];
        tess_settings.colour_mode = 0;
        par::dirty = 1;
      }
    }
  }
}
}  // namespace

void tessellate_contours(const std::vector<TessContour>& contours, const Vec3& normal, const TessSink& sink) {
  GLUtesselator* t = current_tessellator();
  if (!t) return;
  // Must come before the polygon starts, since the combine callback fills the buffer while GLU
  // works. The count then stays readable until the next call.
  combine_buffer.clear();
  // Giving the normal stops GLU from estimating one, and it fixes the sign of the winding numbers:
  // contours running counterclockwise when seen from the normal's side count as positive, which
  // the `positive' and `negative' rules depend on.
  gluTessNormal(t, normal.x, normal.y, normal.z);
  gluTessBeginPolygon(t, const_cast<TessSink*>(&sink));
  for (const TessContour& c : contours) {
    gluTessBeginContour(t);
    for (int k = 0; k < c.count; ++k) {
      // GLU takes non-const pointers but only reads them back through the vertex callback.
      double* p = const_cast<double*>(c.points[k].data());
      // The same pointer serves as the coordinates and as the vertex data, so the vertex callback
      // gets back the address of three doubles.
      gluTessVertex(t, p, p);
    }
    gluTessEndContour(t);
  }
  gluTessEndPolygon(t);
}

int tess_combined_vertex_count() { return combine_buffer.count(); }

void draw_tess_faces() {
  if (!graphics_on) return;
  flush_quad_batch();
  glPushMatrix();
  glTranslated(tess_settings.offset.x, tess_settings.offset.y, tess_settings.offset.z);
  glDisable(GL_LIGHTING);
  colour_components_by_hue(0);
  // The third row of the column-major view matrix, which is the viewer's direction in model
  // coordinates.
  const Vec3 n{view_matrix[2], view_matrix[6], view_matrix[10]};
  std::vector<TessContour> contours;
  const double* colour = tess_settings.colour;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    // Open components have no inside to fill and add no contour.
    if (!r.closed) continue;
    // All triangles come out when the polygon ends, so the colour set last is theirs.
    if (tess_settings.colour_mode == 1) colour = r.colour.data();
    for (int b = r.first; b <= r.last; ++b) {
      const Vec3& p = bead_positions[b];
      // Removes the part of p along n. With n = (0, 0, 1) and p = (1, 2, 5), d is 5 and the result
      // is (1, 2, 0). This lands on the plane when n has length 1.
      const double d = p.x * n.x + p.y * n.y + p.z * n.z;
      bead_scratch[b] = {p.x - d * n.x, p.y - d * n.y, p.z - d * n.z};
    }
    // first and last are both included, so beads 10 to 14 give 5 points. The contour points into
    // bead_scratch, which must not change until the tessellation below has finished.
    contours.push_back({&bead_scratch[r.first], r.last - r.first + 1});
  }
  glColor3d(colour[0], colour[1], colour[2]);
  const TessSink gl_sink{[](unsigned int type) { glBegin(type); }, [](const double* p) { glVertex3dv(p); },
                         [] { glEnd(); }};
  if (!contours.empty()) tessellate_contours(contours, n, gl_sink);
  glEnable(GL_LIGHTING);
  glPopMatrix();
}

void set_tess_winding_rule(int index) {
  if (index < 0 || index > 4) {
    complain("bad value (should be from 0 to 4)");
    return;
  }
  // Reached only for a valid index, so a refused one keeps the working tessellator too.
  discard_tessellator();
  tess_settings.rule = index;
  par::dirty = 1;
  print_message(format_text("tessellation mode set to `%s'\n", kRules[index].name));
}

void reset_tessellation() {
  tess_settings = TessSettings{};
  discard_tessellator();
  par::dirty = 1;
}

void register_tess_commands() {
  register_command("tess", tess_command);
  add_reset_step(ResetPlace::kShapes, reset_tessellation);
}
