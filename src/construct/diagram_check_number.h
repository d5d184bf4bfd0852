// The number by which the diagram constructor knows that this program started it. The
// constructor (tools/SK-cons-diagram.cpp) includes this header, so the two agree as built; the
// caller's setting `diagram_check_number` starts from it.
#pragma once

constexpr int kDiagramCheckNumber = 4062024;
// Codes with more crossings than this are refused: a knot of this many crossings already takes
// more beads (two passages of several beads each per crossing) than a link is usually given.
constexpr int kDiagramMaxCrossings = 1000;
// Beads per arc between crossings, at most.
constexpr int kDiagramMaxRefine = 64;
