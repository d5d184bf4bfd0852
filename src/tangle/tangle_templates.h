// Tangle templates: a link saved with its tangle holders and bound to one calculator letter;
// the calculator places its top tangles into the holders and joins them to the strands.
#pragma once
#include <string>
#include <vector>

#include "core/knot_store.h"
#include "tangle/tangle_holders.h"

struct TangleBead;

struct TangleTemplate {
  char letter = 't';
  std::vector<TangleHolder> holders;
  std::vector<Vec3> positions;
  std::vector<ComponentRecord> components;  // first, last and closed are what counts
  std::vector<TangleBead*> placed_beads;
};

extern const char* const reserved_tangle_letters;
extern std::string template_name_suffix;

void install_tangle_template(const std::string& name);
TangleTemplate* find_tangle_template(bool load, char letter);
TangleTemplate* load_template_file(char letter);
void set_template_name_suffix(const std::string& text);
void list_tangle_templates();
bool is_reserved_tangle_letter(char letter);
int tangle_template_count();
