// The META section reader and writer over in-memory streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "command/knot_metadata.h"
#include "core/complain.h"

namespace {
std::string written_sections() {
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  write_meta_sections(f);
  // Closing the stream brings buf and size up to date, so the text is copied only after it. The
  // buffer then belongs to the caller and has to be freed.
  std::fclose(f);
  std::string out(buf, size);
  std::free(buf);
  return out;
}

// Reads the sections of bytes as the native reader does: tag, then the section.
int read_sections(const std::string& bytes) {
  std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
  int read = 0;
  char tag[4];
  // The loop ends at a short read, at another tag or at a refused section, so the result counts
  // only the sections accepted before that. The tag has no terminating zero, hence the explicit
  // length.
  while (std::fread(tag, 1, 4, f) == 4 && std::string(tag, 4) == "META") {
    if (!read_meta_section(f)) break;
    ++read;
  }
  std::fclose(f);
  return read;
}

// Most significant byte first: be32(800) gives the bytes 0, 0, 3, 32. The braces build the string
// from four characters, so zero bytes are kept.
std::string be32(unsigned v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
}  // namespace

TEST(KnotMetadata, SectionsRoundTripInOrderWithEmptyValues) {
  clear_knot_metadata();
  set_knot_metadata("Creator", "alice");
  set_knot_metadata("Empty", "");
  set_knot_metadata_number("Twist", 1.5);
  std::string bytes = written_sections();
  // An empty value: L = N + 4 and nothing after the name.
  EXPECT_NE(bytes.find(std::string("META") + be32(9) + be32(5) + "Empty"), std::string::npos);
  // The section length counts the name length field, the name and the value: 4 + 7 + 5 = 16. The
  // tag and the length itself, 8 bytes, come on top.
  EXPECT_EQ(bytes.substr(0, 8 + 4 + 7 + 5), std::string("META") + be32(16) + be32(7) + "Creator" + "alice");
  clear_knot_metadata();
  // The store was emptied just before, so the pairs checked below can only come from the bytes.
  EXPECT_EQ(read_sections(bytes), 3);
  ASSERT_EQ(knot_metadata.pairs().size(), 3u);
  EXPECT_EQ(knot_metadata.pairs()[0], (std::pair<std::string, std::string>("Creator", "alice")));
  EXPECT_EQ(knot_metadata.pairs()[1], (std::pair<std::string, std::string>("Empty", "")));
  EXPECT_EQ(knot_metadata.pairs()[2], (std::pair<std::string, std::string>("Twist", "1.500000")));
}

TEST(KnotMetadata, RefusedSectionsKeepThePairsReadBefore) {
  // A valid section of length 7 goes ahead of each bad one, so a count of 1 shows that reading
  // stopped exactly at the bad section.
  const std::string good = std::string("META") + be32(4 + 1 + 2) + be32(1) + "a" + "xy";
  struct Bad {
    const char* what;
    std::string section;
  } cases[] = {
      {"no name", std::string("META") + be32(4) + be32(0)},
      {"length shorter than the name", std::string("META") + be32(5) + be32(3) + "abc"},
      {"negative length", std::string("META") + be32(0xFFFFFFF0u) + be32(1) + "a"},
      {"name beyond the reader's buffer", std::string("META") + be32(4 + 800) + be32(800) + std::string(800, 'n')},
      {"value beyond the reader's buffer", std::string("META") + be32(4 + 1 + 800) + be32(1) + "v" +
                                                std::string(800, 'v')},
      {"name cut short", std::string("META") + be32(4 + 5) + be32(5) + "ab"},
      {"value cut short", std::string("META") + be32(4 + 1 + 5) + be32(1) + "v" + "ab"},
      {"header cut short", std::string("META") + "\0\0"},
  };
  for (const Bad& c : cases) {
    clear_knot_metadata();
    // The counter runs on from case to case, so the test compares against its value before the
    // read: one complaint for each refusal.
    long long before = complaint_count;
    EXPECT_EQ(read_sections(good + c.section), 1) << c.what;
    EXPECT_EQ(complaint_count, before + 1) << c.what;
    ASSERT_EQ(knot_metadata.pairs().size(), 1u) << c.what;
    EXPECT_EQ(knot_metadata.pairs()[0].second, "xy") << c.what;
  }
  // The largest fields the buffers hold are read.
  clear_knot_metadata();
  // 799 bytes is accepted for both name and value, while the cases above refuse 800, which fixes
  // the limit from both sides.
  EXPECT_EQ(read_sections(std::string("META") + be32(4 + 799 + 799) + be32(799) + std::string(799, 'n') +
                          std::string(799, 'v')),
            1);
}

TEST(KnotMetadata, SettingANameMovesItToTheEnd) {
  clear_knot_metadata();
  set_knot_metadata("a", "1");
  set_knot_metadata("b", "2");
  // Setting "a" again replaces its value and leaves the order b, a, with no second entry for the
  // name.
  set_knot_metadata("a", "3");
  ASSERT_EQ(knot_metadata.pairs().size(), 2u);
  EXPECT_EQ(knot_metadata.pairs()[1], (std::pair<std::string, std::string>("a", "3")));
  EXPECT_TRUE(has_knot_metadata());
  clear_knot_metadata();
  EXPECT_FALSE(has_knot_metadata());
}
