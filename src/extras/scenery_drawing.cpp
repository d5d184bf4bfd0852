/*
 * Draws the scenery objects, paints a sphere whose triangle colours show crossing counts of the
 * link in their directions, and turns a picture of the knot into a textured scenery object. A call
 * to draw_scenery places, scales and draws the listed objects, then the sphere if it is switched
 * on. Commands change the shared sphere settings and raise needs_rebuilding; the next draw of the
 * sphere computes the triangles into a display list, and later draws replay that list. A snapshot
 * renders the knot into a square of the window, reads the pixels back and makes a quad entity, the
 * kind draw_textured_quad paints.
 */
#include "extras/scenery_drawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/colours.h"
#include "core/command_args.h"
#include "core/complain.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/time_specs.h"
#include "core/view_state.h"
#include "extras/groups.h"
#include "extras/scenery.h"
#include "extras/scenery_command.h"
#include "physics/average_crossing_number.h"
#include "physics/geometric_measures.h"
#include "render/drawing_commands.h"
#include "render/grids_frames.h"
#include "render/icosahedron_subdivision.h"
#include "render/knot_scene.h"
#include "render/pam_images.h"
#include "render/pixel_readback.h"
#include "render/window_table.h"

CrossingSphereSettings crossing_sphere;
SnapshotSettings snapshot_settings;

namespace {

// Time of the last draw_scenery call that got past the graphics check; 0 means none yet, which
// makes the first time step 0.
double previous_call_time = 0;

// The state of one build of the sphere, read by the per-triangle callback.
struct SphereBuild {
  std::vector<SphereTriangle>* out = nullptr;
  // Alpha values computed below are never negative, so the -1 here forces the first triangle to
  // work out its colour.
  double last_hue = -1, last_alpha = -1;
  float rgba[4] = {0, 0, 0, 0};
  int colour_changes = 0;
  int total = 0;
} build;

// Colours a triangle by the crossing count in the direction of its centroid; the vertex sum need
// not be divided by 3, as it is normalised anyway. The excess over min_crossings, held to 0..20,
// moves the hue, while alpha stops rising at 3. With a minimum of 3, a count of 5 gives k = 2, two
// hue steps and alpha 0.5; a count of 3 or less gives alpha 0, an invisible triangle.
void sphere_triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 d{a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
  const double len = compute_length(d);
  if (len > 0) mult_vector(d, d, 1.0 / len);
  const int n = crossing_sphere.function == 1 ? max_plane_crossings(d) : count_projection_crossings(d);
  const int k = std::clamp(n - crossing_sphere.min_crossings, 0, 20);
  const double hue = crossing_sphere.hue_start + k * crossing_sphere.hue_step;
  const double alpha = std::min(k, 3) * 0.25;
  // Neighbouring triangles often share a count, so the HSV conversion is skipped while hue and
  // alpha stay the same.
  if (hue != build.last_hue || alpha != build.last_alpha) {
    double r, g, bl;
    convert_hsv_to_rgb(&r, &g, &bl, hue, 1, 1);
    build.rgba[0] = static_cast<float>(r);
    build.rgba[1] = static_cast<float>(g);
    build.rgba[2] = static_cast<float>(bl);
    build.rgba[3] = static_cast<float>(alpha);
    build.last_hue = hue;
    build.last_alpha = alpha;
    ++build.colour_changes;
  }
  SphereTriangle t{a, b, c, {build.rgba[0], build.rgba[1], build.rgba[2], build.rgba[3]}};
  const int before = static_cast<int>(build.out->size());
  build.out->push_back(t);
  if (par::verbose && before % 10220 == 0) print_progress_percent(before, build.total);
}

}  // namespace

