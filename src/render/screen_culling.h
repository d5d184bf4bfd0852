// Screen culling: before the screen method hands its quads to GL, it leaves out the triangles
// that cannot colour a pixel of the view: those whose box on the screen holds no pixel centre
// (and so those wholly outside the viewport), and, while GL culls faces, those that face
// clearly the culled way. GL would drop each of them itself, but only after it had fetched,
// transformed and lit its corners and set the triangle up; a software renderer spends most of
// a frame of a long, thin tube on such triangles. Every test keeps a triangle when in doubt,
// with margins wider than GL's own rounding, so the picture is the one GL draws of them all.
#pragma once
#include <cstddef>
#include <vector>

// The view as one draw sees it, read from GL.
struct ScreenView {
  double clip[16];  // projection times model view, column by column as GL keeps matrices
  double abs_clip[16];  // |projection| times |model view|: bounds the rounding of GL's own product
  double viewport[4];   // x, y, width, height
  // 0 no face is culled, 1 the back faces, 2 the front faces (the faces GL culls)
  int culled_faces = 0;
  bool front_is_ccw = true;
};

// Reads the view of the current context; false when leaving triangles out could change what
// GL makes of them: polygons drawn as outlines or points, smoothed polygons, multisampling, a
// render mode other than drawing (selection and feedback see every primitive), a display
// list being compiled (it would keep this view's choice), or no graphics.
bool read_screen_view(ScreenView& view);

// Each quad (a b c d) as the triangles (a b d) and (b c d): the split the renderer makes of a
// GL quad, so that triangles drawn from quads show what the quads showed.
void append_quad_triangles(const unsigned* quads, std::size_t quad_count, std::vector<unsigned>& triangles);

// The largest |x|, |y| and |z| of the vertices (x y z each): what bounds GL's rounding of
// their positions.
void measure_extent(const float* positions, std::size_t vertex_count, float extent[3]);

// The triangles (split as above) of the quads that may colour a pixel of the view, appended
// to `triangles`; `positions` holds x y z of `vertex_count` vertices, `extent` their
// measure_extent (measured here when null). lo and hi are lowered and raised to the range of
// the vertex indices appended.
void append_visible_quad_triangles(const ScreenView& view, const float* positions, std::size_t vertex_count,
                                   const float* extent, const unsigned* quads, std::size_t quad_count,
                                   std::vector<unsigned>& triangles, unsigned& lo, unsigned& hi);

// Draws quads of the vertex arrays in use (the caller points GL at their positions and
// normals, in client memory or a bound buffer; no element buffer bound): as the triangles that
// may colour a pixel, from memory, when the view can be read, otherwise as GL quads, every
// one. `positions` is the caller's copy of the positions GL reads, `extent` their
// measure_extent or null.
void draw_visible_quads(const float* positions, std::size_t vertex_count, const float* extent,
                        const unsigned* quads, std::size_t quad_count);
