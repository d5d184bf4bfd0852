// The special displays' mask: which decorations (axes, grid, labels, arrows, ...) and which
// read-outs of the monitor line the view shows, one bit each, and the words of `special`
// and `show` that change it. Everything here is state and works without graphics; the
// shell draws what the bits ask for.
#pragma once
#include <cstdint>
#include <string>

extern std::uint32_t special_mode;
// One saved copy of the mask (`show -push`, `show -pop`): a single slot, not a stack.
extern std::uint32_t saved_special_mode;

namespace special_bits {
constexpr std::uint32_t kLabels = 0x1;
constexpr std::uint32_t kAxes = 0x2;
constexpr std::uint32_t kGrid = 0x4;
constexpr std::uint32_t kOrientation = 0x8;
constexpr std::uint32_t kXings = 0x10;
constexpr std::uint32_t kTholders = 0x20;
constexpr std::uint32_t kEnergy = 0x40;
constexpr std::uint32_t kEuler = 0x80;
constexpr std::uint32_t kAcn = 0x100;
constexpr std::uint32_t kRog = 0x200;
constexpr std::uint32_t kSphere = 0x400;
constexpr std::uint32_t kBackdrop = 0x800;
constexpr std::uint32_t kAttitude = 0x1000;
constexpr std::uint32_t kBgimage = 0x2000;
constexpr std::uint32_t kClipplane = 0x4000;
constexpr std::uint32_t kFrameAxes = 0x8000;
constexpr std::uint32_t kLenrat = 0x10000;
constexpr std::uint32_t kSpin = 0x20000;
constexpr std::uint32_t kCofmass = 0x40000;
constexpr std::uint32_t kFps = 0x80000;
constexpr std::uint32_t kIps = 0x100000;
constexpr std::uint32_t kCpanel = 0x200000;
constexpr std::uint32_t kSkybox = 0x400000;
constexpr std::uint32_t kMonitor = 0x800000;
constexpr std::uint32_t kSplines = 0x2000000;
constexpr std::uint32_t kStl = 0x4000000;
constexpr std::uint32_t kTextLines = 0x8000000;
constexpr std::uint32_t kWorms = 0x10000000;
constexpr std::uint32_t kRotors = 0x20000000;
constexpr std::uint32_t kBfacf = 0x40000000;
}  // namespace special_bits
constexpr std::uint32_t kSpecialSpinPlane = special_bits::kSpin;
constexpr std::uint32_t kSpecialLabels = special_bits::kLabels;

// Applies one word to the mask: "+word" sets its bit, "-word" clears it, "!word" or "~word"
// toggles it, a bare word makes the mask that bit alone (a word that names no bit, the empty
// one included, clears the mask), "." prints the mask. trace only shows in the Debug trace.
void set_special_mode(const std::string& word, int trace);

void register_special_mode_commands();
