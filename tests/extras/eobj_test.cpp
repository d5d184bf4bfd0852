// The EOBJ reader and writer, the meshes built from the link, and rasterisation into the
// cubic lattice.
#include "extras/eobj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "core/complain.h"
#include "../link_builders.h"
#include "scenery_fixtures.h"

namespace {
using scenery_fixtures::captured;
using scenery_fixtures::kCube;

// Reads with standard output captured, so expected complaints stay out of the test log; a caller
// that wants to check them passes a string for them. A refused text gives a null pointer.
std::unique_ptr<eOBJ> read(const std::string& text, unsigned flags = 0, std::string* out = nullptr) {
  std::unique_ptr<eOBJ> o;
  std::string printed = captured([&] { o = read_eobj(text, flags, 1.0); });
  if (out) *out = printed;
  return o;
}

TEST(EobjReader, RefusalsNameTheFaultAndTheLine) {
  const std::string tri = "# t\n3\n0 0 0\n1 0 0\n0 1 0\n";
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"# t\n0\n", "Absurd value of 0 for number of vertices! (line #0)"},
      {"# t\n10000001\n", "Absurd value of 10000001 for number of vertices! (line #0)"},
      // A huge count in a short file: the vertex lines run out, nothing large is allocated.
      {"# t\n9999999\n0 0 0\n", "expecting three numbers (line #2)"},
      {"# t\n3\n0 0 0\n1 0\n0 1 0\n", "expecting three numbers (line #2)"},
      {tri + "\nf 0 1 2\n", "inappropriate character `0' seen (line #4)"},
      {tri + "f 0 1 2\n\n", "inappropriate character `0' seen (line #5)"},
      {tri + "# fine\n5 0 1 2\n", "inappropriate character `53' seen (line #4)"},
      {tri + "f 1 2\n", "bad polygon found with too few (2) vertices!"},
      {tri + "f 0 1 3\n", "alarming value of 3 found for vertex index"},
      {tri + "f 0 1 x\n", "bad character `x' found"},
      {tri + "q 0 1 2\n", "unknown entity `q' found!"},
      {tri + "c 1 0\n", "distressing number of data elements (expected 3, found 2) (line #4)"},
      {tri + "F 0 0 1 1 2\n", "bad fancy polygon found with too few or odd number (5) vertices!"},
      {tri + "i nosuch.pam 0 1 2\n", "bad entity found (line #4)"},
  };
  for (const auto& c : cases) {
    std::string out;
    // The count only ever grows during the run, so each case compares it with its own starting
    // value.
    const long long before = complaint_count;
    EXPECT_EQ(read(c.text, 0, &out), nullptr) << c.text;
    EXPECT_GT(complaint_count, before) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
  }
  // An entity line that fails is also reported as a bad entity, with its line number.
  std::string out;
  read(tri + "l 0 1\nf 1 2\n", 0, &out);
  EXPECT_NE(out.find("bad entity found (line #5)"), std::string::npos) << out;
}

TEST(EobjReader, NameLineCountLineAndEntities) {
  // Blank lines and further # lines may stand before the count, and the first # line still gives
  // the name, inner spaces kept.
  std::unique_ptr<eOBJ> o = read("# torus  knot\n\n# more\n3\n0 0 0\n1 0 0\n0 1 0\nl 0 1\np 2\ns 0 1 2\ng 0 1 2\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name, "torus  knot");
  ASSERT_EQ(o->entities.size(), 4u);
  EXPECT_EQ(o->entities[0].primitive, kPrimLineLoop);
  EXPECT_EQ(o->entities[1].primitive, kPrimPoints);
  EXPECT_EQ(o->entities[2].primitive, kPrimLineStrip);
  EXPECT_EQ(o->entities[3].primitive, kPrimPolygon);
  // Both g and f give a polygon; what sets g apart is that the face flag stays clear.
  EXPECT_EQ(o->entities[3].flags & kEntityFace, 0u);
  // The first line is both the name line and the count line.
  o = read("3 vertices\n0 0 0\n1 0 0\n0 1 0\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name, "vertices");
  EXPECT_EQ(o->vertices.size(), 3u);
  // Too short for a name: the default names count up.
  std::unique_ptr<eOBJ> a = read("3\n0 0 0\n1 0 0\n0 1 0\n"), b = read("3\n0 0 0\n1 0 0\n0 1 0\n");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name.rfind("thing ", 0), 0u);
  // The number after "thing " depends on how many unnamed meshes were read before, so only the
  // difference is checked. The two reads run in the order of their declarators, a before b.
  EXPECT_EQ(std::stoi(b->name.substr(6)), std::stoi(a->name.substr(6)) + 1);
}

TEST(EobjReader, ComposedRotationsScaleAndOrigin) {
  const std::string body = "1\n1 2 3\n";
  std::unique_ptr<eOBJ> two = read("# r\n" + body + "r 90 0 0\nr 0 90 0\n");
  std::unique_ptr<eOBJ> one = read("# r\n" + body + "r 90 90 0\n");
  ASSERT_TRUE(two && one);
  // Rotations on separate lines multiply in the order written, so the later line acts on the
  // vertex first, just as Y acts before X within a single line.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(two->vertices[0][k], one->vertices[0][k], 1e-12);
  // Rx(90) Ry(90) (1, 2, 3): Ry gives (3, 2, -1), then Rx gives (3, 1, 2).
  EXPECT_NEAR(one->vertices[0].x, 3, 1e-12);
  EXPECT_NEAR(one->vertices[0].y, 1, 1e-12);
  EXPECT_NEAR(one->vertices[0].z, 2, 1e-12);
  std::unique_ptr<eOBJ> moved = read("# m\n" + body + "o 1 1 1\nS 2\n");
  ASSERT_NE(moved, nullptr);
  // The origin is subtracted before scaling: (2 - 1) x 2 = 2, where scaling first would give 3.
  // The box follows the moved vertices, hence (3 - 1) x 2 = 4 for z.
  EXPECT_DOUBLE_EQ(moved->vertices[0].y, 2);
  EXPECT_DOUBLE_EQ(moved->box_max.z, 4);
}

TEST(EobjReader, WireframeTurnsFacesIntoLoopsAndFancyNumbersIntoVertices) {
  const std::string text = "# w\n3\n0 0 0\n1 0 0\n0 1 0\nF 0 0 1 1 2 2\nf 0 1 2\n";
  std::unique_ptr<eOBJ> wire = read(text, kEobjWireframe);
  ASSERT_NE(wire, nullptr);
  ASSERT_EQ(wire->entities.size(), 2u);
  EXPECT_EQ(wire->entities[0].primitive, kPrimLineLoop);
  // F lists pairs of a vertex and a normal index. The wireframe loop takes all six numbers as
  // vertices, while the solid reading below splits them into three and three.
  EXPECT_EQ(wire->entities[0].indices.size(), 6u);
  EXPECT_EQ(wire->entities[1].primitive, kPrimLineLoop);
  std::unique_ptr<eOBJ> solid = read(text);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->entities[0].indices.size(), 3u);
  EXPECT_EQ(solid->entities[0].normal_indices.size(), 3u);
}

