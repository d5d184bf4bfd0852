/*
 * Checks how OSC packets turn into command lines. Messages are built with liblo and serialised to
 * bytes, bundle_of wraps such bytes into bundles by hand, and lines_of passes the result to
 * packet_lines and collects the lines and the verdict. Since a bundle is again plain bytes, the
 * helpers nest to any depth and the bytes can be cut short at will.
 */
#include "osc_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The packet bytes of a message, as a sender puts them on the wire.
std::vector<unsigned char> serialise(const char* path, lo_message m) {
  std::size_t n = 0;
  // Given a null buffer, liblo allocates one and stores its size in n; the caller owns it, hence
  // the free after the copy.
  void* data = lo_message_serialise(m, path, nullptr, &n);
  std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + n);
  std::free(data);
  return bytes;
}

std::vector<unsigned char> bundle_of(const std::vector<std::vector<unsigned char>>& parts) {
  // The header is the 8 bytes of "#bundle" with its zero, then an 8-byte time tag whose value 1
  // means immediately.
  std::vector<unsigned char> b = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const auto& p : parts) {
    const auto n = static_cast<std::uint32_t>(p.size());
    // Each element follows its size as four bytes, highest first: 12 bytes give 0 0 0 12.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(n >> s));
    b.insert(b.end(), p.begin(), p.end());
  }
  return b;
}

std::vector<std::string> lines_of(const std::vector<unsigned char>& packet, bool* ok = nullptr) {
  std::vector<std::string> out;
  bool good = osc_lines::packet_lines(packet.data(), packet.size(), &out);
  if (ok) *ok = good;
  return out;
}

TEST(OscLines, MessageAddressAndArgumentsBecomeOneLine) {
  lo_message m = lo_message_new();
  lo_message_add_int32(m, 2);
  lo_message_add_int32(m, 3);
  EXPECT_EQ(lines_of(serialise("/torus", m)), std::vector<std::string>{"torus 2 3"});
  lo_message_free(m);

  m = lo_message_new();
  lo_message_add_float(m, 1.5f);
  lo_message_add_double(m, 0.25);
  lo_message_add_string(m, "on");
  lo_message_add_int64(m, -7);
  lo_message_add_true(m);
  EXPECT_EQ(lines_of(serialise("/par/set", m)), std::vector<std::string>{"par set 1.5 0.25 on -7 1"});
  lo_message_free(m);

  // A line end inside a string cannot start a second command line.
  m = lo_message_new();
  lo_message_add_string(m, "x\nsave evil");
  EXPECT_EQ(lines_of(serialise("/echo", m)), std::vector<std::string>{"echo x save evil"});
  lo_message_free(m);
}

TEST(OscLines, NestedBundlesGiveTheirMessagesInOrderAndDepthIsBounded) {
  lo_message a = lo_message_new(), b = lo_message_new(), c = lo_message_new();
  lo_message_add_int32(a, 1);
  lo_message_add_string(b, "two");
  const auto inner = bundle_of({serialise("/b", b), serialise("/c", c)});
  const auto outer = bundle_of({serialise("/a", a), inner});
  EXPECT_EQ(lines_of(outer), (std::vector<std::string>{"a 1", "b two", "c"}));

  auto deep = serialise("/deep", c);
  for (int k = 0; k < osc_lines::kMaxBundleDepth + 2; ++k) deep = bundle_of({deep});
  bool ok = true;
  EXPECT_TRUE(lines_of(deep, &ok).empty());
  EXPECT_FALSE(ok);

  // An element claiming more bytes than the bundle holds ends the bundle; what came before stays.
  auto cut = outer;
  // outer is 80 bytes: 16 of header, 4 + 12 for the first message, 4 + 44 for inner. With 76 left,
  // inner claims 44 bytes but has 40, so none of its messages appear, not even the complete "b
  // two".
  cut.resize(cut.size() - 4);
  EXPECT_EQ(lines_of(cut, &ok), std::vector<std::string>{"a 1"});
  EXPECT_FALSE(ok);
  EXPECT_TRUE(lines_of({'n', 'o', 't', 0}, &ok).empty());
  EXPECT_FALSE(ok);
  lo_message_free(a);
  lo_message_free(b);
  lo_message_free(c);
}

}  // namespace
