// Byte-order routines of the knot files: every value moves byte by byte, so a file has the
// same bytes on any host. Readers return true on success and false on a short read (a
// 32-bit reader clears its target first); writers return true when every byte was written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/vectors.h"

bool is_little_endian_host();

bool read_u16_be(std::FILE* f, std::uint16_t* v);
bool read_i16_be(std::FILE* f, std::int16_t* v);
bool read_u16_le(std::FILE* f, std::uint16_t* v);
bool read_i16_le(std::FILE* f, std::int16_t* v);
bool read_i16_be_as_i32(std::FILE* f, std::int32_t* v);
bool write_u16_be(std::FILE* f, std::uint16_t v);
bool write_i16_be(std::FILE* f, std::int16_t v);
bool write_u16_le(std::FILE* f, std::uint16_t v);
bool write_i16_le(std::FILE* f, std::int16_t v);
bool write_u16_be_of_u32(std::FILE* f, std::int32_t v);  // the low half

bool read_u32_be(std::FILE* f, std::uint32_t* v);
bool read_i32_be(std::FILE* f, std::int32_t* v);
bool read_u32_le(std::FILE* f, std::uint32_t* v);
bool read_i32_le(std::FILE* f, std::int32_t* v);
bool write_u32_be(std::FILE* f, std::uint32_t v);
bool write_i32_be(std::FILE* f, std::int32_t v);
bool write_u32_le(std::FILE* f, std::uint32_t v);
bool write_i32_le(std::FILE* f, std::int32_t v);

bool read_f32_be(std::FILE* f, float* v);
bool read_f32_le(std::FILE* f, float* v);
bool read_f32_be_as_f64(std::FILE* f, double* v);
bool write_f32_be(std::FILE* f, float v);
bool write_f32_le(std::FILE* f, float v);
bool write_f64_as_f32_be(std::FILE* f, double v);

bool read_f64_be(std::FILE* f, double* v);
bool read_f64_le(std::FILE* f, double* v);
bool write_f64_be(std::FILE* f, double v);
bool write_f64_le(std::FILE* f, double v);
bool read_3f64_be(std::FILE* f, double* v);
bool write_3f64_be(std::FILE* f, const double* v);

bool write_3i32_be(std::FILE* f, const std::int32_t* v);
bool write_3i32_le(std::FILE* f, const std::int32_t* v);
bool read_3f32_be(std::FILE* f, float* v);
bool write_3u16_be(std::FILE* f, const std::uint16_t* v);
bool read_3u16_be(std::FILE* f, std::uint16_t* v);
bool write_vec3_f32_be(std::FILE* f, const Vec3& v);
bool read_vec3_f32_be(std::FILE* f, Vec3* v);

// Whole runs of points at once, the same bytes as the one-value routines give: n points
// written as big-endian triples of floats (12 bytes a point, each coordinate rounded to a
// float) or of doubles (24 bytes), formatted a block at a time and written in few calls (false
// unless all were written); and n points read from bytes that hold them, appended to points.
bool write_vec3s_f32_be(std::FILE* f, const Vec3* points, std::size_t n);
bool write_vec3s_f64_be(std::FILE* f, const Vec3* points, std::size_t n);
void decode_vec3s_f32_be(const std::uint8_t* bytes, std::size_t n, std::vector<Vec3>& points);
void decode_vec3s_f64_be(const std::uint8_t* bytes, std::size_t n, std::vector<Vec3>& points);
// n points from big-endian triples of 32-bit integers.
void decode_vec3s_i32_be(const std::uint8_t* bytes, std::size_t n, std::vector<Vec3>& points);

// Skips n bytes, stopping at the end of the file; false when the end came first.
bool skip_bytes(std::FILE* f, long long n);
// Writes the bytes; false unless all were written.
bool write_bytes(std::FILE* f, const void* data, std::size_t n);
