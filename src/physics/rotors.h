// Rotors: points that travel around stored polylines, a fixed fraction of the way at every
// relaxation step, and carry part of the link with them: a bead placed on the point ("move")
// or a bead or whole component pulled towards it by a spring ("pull"). They give the
// relaxation moving boundary conditions.
#pragma once
#include <list>
#include <string>
#include <vector>

#include "core/vectors.h"

inline constexpr int kRotorClosed = 1;
inline constexpr int kRotorEnabled = 2;   // acts and advances
inline constexpr int kRotorOn = 4;        // the phase advances
inline constexpr int kRotorShown = 8;
inline constexpr int kRotorMove = 16;     // places the attached bead or component on the point
inline constexpr int kRotorPull = 32;     // pulls it towards the point
inline constexpr int kRotorReverse = 64;

// What a rotor carries: attach_index is a bead (kBead) or a component (the others).
enum RotorAttachment { kAttachNone = 0, kAttachBead = 1, kAttachFirstBead = 2, kAttachLastBead = 3, kAttachComponent = 4 };

struct Rotor {
  double phase = 0.0;   // position along the path, 0 <= phase < 1 (over point indices)
  double step = 0.01;   // phase increment per relaxation step
  double period = 100.0;
  int point_count = 0;
  int attach_kind = kAttachNone;
  int attach_index = 0;
  int attached_bead = -1;  // the bead last moved or pulled, for drawing
  double colour[3] = {0.3, 0.5, 0.7};
  int flags = 0;
  Vec3 point;
  std::string name;
  int group = 0;
  std::vector<Vec3> points;
};

// In order of creation.
extern std::list<Rotor> rotor_list;
// Set when a rotor is made; the relaxation applies the rotors only while it is set.
extern int rotors_on;
// Size of the marker drawn at a rotor's point.
extern double rotor_scale;

// Every rotor in list order: its attachment acts, then its phase advances.
void apply_rotors();
void apply_rotor(Rotor& r);
// The point of the path at the rotor's phase.
void compute_rotor_point(Rotor& r);
// One rotor per component of the current link, named name (one component) or name0, name1, ...
void add_rotors(const std::string& name);
// Frees every rotor, clears rotors_on and restores the defaults.
void reset_rotors();
// The bead the rotor's attachment acts on, or -1 when it has none (or it no longer exists).
int rotor_attached_bead(const Rotor& r);

// rotor.
void register_rotor_commands();
