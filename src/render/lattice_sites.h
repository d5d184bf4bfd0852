// The sites of the lattice-knot engine's grid as GL points: occupied and empty sites in a box
// of knot coordinates, as the engine's show bits ask (the special display "bfacf").
#pragma once

// Nothing without graphics, without an engine, or when the box (plus the engine's offset)
// reaches outside the lattice. Drawn inside the view's model transform.
void draw_lattice_sites();
// One point per site of the box whose occupancy byte equals value.
void draw_lattice_site_values(int value);
