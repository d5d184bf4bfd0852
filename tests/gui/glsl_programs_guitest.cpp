// The twelve shipped GLSL programs on Mesa: each compiles and links (its status read) and
// has every uniform its name is given; a broken source is refused with GL's log and leaves
// no program.
#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "core/messages.h"
#include "render/colour_modes.h"
#include "render/glsl_programs.h"
#include "render/window_table.h"

namespace {
// Output of the commands under test, shared by the tests in this file. It only grows between
// clears, so a step that searches it clears it first or it would match text from an earlier
// command. Failure messages print it too, which puts GL's log beside the failed check.
std::string captured;
void capture(const char* text) { captured += text; }

// What one shader name must yield: the word typed after `glsl shader`, the uniforms that must have
// a location, and whether a noise texture must exist once it is loaded.
struct Row {
  const char* name;
  // GL gives location -1 also for a uniform that is declared but has no effect on the result, so a
  // name belongs here only if the linked program really uses it.
  std::vector<const char*> uniforms;
  bool noise;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"gooch", {"WarmColor", "CoolColor", "SurfaceColor", "LightPosition", "DiffuseWarm", "DiffuseCool"}, false},
      {"orb", {"OrbColour"}, false},
      {"fire", {"LightPosition", "NoiseScale", "Scale", "Color1", "Color2", "Offset", "Noise"}, true},
      {"inferno", {"Scale", "Extent", "FireColor1", "FireColor2", "sampler3d", "Offset"}, true},
      {"polkadot",
       {"LightPosition", "SpecularContribution", "Spacing", "DotSize", "ModelColor", "PolkaDotColor"},
       false},
      {"eroded", {"LightPosition", "Scale", "Offset", "sampler3d"}, true},
      {"cloud1", {"LightPos", "Scale", "SkyColor", "CloudColor", "Noise"}, true},
      {"brick", {"BrickColor", "MortarColor", "BrickSize", "BrickPct", "LightPosition"}, false},
      {"wood1", {"GrainSizeRecip", "Scale", "LightPosition", "DarkColor", "spread"}, false},
      {"wood2",
       {"LightPos", "Scale", "LightWoodColor", "DarkWoodColor", "RingFreq", "NoiseScale", "Noisiness", "Noise",
        "GrainThreshold", "LightGrains", "GrainScale"},
       true},
      {"toon", {"Edge", "Phong", "DiffuseColor", "PhongColor"}, false},
      {"lattice",
       {"LightPosition", "LightColor", "EyePosition", "Specular", "Ambient", "Kd", "SurfaceColor", "Scale", "Threshold"},
       false},
  };
  return table;
}

// Each test starts with the view's GL context current, which the direct GL queries need, and with
// printed text going to the capture function. TearDown undoes this even after a failed ASSERT, so
// neither the hook nor a loaded shader is left to the next test.
class GlslPrograms : public testing::Test {
 protected:
  void SetUp() override {
    make_view_current();
    captured.clear();
    capture_output_text = capture;
    // Switched on after the function is set, and switched off before it is cleared, so capturing
    // is never on with a null function.
    lua_capture_output = 1;
  }
  void TearDown() override {
    lua_capture_output = 0;
    capture_output_text = nullptr;
    execute_command_line("glsl off");
  }
};

