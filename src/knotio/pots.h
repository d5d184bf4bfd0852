// Joining open arcs into closed components through pots. Every arc end goes into a pot, a bin
// named by a key (its rounded end coordinates, a list position or a name given by hand); each
// pot must hold exactly two ends, and walking from pot to pot along the arcs collects one closed
// component after another. The joined components replace the current link.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "knotio/knot_objects.h"

struct Pot {
  std::vector<Filament> members;  // the arcs with an end here, in the order they came
  std::vector<int> isStart;       // 1 when the member's start lies here, 0 when its end does
  std::string name;
  int done = 0;
};

// Ordered by key, so that a walk always starts from the same pot.
extern std::map<std::string, Pot> pot_table;
extern Knot pot_target_knot;
extern std::vector<Vec3> pot_chain;
extern int pots_active;
extern int pot_dump_pending;

int resetPots(int mode);
int potInit();
int potAdd(const Knot& knot, const std::string& first, const std::string& second);
int potAddArc(const Knot& knot, const std::string& first, const std::string& second);
int potFinish();
int checkPots();
int potAddFilament(const Filament& f);
int buildPots(Knot& knot);
// 1 when the joined link was installed; 0 (after a complaint) with the link unchanged.
int processPots();
