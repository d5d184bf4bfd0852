// The part of the homfly program that computes with Regina's engine: the simplification of a
// diagram by Reidemeister moves and the exact treewidth algorithm. It is a module of its own,
// loaded by the program only when a diagram needs it: Regina and the libraries it brings were
// most of the program's start (about 3.5 of 5 ms), which every session that asks for a
// polynomial pays, while the small diagrams that most calls bring never use it.
#pragma once

extern "C" {
// One diagram at a time: `reduce` reads it and the others answer for it.
struct HomflyExactEngine {
  // Reads the crossing data text (components with crossings only) and simplifies the diagram:
  // with seed >= 0 by Regina's greedy simplification (type I and II moves that lower the
  // crossings, with random type III moves between them, the random choices seeded so that a
  // seed always gives the same diagram), with seed -2 by the type I and II moves alone (the
  // quickest), with -1 not at all. False when the text is no link diagram.
  bool (*reduce)(const char* text, int seed);
  // Of the diagram: its crossings and components.
  long (*crossings)();
  long (*components)();
  // Its crossing data text (valid until the next call).
  const char* (*text)();
  // The width of a nice tree decomposition of it.
  int (*width)();
  // Its HOMFLY-PT polynomial by the treewidth algorithm, as Regina writes it in a and z, with
  // a P(L+) - a^-1 P(L-) = z P(L0) ("-3 a^-2 z + a z^-1 - 5"; valid until the next call); null
  // when it was stopped, after `seconds` (*stopped 1) or when the program's memory passed
  // `mib` MiB (*stopped 2), or could not start for want of memory (*stopped 3); no limit where
  // they are 0.
  const char* (*polynomial)(double seconds, long mib, int* stopped);
};

// The module's one entry, looked up by name.
const HomflyExactEngine* homfly_exact_engine();
}