TEST_F(GlslPrograms, EveryShippedProgramLinksWithTheUniformsOfItsName) {
  for (const Row& row : rows()) {
    captured.clear();
    execute_command_line(std::string("glsl shader ") + row.name);
    // Stops the whole test at the first name that gives no program, because the queries below need
    // one; the EXPECT checks let the remaining rows run.
    ASSERT_NE(shader_program, 0u) << row.name << ": " << captured;
    GLint linked = GL_FALSE;
    glGetProgramiv(shader_program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << row.name;
    for (const char* u : row.uniforms)
      EXPECT_NE(glGetUniformLocation(shader_program, u), -1) << row.name << " lacks " << u;
    // Checked both ways: polkadot follows inferno in the table, so the texture inferno needed must
    // be gone again once polkadot is loaded.
    EXPECT_EQ(noise_texture != 0, row.noise) << row.name;
    EXPECT_EQ(captured.find("no such uniform"), std::string::npos) << row.name << ": " << captured;
    EXPECT_EQ(captured.find("***"), std::string::npos) << row.name << ": " << captured;
    // GL keeps an error until it is asked for, so asking once per row ties an error to the row
    // that raised it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << row.name;
  }
}

TEST_F(GlslPrograms, GoochSetsTheSilhouetteAndAnotherProgramClearsIt) {
  execute_command_line("glsl shader gooch 7");
  ASSERT_NE(shader_program, 0u) << captured;
  EXPECT_TRUE(silhouette_on);
  // Colour set 7 is none of the four: set 0.
  GLfloat warm[3] = {0, 0, 0};
  glGetUniformfv(shader_program, glGetUniformLocation(shader_program, "WarmColor"), warm);
  EXPECT_FLOAT_EQ(warm[0], 0.6f);
  EXPECT_FLOAT_EQ(warm[2], 0.0f);
  // Loaded straight over gooch, with no `none` between, so the switch itself has to clear the
  // silhouette.
  execute_command_line("glsl shader toon");
  EXPECT_FALSE(silhouette_on);
  execute_command_line("glsl shader none");
  EXPECT_EQ(shader_program, 0u);
}

TEST_F(GlslPrograms, ColourOptionsOfFireAndTheValuesOfInferno) {
  // Only the second colour is given: Color1 must stay at its default, red 0.8 and green 0.7, while
  // Color2 becomes blue, red 0 and blue 1.
  execute_command_line("glsl shader fire col2 blue");
  ASSERT_NE(shader_program, 0u) << captured;
  GLfloat c1[3], c2[3];
  glGetUniformfv(shader_program, glGetUniformLocation(shader_program, "Color1"), c1);
  glGetUniformfv(shader_program, glGetUniformLocation(shader_program, "Color2"), c2);
  EXPECT_FLOAT_EQ(c1[0], 0.8f);
  EXPECT_FLOAT_EQ(c1[1], 0.7f);
  EXPECT_FLOAT_EQ(c2[0], 0.0f);
  EXPECT_FLOAT_EQ(c2[2], 1.0f);
  execute_command_line("glsl shader inferno 0.3");
  GLfloat scale = 0, extent = 0;
  glGetUniformfv(shader_program, glGetUniformLocation(shader_program, "Scale"), &scale);
  glGetUniformfv(shader_program, glGetUniformLocation(shader_program, "Extent"), &extent);
  EXPECT_FLOAT_EQ(scale, 0.3f);
  EXPECT_FLOAT_EQ(extent, 0.7f);
}

TEST_F(GlslPrograms, BrokenSourcesAndNamesAreRefusedAndLeaveNoProgram) {
  execute_command_line("glsl shader toon");
  ASSERT_NE(shader_program, 0u);
  // Only the vertex source is wrong, through an undeclared name, so the message must blame that
  // stage and carry the label passed in.
  const unsigned int bad = build_shader_program("Broken", "#version 120\nvoid main() { gl_Position = nonsense; }\n",
                                                "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
  EXPECT_EQ(bad, 0u);
  EXPECT_NE(captured.find("*** the vertex shader of `Broken' does not compile"), std::string::npos) << captured;
  EXPECT_NE(captured.find("nonsense"), std::string::npos) << captured;  // GL's log names the fault
  captured.clear();
  // A varying the fragment stage reads but the vertex stage never writes: a link error.
  EXPECT_EQ(build_shader_program("Unlinked", "#version 120\nvoid main() { gl_Position = ftransform(); }\n",
                                 "#version 120\nvarying float v;\nvoid main() { gl_FragColor = vec4(v); }\n"),
            0u);
  EXPECT_NE(captured.find("do not link"), std::string::npos) << captured;
  captured.clear();
  // A name refused keeps the program in use.
  const unsigned int in_use = shader_program;
  // Must come before the unknown name below: this one is refused for its form and leaves the
  // program alone, whereas a well-formed name with no shader behind it ends with program 0.
  execute_command_line("glsl shader ../etc/passwd");
  EXPECT_EQ(shader_program, in_use);
  EXPECT_NE(captured.find("a shader name is a plain word"), std::string::npos) << captured;
  captured.clear();
  execute_command_line("glsl shader nosuchshader");
  EXPECT_EQ(shader_program, 0u);
  EXPECT_NE(captured.find("*** one or more shaders not found"), std::string::npos) << captured;
  captured.clear();
  execute_command_line("glsl sideways");
  EXPECT_NE(captured.find("*** unknown option `sideways'"), std::string::npos) << captured;
}
}  // namespace
