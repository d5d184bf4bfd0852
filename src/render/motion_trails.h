// Motion trails: each frame is blended into an accumulation buffer that decays by a constant
// factor, and the accumulated picture is written back before the frame is shown. The GL
// accumulation buffer is used when the view has one and is chosen; otherwise an emulation
// reads the frame back, accumulates it in floating point and draws the result back.
#pragma once
#include <cstdint>
#include <vector>

extern bool trails_on;
extern bool accum_loaded;
extern double trail_factors[3];  // decay, accumulate, return
extern double trail_depth;
extern bool hardware_accum_selected;

// The three replaceable operations: the GL forms or the emulation.
struct AccumulationFunctions {
  void (*set_clear_value)(float r, float g, float b, float a);
  void (*clear)(unsigned int mask);
  void (*accumulate)(unsigned int operation, float value);
};
extern AccumulationFunctions accumulation_functions;

// The emulation's arithmetic on one buffer, apart from GL: MULT, ACCUM of RGBA bytes and
// RETURN into RGBA bytes.
void soft_accum_multiply(std::vector<float>& buffer, float value);
void soft_accum_add(std::vector<float>& buffer, const std::vector<std::uint8_t>& pixels, float value);
void soft_accum_return(const std::vector<float>& buffer, std::vector<std::uint8_t>& pixels, float value);

void accumulate_view_frame();
void reset_accumulation_buffer();
void register_accbuffer_commands();
