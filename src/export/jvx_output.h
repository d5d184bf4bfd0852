// The JVX writer: `jvxout` writes the scene as a JavaView JVX document, an XML geometry
// format. Each smooth tube (through the OBJ passes with XML tags), each cylinder (captured
// from the scene's cylinder emitters and cut into sections) and each bead (an icosahedron)
// becomes one geometry element with a point set and a face set, as the drawing mode shows.
#pragma once
#include <string>

// The system identifier of the document type line, a setting: `jvxout -dtd ADDRESS` sets it
// (the preferences script may), `jvxout -dtd` shows it.
extern std::string jvx_dtd_address;

// Text put into the document with &, <, >, " and ' written as entities.
std::string escape_xml_text(const std::string& text);
// The export: FILE ("knot" without one); ".jvx" is appended unless present.
void write_jvx_file(const std::string& word, int argc);

void register_jvx_commands();