// Fills out with the triangles that subdivide_icosahedron hands to sphere_triangle, which finds
// its target through the file-level build state; two builds must therefore not overlap. A false
// result means the subdivision did not finish, and out then holds just the triangles delivered so
// far.
bool build_crossing_sphere(std::vector<SphereTriangle>& out, int* colour_changes, double* estimate) {
  out.clear();
  build = SphereBuild{};
  build.out = &out;
  // An icosahedron has 20 faces and each level splits a face into four: level 3 gives 20 * 64 =
  // 1280. The total serves the reservation and the progress percentage.
  build.total = static_cast<int>(std::lround(20 * std::pow(2.0, 2 * crossing_sphere.level)));
  out.reserve(build.total);
  const bool complete = subdivide_icosahedron(
      {crossing_sphere.level, IcosLimitPolicy::kStopQuietly, crossing_sphere.time_limit, IcosOrder::kTable},
      sphere_triangle, estimate);
  if (colour_changes) *colour_changes = build.colour_changes;
  return complete;
}

void reset_crossing_sphere() {
  crossing_sphere.needs_rebuilding = true;
  if (crossing_sphere.display_list && graphics_on) {
    ViewContext in_view;
    glDeleteLists(crossing_sphere.display_list, 1);
  }
  // Zero tells draw_crossing_sphere to ask for a fresh list number at the next rebuild.
  crossing_sphere.display_list = 0;
}

namespace {

void draw_crossing_sphere() {
  if (crossing_sphere.needs_rebuilding) {
    // Cleared before the work starts, so that a rebuild requested by the timeout script further
    // down is kept for the next draw, and so that an incomplete sphere is not recomputed on every
    // draw.
    crossing_sphere.needs_rebuilding = false;
    const double t0 = seconds_since_start();
    if (par::verbose)
      print_message(format_text(
          "Generating scenery sphere at level %d, minimum xing number %d, hue start/incr = %.1f/%.1f...\n",
          crossing_sphere.level, crossing_sphere.min_crossings, crossing_sphere.hue_start, crossing_sphere.hue_step));
    std::vector<SphereTriangle> triangles;
    int changes = 0;
    double estimate = 0;
    const bool complete = build_crossing_sphere(triangles, &changes, &estimate);
    // An existing list number is reused, since glNewList replaces the old contents.
    if (!crossing_sphere.display_list) crossing_sphere.display_list = glGenLists(1);
    glNewList(crossing_sphere.display_list, GL_COMPILE);
    // The attribute push and pop are compiled into the list, so every replay restores lighting and
    // blending by itself.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBegin(GL_TRIANGLES);
    const float* last = nullptr;
    for (const SphereTriangle& t : triangles) {
      // A colour stays current in OpenGL until replaced, so it is sent only when it differs from
      // that of the previous triangle. The pointer stays valid because the vector does not change
      // during the loop.
      if (!last || !std::equal(t.rgba, t.rgba + 4, last)) glColor4fv(t.rgba);
      last = t.rgba;
      glVertex3dv(t.a.data());
      glVertex3dv(t.b.data());
      glVertex3dv(t.c.data());
    }
    glEnd();
    glPopAttrib();
    glEndList();
    if (par::verbose)
      print_message(format_text("\nDone!  (%d triangles (%d), %s)\n", static_cast<int>(triangles.size()), changes,
                                format_duration(seconds_since_start() - t0).c_str()));
    if (!complete) {
      // The timeout script is a resource of ours, run only from the resource folder; a missing
      // one changes nothing.
      const std::string script = resource_directory + "/icos_subd_timout.sks";
      if (!resource_directory.empty() && access(script.c_str(), R_OK) == 0) read_command_file(script);
      print_message(format_text("Current settings equivalent to `scenery acn time %.1f'\n", crossing_sphere.time_limit));
      // Adds 2.2 percent of headroom to the estimate: 1000 seconds becomes 1022 in the suggested
      // command.
      const double need = 1.022 * estimate;
      print_message(format_text("Required time for subdivision level %d is about %s (%.0f secs),\nenter command "
                                "`scenery acn time %.0f' to allow enough time.\n",
                                crossing_sphere.level, format_duration(need).c_str(), need, need));
    }
  }
  // The radius is applied at replay and is not part of the list, which is why changing it needs no
  // rebuild.
  glPushMatrix();
  glScaled(crossing_sphere.radius, crossing_sphere.radius, crossing_sphere.radius);
  glCallList(crossing_sphere.display_list);
  glPopMatrix();
}

// Draws a 2 by 2 square in the local z = 0 plane. The caller's flag keeps texturing from being
// enabled again for later quads; the glPopAttrib at the end of draw_scenery restores the earlier
// state.
void draw_textured_quad(const SceneryEntity& o, bool& texturing) {
  if (!texturing) {
    glEnable(GL_TEXTURE_2D);
    texturing = true;
  }
  glBindTexture(GL_TEXTURE_2D, o.texture);
  glColor4d(1, 1, 1, 1);
  static const double kCorners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  static const double kTex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBegin(GL_QUADS);
  glNormal3d(0, 0, 1);
  for (int k = 0; k < 4; ++k) {
    glTexCoord2dv(kTex[k]);
    glVertex3dv(kCorners[k]);
  }
  glEnd();
}

}  // namespace

