// Descriptors that the main thread watches beside its own input: the notification socket and
// the pipe of the OSC dump tool. Their handlers run on the main thread, between commands, so a
// line they run is handled exactly like a typed one. With windows a timer of the shell drains
// them; without, the standard-input loop waits on them and on its input together.
#pragma once
#include <functional>

// Watches fd for input; handler reads what is there. A second call for the same fd replaces it.
void add_input_source(int fd, std::function<void()> handler);
void remove_input_source(int fd);
bool have_input_sources();
// Waits up to timeout_ms (-1: without limit) for input on the sources or on also_fd (-1: none)
// and runs the handlers of the ready sources. True when also_fd is ready.
bool poll_input_sources(int timeout_ms, int also_fd = -1);
