// Straightening the frame twist of closed tubes before an exporter samples the tube
// surface, so that the surface lines of a closed tube meet themselves where the ring closes.
#pragma once
#include <string>

#include "render/output_functions.h"

// The measuring of every closed component's frame twist (given, twist); filled at start-up
// with fix_component_twists. Lower floors (construction, loading) call it through here.
extern void (*fix_component_twists_hook)(int given, double twist);

// For every closed component: draws its tube once into nothing, measures the twist that
// closes it (starting from `twist` when given is non-zero, else from the parameter) and
// stores the sum in the component. With two or more components `itw` is set so that each
// draws with its own; with one the parameter keeps the value.
void fix_component_twists(int given, double twist);

// With `smart` on: says so, sets `atw` for the duration when fixed_offset is non-zero, and
// straightens the twists; `atw` always ends as it was.
void fix_twist_for_export(int fixed_offset);

// The draw method and its table kept while an exporter runs a frame through a sink; the
// destructor gives the view both back (a headless run may never have chosen a method by
// name, so the table itself is restored).
class DrawMethodKeeper {
 public:
  DrawMethodKeeper();
  DrawMethodKeeper(const DrawMethodKeeper&) = delete;
  DrawMethodKeeper& operator=(const DrawMethodKeeper&) = delete;
  ~DrawMethodKeeper();

 private:
  PrimitiveTable table_;
  std::string name_;
  int broken_;
};

// One frame of the scene through the installed sink; the redraw flags it clears are kept.
void run_sink_frame();

void register_twist_fixing_commands();