double approach_scale(double scale, double target, double dt, double grow_rate, double shrink_rate) {
  if (scale < target) return std::min(target, scale + dt * grow_rate);
  if (scale > target) return std::max(target, scale - dt * shrink_rate);
  return scale;
}

double auto_rotation_angle(double phase, double rate, double t) {
  // fmod keeps the sign of its first argument, so backward rotation needs the correction: phase 0,
  // rate -90 and t = 5 give -450, then -90, then 270.
  const double a = std::fmod(phase + rate * t, 360.0);
  return a < 0 ? a + 360.0 : a;
}

// OpenGL applies the last matrix call to the vertices first. An object is thus spun about its own
// axis, shifted by its offset, scaled, oriented and finally moved to its position; the offset
// grows with the scale but does not turn with the spin. Reordering these calls changes the
// picture.
void draw_scenery() {
  if (!graphics_on) return;
  const double now = seconds_since_start();
  if (!scenery_list.empty()) {
    // The transpose of the view matrix: for a pure rotation this is the inverse, so multiplying by
    // it cancels the view rotation and the object faces the viewer.
    double billboard[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) billboard[4 * r + c] = view_matrix[4 * c + r];
    if (scenery_depth_sort) scenery_sort();
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    bool texturing = false;
    const double dt = previous_call_time > 0 ? now - previous_call_time : 0.0;
    // Drawing a group object may not change the list, but the loop keeps to indices anyway.
    for (std::size_t k = 0; k < scenery_list.size(); ++k) {
      SceneryEntity& o = *scenery_list[k];
      glPushMatrix();
      int bead = 0;
      // An object without a position this time is skipped, and its scale does not advance either.
      // The matrix must still be popped to keep the stack balanced.
      if (!update_scenery_position(o, now, &bead)) {
        glPopMatrix();
        continue;
      }
      glTranslated(o.position.x, o.position.y, o.position.z);
      // The first matching flag wins, so a billboard ignores any orientation flag it also carries.
      if (o.flags & kSceneryBillboard) {
        glMultMatrixd(billboard);
      } else if (o.flags & kSceneryOrientation) {
        orient_at_bead_facing_viewer(bead);
        // Lifts the object along its local z axis clear of the tube: a tube radius of 0.5 gives
        // 0.7.
        glTranslated(0, 0, 1.2 * par::cyl_rad + 0.1);
      } else if (o.flags & kSceneryWalk) {
        orient_at_bead_world_z(bead);
      } else if (o.flags & kSceneryYOrientation) {
        orient_at_bead_view_up(bead);
      } else if (o.flags & kSceneryTesting) {
        glMultMatrixd(scenery_loader.test_matrix);
      }
      // Cancels the global scale; the zero test avoids a division by zero.
      if ((o.flags & kSceneryConstantSize) && par::scale != 0) glScaled(1 / par::scale, 1 / par::scale, 1 / par::scale);
      o.scale = approach_scale(o.scale, o.target_scale, dt, o.grow_rate, o.shrink_rate);
      // The display scale enters only the drawn size, leaving the animated o.scale untouched.
      const double s = scenery_loader.display_scale * o.scale;
      glScaled(s, s, s);
      glTranslated(o.offset.x, o.offset.y, o.offset.z);
      glRotated(auto_rotation_angle(o.rotation_phase, o.rotation_rate, now), o.axis.x, o.axis.y, o.axis.z);
      if (o.kind == kSceneryGroup) draw_group(o.group_index);
      else if (o.kind == kSceneryMesh && o.mesh) draw_eobj(*o.mesh);
      else if (o.kind == kSceneryQuad) draw_textured_quad(o, texturing);
      glPopMatrix();
    }
    glPopAttrib();
  }
  // Updated even when the list is empty, so that an object added after a pause does not jump
  // through a large time step.
  previous_call_time = now;
  if (crossing_sphere.on) draw_crossing_sphere();
}

