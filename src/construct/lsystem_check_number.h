// The number by which the lsys constructor knows that this program started it. The constructor
// (tools/SK-cons-lsys.cpp) includes this header, so the two can never disagree.
#pragma once

constexpr int kLsystemCheckNumber = 8191022;
