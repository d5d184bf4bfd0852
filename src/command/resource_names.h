// The files that the program opens from its home by names of its own: scripts, tables,
// prologues and meshes that ship in the home (resources/ in the source tree), the few that the
// user supplies, and our own helper programs. A test keeps this table and the code together:
// every name the code opens is listed here, and every shipped one is in the home.
#pragma once
#include <vector>

struct ResourceName {
  const char* folder;     // the folder of the home that holds it ("resource", "doc", "basic", "special")
  const char* name;       // as the code opens it, relative to that folder
  const char* opened_by;  // the command or feature that opens it
};

// Shipped in the home: "resource" files are opened from the resource folder, "doc" from the
// home itself, "basic" and "special" along the read path (some of them made by the build:
// the catalogue's decorative folders and the skybox faces).
extern const std::vector<ResourceName> kShippedResources;
// Opened along the read path but not part of the program: the user's own catalogues, scripts
// and inputs (folder empty). The commands that open them say so when they are missing.
extern const std::vector<ResourceName> kUserResources;
// Our own outside programs, built from tools/ and found along the execute path (folder empty).
extern const std::vector<ResourceName> kHelperPrograms;
// Named by the code but not shipped yet (folder empty): their commands do without them.
extern const std::vector<ResourceName> kResourcesStillToShip;
