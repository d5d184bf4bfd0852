// The screen's tube cache: while a component's tube and the settings that shape it stay the
// same, the screen method replays the tube recorded on an earlier frame (its quads in a GL
// buffer object, end caps in display lists) instead of generating and sending every quad
// again, so that turning the view of a long link costs only the drawing. File writers and
// every other method are never cached: they receive each quad in order on every frame.
#pragma once

// Before a component's tube (after its colour is set): true when the cached tube was drawn
// and the caller must emit nothing; otherwise the caller emits the tube and then calls
// finish_tube_recording. A tube is recorded on the second frame in a row with the same shape,
// so a link that moves on every frame (a relaxation) never pays for recording.
bool replay_cached_tube(int component, int from, int to);
void finish_tube_recording();
// Forgets every recorded tube (the next two frames generate them again), deleting its GL
// objects in the window that made them.
void clear_tube_cache();
// Forgets the recordings of components no longer in the store.
void trim_tube_cache();
// 0 switches the cache off (every frame generates its tubes), 1 on.
extern int tube_cache_enabled;
// Counters for tests and benchmarks: tubes replayed and tubes recorded since start-up.
extern long long tube_cache_replays;
extern long long tube_cache_recordings;