// Handles the sphere options. Words are indexed by argument count and numbers one lower, so argc 3
// is what makes doubles[2] and ints[2] usable. Options that alter triangle colours or count
// request a rebuild, which happens at the next draw with the sphere on.
void crossing_sphere_command(const CommandArgs& a) {
  const std::string w = a.argc >= 2 ? a.words[2] : std::string();
  const bool has3 = a.argc >= 3, has4 = a.argc >= 4;
  CrossingSphereSettings& s = crossing_sphere;
  auto rebuild = [&] { s.needs_rebuilding = true; };
  if (match_option(w, "off")) {
    s.on = false;
  } else if (match_option(w, "on")) {
    s.on = true;
  } else if (match_option(w, "time")) {
    if (has3) {
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // values.
      if (!(a.doubles[2] > 0)) {
        complain("!the time limit must be positive");
        return;
      }
      s.time_limit = a.doubles[2];
    }
    print_message(format_text("Subdivision time limit set to %s (%.1f seconds).\n",
                              format_duration(s.time_limit).c_str(), s.time_limit));
  } else if (match_option(w, "level")) {
    // Level 9 already means five million triangles, each a crossing count of the whole link.
    if (!has3 || a.ints[2] < 0 || a.ints[2] > 9) {
      complain("!level must lie in 0..9");
      return;
    }
    s.level = a.ints[2];
    rebuild();
  } else if (match_option(w, "minxing")) {
    if (has3) s.min_crossings = a.ints[2];
    rebuild();
  } else if (match_option(w, "hue")) {
    if (has3) s.hue_start = a.doubles[2];
    if (has4) s.hue_step = a.doubles[3];
    rebuild();
  } else if (match_option(w, "radius")) {
    if (has3) s.radius = a.doubles[2];
  } else if (match_option(w, "acn")) {
    // Function 0 makes sphere_triangle use count_projection_crossings; the degree option selects
    // max_plane_crossings with 1.
    s.function = 0;
    rebuild();
  } else if (match_option(w, "bridge")) {
    complain("!not implemented yet");
  } else if (match_option(w, "degree")) {
    s.function = 1;
    rebuild();
  } else {
    complain_with_string("!unknown option `%s', choose from: off on time level minxing hue radius acn degree",
                         w.c_str());
  }
}

