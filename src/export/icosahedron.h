// The twelve unit vertices of a regular icosahedron (opposite pairs at j and 11 - j,
// neighbours at a dot product of 1/sqrt 5): the JVX bead meshes are icosahedra on them, and
// as face normals they are the dual dodecahedron of the map writer's bead brushes.
#pragma once

inline constexpr double kIcosahedronVertices[12][3] = {
    {-0.975677, 0.177816, 0.128204},  {-0.623196, -0.436643, -0.648822}, {-0.550563, -0.758025, 0.349683},
    {-0.437594, 0.598061, -0.671442}, {-0.320072, 0.078054, 0.944172},   {-0.250253, 0.916162, 0.313083},
    {0.250254, -0.916162, -0.313082}, {0.320073, -0.078055, -0.944172},  {0.437594, -0.598061, 0.671442},
    {0.550564, 0.758025, -0.349683},  {0.623196, 0.436643, 0.648822},    {0.975677, -0.177816, -0.128204}};
