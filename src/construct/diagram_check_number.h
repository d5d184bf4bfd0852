// The number by which the diagram constructor knows that this program started it. The
// constructor (tools/SK-cons-diagram.cpp) includes this header, so the two agree as built; the
// caller's setting `diagram_check_number` starts from it.
#pragma once

constexpr int kDiagramCheckNumber = 4062024;
// Codes with more crossings than this are refused: the search over crossing orientations
// doubles with every crossing.
constexpr int kDiagramMaxCrossings = 22;
// Beads per arc between crossings, at most.
constexpr int kDiagramMaxRefine = 64;
