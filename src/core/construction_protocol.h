// The protocol by which new beads and components enter the knot store: room is made first
// (growing the store while keeping the present link), then beads are appended past
// bead_count and each new component is finished with its record and ring.
#pragma once
#include <string>
#include <vector>

#include "core/knot_store.h"
#include "core/vectors.h"

// 1 when the store can take nbeads more beads in ncomps more components (growing it when
// needed; the present link survives a growth), 0 after a complaint. With replace nonzero the
// present link is not counted because the caller deletes it.
int make_room_for_construction(int nbeads, int ncomps, int replace);
// What every constructor does between validating its arguments and writing its beads: room
// for nbeads beads in ncomps components (the present link not counted when `new` is on), the
// undo snapshot when snapshot is set, and the deletion of the present link when `new` is on
// (that deletion takes the snapshot too). False after the store refused: the link is untouched.
bool begin_new_construction(int nbeads, int ncomps, bool snapshot);
// For constructors that compute their beads before they touch the link, once
// make_room_for_construction has granted room for them: false (after a complaint naming
// source; the link untouched) when a point is not one the store takes, else the undo snapshot
// when snapshot is set and the deletion of the present link when `new` is on.
bool clear_for_new_points(const std::vector<Vec3>& points, bool snapshot, const std::string& source);
// Writes the points past bead_count and installs them as one component (room granted and the
// link cleared before).
bool append_new_component(const Vec3* points, int nbeads, int closed);
// clear_for_new_points, then the points as one component. The caller asks for the room before
// it computes the points, so that a refused count never reaches memory.
bool install_new_component(const std::vector<Vec3>& points, int closed, bool snapshot, const std::string& source);
// Installs one component whose nbeads positions were written from bead_count onward; false
// (after a complaint, nothing installed) when a position is not one the store takes.
bool finish_new_component(int nbeads, int closed);
// Appends a copy of component index (whole record), shifted by (dofx, dofy, dofz).
void duplicate_component(int index);
// "all" (prefix) every component present at the call, "last" the last one, else index.
void duplicate_components(const std::string& word, int index);
// The colour a fresh component of index k takes: the automatic hue of its index (hstart +
// k x hincr with saturation and value), so that in the components' own colouring (scmode or
// ccmode 4) it never shows what an earlier link left in its record (black, for a record
// never used).
void give_automatic_colour(ComponentRecord& r, int k);
// A file's colours switched the colouring to the components' own (mode 4); the modes before
// are kept. The next construction that replaces the link, or a load without colours, puts
// them back (while they are still the 4 that the file set).
void note_file_colours(int old_scmode, int old_ccmode);
void drop_file_colours();
// hincr = 360 / component count (180 for one); the renderer recolours through the hook.
void set_hue_increment_from_components();
extern void (*recolour_components_hook)();
