// Measures of the current link as polygons in space: extents and centres, lengths and the
// spread of edge lengths, the angles at the beads, thickness, diameter and radius of gyration.
// The services read the knot store and change nothing; an empty store gives zeros.
#pragma once
#include "core/vectors.h"

// Bounding boxes: the maximum corner first. A bad component number leaves the outputs alone.
void knot_bounding_box(Vec3& max, Vec3& min);
void component_bounding_box(Vec3& max, Vec3& min, int component);
// Box, mean of all beads, and the largest distance of a bead from that mean (radius may be null).
void knot_bbox_centroid_radius(Vec3& max, Vec3& min, Vec3& centroid, double* radius);
// The radius of the last knot_bbox_centroid_radius.
double knot_radius_about_centroid();
void component_bbox_and_radius(Vec3& max, Vec3& min, double& radius, int component);
void component_centroid(Vec3& out, int component);
double max_bead_distance_from_origin();
// Largest and smallest distance of a bead from the z axis.
void cylindrical_radius_range(double& max, double& min);
// Largest and smallest distance from the origin of any point of any edge.
void distance_range_from_origin(double& max, double& min);
double knot_diameter();
// The edges of one component: with print the statistics line; ratio (longest / shortest),
// average and total go to the outputs given (any may be null). The result is the total.
double edge_length_stats(bool print, int component, double* ratio, double* average, double* total);
double total_length();
// Degrees between the directions to the next and to the previous bead: 180 straight, 0 folded.
double bead_angle(int bead);
// The smallest thickness measure over all non-adjacent edge pairs (1e18 when there is none).
double compute_thickness();
// With several components, only pairs of the last component with another.
double compute_athickness();
double compute_inverse_thickness();
double component_radius_of_gyration(int component);
double first_component_radius_of_gyration();

// abn, angle, acn, clacn, rog, sunny, length, thickness, ted, othickness, eqmeasure, xing, cofm.
void register_geometry_commands();
