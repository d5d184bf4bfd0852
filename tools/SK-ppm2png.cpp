// SK-ppm2png IN.ppm OUT.png [HEIGHT]: the converter of the `lximgout` script when no outside
// converter is set. Reads a binary PPM (P6, maxval 255), scales it to HEIGHT rows keeping its
// shape (each new pixel the mean of the old pixels whose centres it covers) when a smaller
// height is asked for, and writes it as a PNG through the program's own encoder. The PNG is
// written beside its target and renamed into place, so a failure leaves no partial file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/image_encoders.h"

namespace {
int fail(const std::string& why) {
  std::fprintf(stderr, "SK-ppm2png: %s\n", why.c_str());
  return 1;
}

// The next number of a PPM header, past blanks and "#" comments; -1 when there is none.
long header_number(std::FILE* f) {
  int ch = std::fgetc(f);
  while (ch == '#' || ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
    if (ch == '#')
      while (ch != '\n' && ch != EOF) ch = std::fgetc(f);
    ch = std::fgetc(f);
  }
  long value = -1;
  while (ch >= '0' && ch <= '9') {
    value = (value < 0 ? 0 : value) * 10 + (ch - '0');
    if (value > 1000000) return -1;
    ch = std::fgetc(f);
  }
  return value;
}

bool read_ppm(const char* path, RgbPicture& pic) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = std::fgetc(f) == 'P' && std::fgetc(f) == '6';
  const long w = ok ? header_number(f) : -1, h = ok ? header_number(f) : -1, maxval = ok ? header_number(f) : -1;
  ok = ok && w > 0 && h > 0 && maxval == 255;
  if (ok) {
    pic.width = static_cast<int>(w);
    pic.height = static_cast<int>(h);
    pic.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    ok = std::fread(pic.rgb.data(), 1, pic.rgb.size(), f) == pic.rgb.size();
  }
  std::fclose(f);
  return ok;
}

RgbPicture scaled_to_height(const RgbPicture& in, int height) {
  RgbPicture out;
  out.height = height;
  out.width = std::max(1, static_cast<int>(static_cast<long long>(in.width) * height / in.height));
  out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    const int y0 = static_cast<int>(static_cast<long long>(y) * in.height / out.height);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * in.height / out.height));
    for (int x = 0; x < out.width; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * in.width / out.width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * in.width / out.width));
      unsigned long sum[3] = {0, 0, 0};
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
          for (int k = 0; k < 3; ++k) sum[k] += in.rgb[(static_cast<std::size_t>(yy) * in.width + xx) * 3 + k];
      const unsigned long area = static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
      for (int k = 0; k < 3; ++k)
        out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3 + k] = static_cast<std::uint8_t>(sum[k] / area);
    }
  }
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return fail("usage: SK-ppm2png IN.ppm OUT.png [HEIGHT]");
  RgbPicture pic;
  if (!read_ppm(argv[1], pic)) return fail(std::string("can't read a binary PPM from ") + argv[1]);
  if (argc == 4) {
    char* end = nullptr;
    const long height = std::strtol(argv[3], &end, 10);
    if (*end != '\0' || height < 1) return fail(std::string("bad height ") + argv[3]);
    if (height < pic.height) pic = scaled_to_height(pic, static_cast<int>(height));
  }
  const std::string target = argv[2], temporary = target + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return fail("can't write " + temporary);
  std::string error;
  const bool encoded = encode_picture(out, kImagePng, pic, 0.75, error);
  if (std::fclose(out) != 0 || !encoded || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail("can't write " + target + (error.empty() ? "" : ": " + error));
  }
  return 0;
}