// Kept outside the test so that the hook lambdas can reach them without captures; the test resets
// both before use.
int textures_made = 0;
std::vector<unsigned> textures_removed;

TEST(EobjReader, TwoFacesNamingOneImageShareATextureFreedOnce) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("eobj_texture_test." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string pam = (dir / "tile.pam").string();
  {
    std::ofstream f(pam, std::ios::binary);
    f << "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n";
    // Two grey pixels of one byte each, written in binary mode so that no byte is altered. The
    // block closes the file before the reader opens it.
    f.put(static_cast<char>(0)).put(static_cast<char>(200));
  }
  const EobjTextureHooks saved = eobj_texture_hooks;
  eobj_texture_hooks.create = [](const std::vector<std::uint8_t>& rgba, int w, int h) {
    // The hook must receive four bytes per pixel even for a one-channel image, here 2 x 1 x 4 = 8.
    EXPECT_EQ(rgba.size(), static_cast<std::size_t>(w * h * 4));
    return static_cast<unsigned>(100 + ++textures_made);
  };
  eobj_texture_hooks.remove = [](unsigned t) { textures_removed.push_back(t); };
  textures_made = 0;
  textures_removed.clear();
  // Without this an image cached earlier could be reused, and the create hook would not be called.
  forget_eobj_texture_cache();
  {
    std::unique_ptr<eOBJ> o =
        read("# tex\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\ni " + pam + " 0 1 2 3\ni " + pam + " 3 2 1 0\n");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(textures_made, 1);
    EXPECT_EQ(o->entities[0].texture, o->entities[1].texture);
    EXPECT_EQ(o->entities[1].flags & kEntitySharedTexture, kEntitySharedTexture);
  }
  // The mesh died with the block above, while the recording hooks were still in place. A single
  // 101 shows that two entities sharing the texture led to one removal.
  EXPECT_EQ(textures_removed, std::vector<unsigned>{101});
  eobj_texture_hooks = saved;
  std::filesystem::remove_all(dir);
}

TEST(EobjWriter, AsceneWrittenAndReadBackKeepsVerticesFacesAndColours) {
  std::unique_ptr<eOBJ> cube = read(std::string(kCube) + "l 0 6\n");
  ASSERT_NE(cube, nullptr);
  std::FILE* f = std::tmpfile();
  // The writer is given no name or count to print, so the test supplies the header. The reader
  // expects vertices before entities, so part 0 has to come before part 1.
  std::fprintf(f, "# again\n8\n");
  captured([&] {
    write_eobj_part(f, *cube, 0, 0);
    write_eobj_part(f, *cube, 1, 0);
  });
  // A stream open for both must be repositioned between writing and reading.
  std::rewind(f);
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  // One colour line per change of colour, and the line loop is not written.
  EXPECT_NE(text.find("b 1\nc 1.000000 0.000000 0.000000\nf 0 3 2 1\nf 4 5 6 7\nc 0.000000 1.000000"),
            std::string::npos)
      << text;
  std::unique_ptr<eOBJ> back = read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name, "again");
  // The cube has six faces and the added line loop made seven entities, so six here means only the
  // loop was dropped.
  ASSERT_EQ(back->entities.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(back->entities[k].indices, cube->entities[k].indices);
    EXPECT_EQ(back->entities[k].blue, cube->entities[k].blue);
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(back->vertices[k].z, cube->vertices[k].z);
}

