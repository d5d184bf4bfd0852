// The feedback of picking and mouse editing over the view: the selected component of select
// mode as a wireframe, markers at the hovered bead, cylinder, drag target and join candidates,
// the rings the add-loop action would add, the component handles, and the information and
// help lines. Drawn in window pixels after the scene.
#pragma once

void draw_selection_overlay();
// The angle fans are the DNA drawing's draw_fan (render/dna_drawing.h).
