// The regular icosahedron inscribed in the unit sphere: its twelve vertices and its twenty
// faces (corner numbers into the vertex table). Placing a link on a face of it, the utility
// sphere and the scenery's crossing-number sphere all start from these two tables.
#pragma once
#include "core/vectors.h"

inline constexpr double kIcosahedronX = 0.5257311121191336, kIcosahedronZ = 0.8506508083520399;
inline constexpr Vec3 icosahedron_vertices[12] = {
    {-kIcosahedronX, 0, kIcosahedronZ}, {kIcosahedronX, 0, kIcosahedronZ},   {-kIcosahedronX, 0, -kIcosahedronZ},
    {kIcosahedronX, 0, -kIcosahedronZ}, {0, kIcosahedronZ, kIcosahedronX},   {0, kIcosahedronZ, -kIcosahedronX},
    {0, -kIcosahedronZ, kIcosahedronX}, {0, -kIcosahedronZ, -kIcosahedronX}, {kIcosahedronZ, kIcosahedronX, 0},
    {-kIcosahedronZ, kIcosahedronX, 0}, {kIcosahedronZ, -kIcosahedronX, 0},  {-kIcosahedronZ, -kIcosahedronX, 0}};
inline constexpr int icosahedron_faces[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                                 {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                                 {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                                 {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