TEST(EobjRasteriser, CubeFillsItsSitesAndAMisplacedCubeIsRefused) {
  std::unique_ptr<eOBJ> cube = read(kCube);
  ASSERT_NE(cube, nullptr);
  const int n = 32;
  std::vector<std::uint8_t> grid(n * n * n, 0);
  bool ok = false;
  // The cube reaches from -1 to 1 about its centre, so placed at 10 it covers sites 9 to 11 on
  // each axis, 27 in all.
  captured([&] { ok = rasterise_eobj(*cube, 1, grid.data(), n, IVec3{10, 10, 10}); });
  ASSERT_TRUE(ok);
  // x runs fastest and z slowest: site (9, 10, 11) is at (11 x 32 + 10) x 32 + 9 = 11593.
  auto at = [&](int x, int y, int z) { return grid[(z * n + y) * n + x]; };
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const bool in = x >= 9 && x <= 11 && y >= 9 && y <= 11 && z >= 9 && z <= 11;
        EXPECT_EQ(at(x, y, z), in ? 1 : 0) << x << " " << y << " " << z;
      }
  for (int m : {7, 8, 12, 13}) EXPECT_EQ(at(m, 10, 10), 0);
  std::vector<std::uint8_t> untouched(n * n * n, 0);
  // Centred on 1 the cube would cover sites 0 to 2, which exist in the array, yet touching the
  // border layer is enough for a refusal.
  std::string out = captured([&] { ok = rasterise_eobj(*cube, 1, untouched.data(), n, IVec3{1, 1, 1}); });
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find("bounding box of object doesn't lie within lattice"), std::string::npos);
  // A refusal has to come before the first write, leaving the caller's grid as it was.
  EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 1), 0);
}

TEST(EobjFromLink, FacesBandsAndFilaments) {
  using namespace link_builders;
  build_link({{circle(8, 1.0), true}, {circle(8, 2.0), true}, straight_chain(5, 1.0)});
  std::unique_ptr<eOBJ> faces = eobj_from_current_link(1, 0);
  ASSERT_NE(faces, nullptr);
  EXPECT_EQ(faces->entities.size(), 3u);
  // One vertex per bead: the faces refer to the beads by index rather than copying them.
  EXPECT_EQ(faces->vertices.size(), static_cast<std::size_t>(bead_count));
  std::unique_ptr<eOBJ> filaments = eobj_from_current_link(4, 0);
  ASSERT_NE(filaments, nullptr);
  // A closed component becomes a loop and an open one a strip, so the chain's ends are not joined.
  EXPECT_EQ(filaments->entities[0].primitive, kPrimLineLoop);
  EXPECT_EQ(filaments->entities[2].primitive, kPrimLineStrip);
  std::unique_ptr<eOBJ> bands;
  std::string out = captured([&] { bands = eobj_from_current_link(2, 0); });
  ASSERT_NE(bands, nullptr);
  EXPECT_EQ(bands->entities.size(), 8u);
  // The two rings of 8 are joined by one quadrilateral per edge. The last one wraps from bead 7 to
  // bead 0, then goes back along the second ring, whose beads are 8 to 15. The open chain adds
  // none.
  EXPECT_EQ(bands->entities[7].indices, (std::vector<std::int32_t>{7, 0, 8, 15}));
  // Rings of 8 and 6 beads cannot be matched bead for bead, so the pair is skipped, and with
  // nothing else to join the result is null.
  build_link({{circle(8, 1.0), true}, {circle(6, 2.0), true}});
  out = captured([&] { bands = eobj_from_current_link(2, 0); });
  EXPECT_EQ(bands, nullptr);
  EXPECT_NE(out.find("skipping components 0 and 1"), std::string::npos);
  EXPECT_NE(out.find("no entities created!"), std::string::npos);
  clear_link();
  out = captured([&] { bands = eobj_from_current_link(1, 0); });
  EXPECT_EQ(bands, nullptr);
  EXPECT_NE(out.find("can't work with that"), std::string::npos);
}

TEST(EobjBox, OnlyAnActiveMeshHoldsPoints) {
  std::unique_ptr<eOBJ> cube = read(kCube);
  ASSERT_NE(cube, nullptr);
  // Even the centre is refused while the active flag is clear.
  EXPECT_FALSE(eobj_box_contains(*cube, Vec3{0, 0, 0}));
  cube->flags |= kEobjActive;
  // The corner itself counts as inside, so the bounds are inclusive.
  EXPECT_TRUE(eobj_box_contains(*cube, Vec3{1, 1, 1}));
  EXPECT_FALSE(eobj_box_contains(*cube, Vec3{1.01, 0, 0}));
}

}  // namespace
