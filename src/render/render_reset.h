// What `reset` does to drawing: the view, the GL state, materials, lights and the camera.
#pragma once

void register_render_reset_steps();
