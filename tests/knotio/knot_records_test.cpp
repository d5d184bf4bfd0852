/*
 * Checks the reader and writer of single knot records, which stand one after another in a stream.
 * Sample knots are written to a temporary file, taken back as a string, then joined, cut or padded
 * and read again through Bytes; other records are put together by hand from tags and big-endian
 * numbers. The reader returns 1 for a record and 0 for the end of the file or for damage. The
 * fixture collects the reader's messages, which tell the kinds of damage apart.
 */
#include "knotio/knot_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/complain.h"
#include "knotio/knot_objects.h"

namespace {

// A stream over the bytes, read back as a file would be.
struct Bytes {
  // Owned by the object and closed with it; a file from tmpfile vanishes when it is closed.
  std::FILE* f = nullptr;
  explicit Bytes(const std::string& data) {
    f = std::tmpfile();
    std::fwrite(data.data(), 1, data.size(), f);
    // A stream that was written to has to be repositioned before it can be read.
    std::rewind(f);
  }
  ~Bytes() { std::fclose(f); }
};

std::string record_of(BKnot& knot, int format) {
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(write_knot_record(f, knot, format), 1);
  // The file starts empty, so the position after writing is the length of the record.
  const long n = std::ftell(f);
  std::rewind(f);
  std::string s(static_cast<std::size_t>(n), '\0');
  EXPECT_EQ(std::fread(s.data(), 1, s.size(), f), s.size());
  std::fclose(f);
  return s;
}

Knot sample(const std::string& name, int filaments) {
  Knot k;
  k.name = name;
  k.metaPairs["Author"] = "us";
  k.metaPairs["Table"] = name;
  for (int c = 0; c < filaments; ++c) {
    std::vector<Vec3> pts;
    // Thirds and tenths have no exact binary form, so a value that passed through single precision
    // differs from the double it came from.
    for (int v = 0; v < 5 + c; ++v) pts.push_back(Vec3{0.1 * v + c, 1.0 / 3.0 * v, -0.7 * c});
    // Filament c has 5 + c points, and the even ones are closed, so a mix-up between filaments
    // shows in count and closure.
    Filament f(pts, c % 2 == 0 ? 1 : 0);
    f.colour[0] = 0.25 * c, f.colour[1] = 0.5, f.colour[2] = 1.0;
    k.filaments.push_back(f);
  }
  return k;
}

std::string u32(std::uint32_t v) {
  std::string s;
  // Highest byte first: 12 becomes 00 00 00 0C.
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  return s;
}

// The 16 bytes that open a record: the name and version, two blanks, a form feed and a line feed.
const std::string kHeader = "Skeinora 1.0  \x0c\n";

class KnotRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.clear();
    // The lambda holds a pointer to this fixture, so TearDown has to take it out of the global
    // before the fixture is destroyed.
    record_message_routine = [this](const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override { record_message_routine = nullptr; }
  std::vector<std::string> messages;
};

TEST_F(KnotRecords, TwoRecordsInARowReadBackInOrderInBothFormats) {
  for (int format : {0, 1}) {
    Knot a = sample("first", 2), b = sample("second", 3);
    // The second record follows directly, so reading it also proves that the first read stopped
    // exactly at its end.
    Bytes in(record_of(a, format) + record_of(b, format));
    for (Knot* original : {&a, &b}) {
      Knot k;
      ASSERT_EQ(read_knot_record(in.f, k), 1);
      EXPECT_EQ(k.name, original->name);
      EXPECT_EQ(k.metaPairs, original->metaPairs);
      ASSERT_EQ(k.numFilaments(), original->numFilaments());
      for (int c = 0; c < k.numFilaments(); ++c) {
        const Filament& f = k.filaments[c];
        const Filament& g = original->filaments[c];
        EXPECT_EQ(f.closed, g.closed);
        ASSERT_EQ(f.numVertices(), g.numVertices());
        for (int j = 0; j < 3; ++j) EXPECT_EQ(f.colour[j], static_cast<float>(g.colour[j]));
        for (int v = 0; v < f.numVertices(); ++v) {
          const Vec3& p = f.vertices[v].position;
          const Vec3& q = g.vertices[v].position;
          if (format == 0) {
            // Format 0 stores single precision, so the expected value is the original rounded to
            // float. Format 1 gives back the same doubles.
            EXPECT_EQ(p.y, static_cast<double>(static_cast<float>(q.y)));
          } else {
            EXPECT_EQ(p.x, q.x);
            EXPECT_EQ(p.y, q.y);
            EXPECT_EQ(p.z, q.z);
          }
        }
      }
    }
    Knot none;
    EXPECT_EQ(read_knot_record(in.f, none), 0);  // the end of the file
  }
}

// The knot's own file methods: records one after another in a file, in either precision.
TEST_F(KnotRecords, KnotFileMethodsWriteAndReadRecordsInTurn) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  Knot doubles = sample("doubles", 2), singles = sample("singles", 1);
  EXPECT_EQ(Knot::writeFile(f, doubles, 1), 1);
  EXPECT_EQ(Knot::writeFile(f, singles, 0), 1);
  std::rewind(f);
  Knot a, b, none;
  ASSERT_EQ(Knot::readFile(f, a), 1);
  ASSERT_EQ(Knot::readFile(f, b), 1);
  EXPECT_EQ(Knot::readFile(f, none), 0);
  std::fclose(f);
  EXPECT_EQ(a.name, "doubles");
  EXPECT_EQ(a.metaPairs, doubles.metaPairs);
  ASSERT_EQ(a.numFilaments(), 2);
  EXPECT_EQ(a.filaments[1].vertices[4].position.y, doubles.filaments[1].vertices[4].position.y);
  EXPECT_EQ(b.name, "singles");
  ASSERT_EQ(b.numFilaments(), 1);
  EXPECT_TRUE(b.filaments[0].closed);
  EXPECT_EQ(b.filaments[0].vertices[1].position.y, static_cast<double>(static_cast<float>(1.0 / 3.0)));
}

