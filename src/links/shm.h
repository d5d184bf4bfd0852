// The parent/child pair of `skeinora -shm`: the program forks before any window opens; the
// child carries on as the graphical program, the parent stays without graphics and relays the
// lines typed at it into a 1024-byte shared segment, which the child reads when its `shm update`
// runs (from an idle command, say). Every access on either side holds one semaphore; its name
// carries the parent's id, so pairs of different users or sessions never meet, and it is removed
// at once (the open semaphore lives on in both processes).
#pragma once
#include <string>

constexpr int kSegmentBytes = 1024;
constexpr int kCommandSlots = 5;
constexpr std::size_t kMaxParentLine = 96;
// How long the parent waits for the child to take the previous line of a slot.
constexpr int kSlotWaitMs = 10000;

// The shared segment's layout: doubles 0..22 at the front, the five command slots of 100 bytes
// at 500, 600, 700, 800 and 900.
struct SharedSegment {
  unsigned char* bytes = nullptr;
  double value(int slot) const;
  void set_value(int slot, double v);
  char* command_slot(int k) const { return reinterpret_cast<char*>(bytes + 500 + 100 * k); }
};

// Which slot a parent line goes to by its first character ('/', '|', '$', '#', '@'), or -1.
int slot_of_line(char first);

// A parent line "parD N", "scale = N" or "cyl-rad = N" published in the segment (the number is
// read at a fixed position, as atof reads it); false for any other line.
bool apply_parameter_line(SharedSegment& s, const std::string& line);

// Forks; returns only in the child. The parent relays its standard input and exits with 102.
void start_shared_memory_mode();
// Ends the link: tells the partner unless it quit first.
void close_shared_memory(int is_child);
void write_shared_parameters();
void send_shared_status(int slot);
void poll_shared_memory();

void register_shm_commands();
