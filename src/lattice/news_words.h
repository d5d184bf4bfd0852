// NEWS words: a closed lattice polygon written as one letter per unit step (N +y, E +x, W -x,
// S -y, U +z, D -z), and their canonical form, the least word in byte order over every
// rotation of the cubic lattice (with achiral also every reflection), every starting letter
// and both directions of travel. Two knots that differ by a rigid lattice motion share it.
#pragma once

#include <string>
#include <vector>

#include "lattice/lattice_engine.h"

// The working words the canonicalisation steps act on.
void news_load_current(const std::string& word);
const std::string& news_current_word();
const std::string& news_best_word();

void news_rotate_x();
void news_rotate_y();
void news_rotate_z();
void news_negate();
// Travelled backwards: letters reversed and each negated.
void news_reverse();
// The first letter moves to the end.
void news_shift();
// The current word becomes the best when it is not larger.
void news_keep_least();
// Keeps the least of every starting letter, both ways round; the current word is unchanged.
void news_shift_search();

// Drops every character that is not one of N E W S U D.
void news_filter(std::string& word);
// Replaces word by its canonical form; false (after a complaint, word left filtered) when
// the turns failed to come back to the word they started from.
bool canonical_news_word(std::string& word, bool achiral);

// The vertices of a NEWS word from (0, 0, 0), without the final return to the start.
enum NewsPathResult { kNewsPathOk = 0, kNewsNotNews = 1, kNewsDoesNotClose = 2, kNewsTooShort = 3 };
NewsPathResult news_word_points(const std::string& word, std::vector<LatticeIVec3>& points);