TEST_F(KnotRecords, LeadingJunkOfNineteenBytesIsPassedOverTwentyIsNot) {
  Knot a = sample("junk", 1);
  const std::string r = record_of(a, 0);
  {
    // The header may start at offset 19 at the latest; one byte more and the search gives up with
    // a message.
    Bytes in(std::string(19, 'x') + r);
    Knot k;
    EXPECT_EQ(read_knot_record(in.f, k), 1);
    EXPECT_EQ(k.name, "junk");
  }
  {
    Bytes in(std::string(20, 'x') + r);
    Knot k;
    EXPECT_EQ(read_knot_record(in.f, k), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"not a Skeinora 1.0 file"});
  }
}

TEST_F(KnotRecords, UnknownSectionsAreSkippedByTheirFramingButNotAtLengthZero) {
  // A smallest useful ending: one component with its attribute word and a single point of three
  // zero floats, then the end tag.
  const std::string tail = std::string("compAttr") + u32(1) + "LOCF" + u32(12) + std::string(12, '\0') + "endf\n\n\n\n";
  {
    // The letters of a tag tell its framing: capitals are followed by a length and that many
    // bytes, a capital with small letters by four bytes, small letters by nothing.
    Bytes in(kHeader + "XTRA" + u32(3) + "abc" + "Iter" + u32(7) + "date" + tail);
    Knot k;
    EXPECT_EQ(read_knot_record(in.f, k), 1);
    EXPECT_EQ(k.numFilaments(), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"skipping XTRA section", "skipping Iter section", "skipping date section"}));
  }
  Bytes in(kHeader + "XTRA" + u32(0) + tail);
  Knot k;
  EXPECT_EQ(read_knot_record(in.f, k), 0);
}

TEST_F(KnotRecords, ARecordWithoutNameClearsTheKnotsName) {
  Knot nameless = sample("", 1);
  Bytes in(record_of(nameless, 0));
  Knot k;
  k.name = "old";
  ASSERT_EQ(read_knot_record(in.f, k), 1);
  EXPECT_EQ(k.name, "");
}

TEST_F(KnotRecords, UnsupportedFormatsWriteTheFrameWithoutFilaments) {
  Knot a = sample("three", 2);
  const long long before = complaint_count;
  // The writer still returns 1 for format 3, since record_of expects that. It complains once and
  // leaves out the components, while name, metadata and end tag make a readable record.
  const std::string r = record_of(a, 3);
  EXPECT_EQ(complaint_count, before + 1);
  EXPECT_EQ(r.find("comp"), std::string::npos);
  EXPECT_NE(r.find("META"), std::string::npos);
  Bytes in(r);
  Knot k;
  ASSERT_EQ(read_knot_record(in.f, k), 1);
  EXPECT_EQ(k.name, "three");
  EXPECT_EQ(k.metaPairs.size(), 2u);
  EXPECT_EQ(k.numFilaments(), 0);
}

TEST_F(KnotRecords, TheOlderCoordinateEncodingsAreRead) {
  // LOCS: scale 0.5, origin (1, 2, 3), points (2, 4, 6) and (0, 0, 0) in steps.
  std::string locs = "LOCS" + u32(16 + 12);
  // A point is origin + scale * step: x = 1 + 0.5 * 2 = 2 and z = 3 + 0.5 * 6 = 6. The second
  // point has zero steps and lands on the origin.
  const float head[4] = {0.5f, 1.0f, 2.0f, 3.0f};
  for (float v : head) {
    std::uint32_t w;
    std::memcpy(&w, &v, 4);
    locs += u32(w);
  }
  // Steps are two bytes each, high byte first, so two points take the 12 bytes added to the 16 of
  // the head.
  for (int v : {2, 4, 6, 0, 0, 0}) locs += std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
  Bytes in(kHeader + "comp" + locs + "endf");
  Knot k;
  ASSERT_EQ(read_knot_record(in.f, k), 1);
  ASSERT_EQ(k.filaments[0].numVertices(), 2);
  EXPECT_EQ(k.filaments[0].vertices[0].position.x, 2.0);
  EXPECT_EQ(k.filaments[0].vertices[0].position.z, 6.0);
  EXPECT_EQ(k.filaments[0].vertices[1].position.y, 2.0);
}