void snapshot_size_command(const CommandArgs& a) {
  if (a.argc >= 2) {
    int w = 0, h = 0;
    current_window_size(&w, &h);
    const int minimum = std::min(w, h), n = a.ints[1];
    // The snapshot is rendered inside the window, so its square must fit the shorter side: an 800
    // by 600 window refuses 700.
    if (n > minimum) {
      complain_with_int("!snapshot viewport size must not be greater than minimum window dimensions (%d)", minimum);
      return;
    }
    if (n < 4 || n > 4096) {
      complain_with_int("!absurd value of %d for snapshot viewport size", n);
      return;
    }
    snapshot_settings.size = snapshot_settings.reset_size = n;
  }
  print_message(format_text("Scenery snapshot is %d pixels, will reset to %d pixels upon a Skeinora reset.\n",
                            snapshot_settings.size, snapshot_settings.reset_size));
}

// With count 2, word selects the attachment and n2 is the index; with count 0 the index comes from
// the running counter; otherwise n1 is the index. The early returns come before any drawing state
// is saved, so they have nothing to restore.
void make_snapshot_object(const std::string& word, int n1, int n2, int count) {
  if (!graphics_on) return;
  unsigned attachment = kSceneryBcomp;
  int index = 0;
  if (count == 2) {
    attachment = attachment_kind_from_word(word);
    if (!attachment) return;
    index = n2;
  } else if (count == 0) {
    index = snapshot_settings.counter++;
  } else {
    index = n1;
  }
  save_restore_draw_parameters(0);
  // The saved drawing settings leave out the tube radius: it is kept here.
  const double tube_radius = par::cyl_rad;
  knot_drawing_mode = 1;
  // The knot is fitted into the square by the matrix, as "fitto 9" would fit it, so that taking
  // a snapshot leaves the link itself where and as large as it was. The tube radius shrinks by
  // the same factor, so that the picture shows the tube the snapshot radius asks for.
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  Vec3 centre;
  double extent = 0;
  for (int k = 0; k < 3; ++k) {
    centre[k] = (hi[k] + lo[k]) / 2;
    // The centre is the midpoint of the box, so measuring to the high side alone gives the
    // half-extent.
    extent = std::max(extent, hi[k] - centre[k]);
  }
  // A half-extent of 18 gives 0.5, which brings the knot to 9 within the 10 of the projection and
  // leaves a margin. A snapshot radius of 0.3 then becomes 0.6 in knot units. A box of no size
  // keeps factor 1.
  const double fit = extent > 0 ? 9.0 / extent : 1.0;
  par::cyl_rad = snapshot_settings.tube_radius / fit;
  if (snapshot_settings.extra_lighting) execute_command_line("luxo");
  const int size = snapshot_settings.size;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -10, 10);
  glPushAttrib(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
  // The glScaled below also scales the normals, which would falsify the lighting unless they are
  // renormalised.
  glEnable(GL_NORMALIZE);
  glViewport(0, 0, size, size);
  // The background must be black, because the transparency test below recognises it by its
  // darkness.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
  glScaled(fit, fit, fit);
  glTranslated(-centre.x, -centre.y, -centre.z);
  draw_knot_scene();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  int w = size, h = size;
  std::vector<std::uint8_t> pixels = read_window_pixels(&w, &h, PixelBuffer::back, PixelLayout::rgba);
  // The test sums red, green and blue: 19 becomes transparent, 20 opaque. An empty read creates no
  // object, but the state below is still restored.
  if (!pixels.empty()) {
    // Near-black is the background: transparent; everything else is knot: opaque.
    for (std::size_t p = 0; p + 3 < pixels.size(); p += 4)
      pixels[p + 3] = pixels[p] + pixels[p + 1] + pixels[p + 2] < 20 ? 0 : 255;
    SceneryEntity* o = new_scenery_entity(kSceneryQuad, attachment | kSceneryBillboard);
    o->index = index;
    o->offset = scenery_settings.offset;
    o->texture = create_mipmapped_texture(pixels, w, h);
    if (attachment == kSceneryTxt) o->flags |= kSceneryConstantSize;
  }
  glPopAttrib();
  save_restore_draw_parameters(1);
  par::cyl_rad = tube_radius;
}