// Damaged records fail with the reader's message and never read past the file.
TEST_F(KnotRecords, DamagedRecordsFail) {
  Knot a = sample("whole", 1);
  const std::string good = record_of(a, 0);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // null: none
  };
  // Cuts are measured from the sample. 18 bytes end two bytes into the first tag. The end tag with
  // its four line feeds is 8 bytes, so cutting 20 also takes the last point of 12. The LOCD case
  // claims 2400 bytes, 100 points, and holds one. 0x7fc00000 is a float NaN, and 0x7ff00000 the
  // high word of an infinite double.
  const std::vector<Case> cases = {
      {"not our magic", "Skeinora 2.0  \x0c\nendf", "not a Skeinora 1.0 file"},
      {"no form feed", "Skeinora 1.0  ", nullptr},
      {"cut inside a tag", good.substr(0, 18), "end of data before end of file"},
      {"cut inside the points", good.substr(0, good.size() - 20), "LOCF section runs past the end of the file"},
      {"no end tag", good.substr(0, good.size() - 8), "end of data before end of file"},
      {"a tag with a blank", kHeader + "LO F" + u32(0), "found non-alphanumeric character in section name!"},
      {"colour of eight bytes", kHeader + "compCOLR" + u32(8) + std::string(8, '\0') + "endf", "COLR section wrong size"},
      {"META name longer than its section", kHeader + "META" + u32(6) + u32(9) + "ab", "META name longer than its section"},
      {"NAME beyond the file", kHeader + "NAME" + u32(4000000000u) + "abc", "NAME section runs past the end of the file"},
      {"points beyond the file", kHeader + "compLOCD" + u32(2400) + std::string(24, '\0'),
       "LOCD section runs past the end of the file"},
      {"a skip beyond the limit", kHeader + "XTRA" + u32(1000001) + "endf", "skipping XTRA section"},
      {"a point that is no number", kHeader + "compLOCF" + u32(12) + u32(0x7fc00000u) + u32(0) + u32(0) + "endf",
       "a point that is not a finite number"},
      {"a point at infinity", kHeader + "compLOCD" + u32(24) + u32(0x7ff00000u) + std::string(20, '\0') + "endf",
       "a point that is not a finite number"},
  };
  for (const Case& c : cases) {
    messages.clear();
    Bytes in(c.bytes);
    Knot k;
    EXPECT_EQ(read_knot_record(in.f, k), 0) << c.what;
    if (c.message) {
      ASSERT_FALSE(messages.empty()) << c.what;
      // Earlier messages may be mere skip notices, so only the last one is compared.
      EXPECT_EQ(messages.back(), c.message) << c.what;
    } else {
      EXPECT_TRUE(messages.empty()) << c.what;
    }
  }
}

}  // namespace

// A WORM section's length field holds 16n + 4 while 16n + 16 bytes follow it: the record
// reader frames it by that rule, so the record after it is not misread.
TEST_F(KnotRecords, WormSectionsAreSkippedByTheirOwnFraming) {
  const std::string tail = std::string("compAttr") + u32(1) + "LOCF" + u32(12) + std::string(12, '\0') + "endf\n\n\n\n";
  // With n = 2 the field says 36 but 48 bytes follow. Taking the field as the length would leave
  // the reader 12 bytes short of the next tag.
  const std::string worm = "WORM" + u32(16 * 2 + 4) + std::string(16 * 2 + 16, '\0');
  {
    Bytes in(kHeader + worm + tail + kHeader + tail);
    Knot k;
    EXPECT_EQ(read_knot_record(in.f, k), 1);
    EXPECT_EQ(k.numFilaments(), 1);
    Knot next;
    EXPECT_EQ(read_knot_record(in.f, next), 1) << "the second record starts where the first ended";
  }
  // 19 is not of the form 16n + 4, and 1604 calls for 1616 bytes, far more than follow.
  for (const std::string& bad : {"WORM" + u32(19) + std::string(40, '\0') + tail,
                                 "WORM" + u32(16 * 100 + 4) + std::string(64, '\0') + tail}) {
    Bytes in(kHeader + bad);
    Knot k;
    EXPECT_EQ(read_knot_record(in.f, k), 0);
  }
}
