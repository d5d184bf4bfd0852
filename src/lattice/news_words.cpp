/*
 * Finds the least spelling of a closed lattice word by trying turned, shifted and reversed forms
 * of it. The steps work on two words shared by the whole file: the current word is transformed in
 * place, and the best word collects the least form met so far. canonical_news_word loads both,
 * runs the turns with a shift search after each, and checks that the current word has come back.
 * news_word_points is independent of them and turns a word into vertices.
 */
#include "lattice/news_words.h"

#include <algorithm>
#include <cstring>

#include "core/complain.h"

namespace {
std::string current_word;
std::string best_word;

struct LetterMap {
  char to[256];
  // Letters outside from map to themselves; image must be at least as long as from.
  LetterMap(const char* from, const char* image) {
    for (int i = 0; i < 256; ++i) to[i] = static_cast<char>(i);
    for (int i = 0; from[i]; ++i) to[static_cast<unsigned char>(from[i])] = image[i];
  }
};

const LetterMap kTurnX("NEWSUD", "UEWDSN");
const LetterMap kTurnY("NEWSUD", "NDUSEW");
const LetterMap kTurnZ("NEWSUD", "WNSEUD");
const LetterMap kNegate("NEWSUD", "SWENDU");

void apply(const LetterMap& map) {
  for (char& c : current_word) c = map.to[static_cast<unsigned char>(c)];
}

// Whether the rotation of the current word starting at letter i is not larger than the best.
bool rotation_not_larger(std::size_t i) {
  const std::size_t n = current_word.size();
  const char* w = current_word.data();
  const char* b = best_word.data();
  const int head = std::memcmp(w + i, b, n - i);
  if (head != 0) return head < 0;
  return std::memcmp(w, b + (n - i), i) <= 0;
}

void shift_search_one_way() {
  const std::size_t n = current_word.size();
  // After n shifts the current word is back where it began.
  if (best_word.size() != n) {
    for (std::size_t i = 0; i < n; ++i) {
      news_keep_least();
      news_shift();
    }
    return;
  }
  // The same as news_keep_least then shift once per letter, without moving the letters about.
  for (std::size_t i = 0; i < n; ++i) {
    if (!rotation_not_larger(i)) continue;
    std::copy(current_word.begin() + static_cast<std::ptrdiff_t>(i), current_word.end(), best_word.begin());
    std::copy(current_word.begin(), current_word.begin() + static_cast<std::ptrdiff_t>(i),
              best_word.begin() + static_cast<std::ptrdiff_t>(n - i));
  }
}

// Runs of four equal turns cancel, which leaves zzz, xxxx and z, so the whole sequence ends at the
// starting orientation.
constexpr const char* kTurnSequence = "xxxxzyyyyzxxxxzyyyyxzzzzxxzzzzxz";

void turn_through_rotations() {
  for (const char* t = kTurnSequence; *t; ++t) {
    if (*t == 'x') news_rotate_x();
    if (*t == 'y') news_rotate_y();
    if (*t == 'z') news_rotate_z();
    news_shift_search();
  }
}
}  // namespace

void news_load_current(const std::string& word) { current_word = word; }
const std::string& news_current_word() { return current_word; }
const std::string& news_best_word() { return best_word; }

void news_rotate_x() { apply(kTurnX); }
void news_rotate_y() { apply(kTurnY); }
void news_rotate_z() { apply(kTurnZ); }
void news_negate() { apply(kNegate); }

void news_reverse() {
  // Reversing alone would keep the old headings: NE walked backwards is WS, not EN.
  std::reverse(current_word.begin(), current_word.end());
  news_negate();
}

void news_shift() {
  if (current_word.size() > 1) std::rotate(current_word.begin(), current_word.begin() + 1, current_word.end());
}

void news_keep_least() {
  if (!(best_word < current_word)) best_word = current_word;
}

void news_shift_search() {
  shift_search_one_way();
  news_reverse();
  shift_search_one_way();
  news_reverse();
}

void news_filter(std::string& word) {
  // strchr also finds the terminating null, so a zero byte needs its own test.
  word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return std::strchr("NEWSUD", c) == nullptr || c == 0; }),
             word.end());
}

bool canonical_news_word(std::string& word, bool achiral) {
  news_filter(word);
  current_word = word;
  best_word = word;
  turn_through_rotations();
  if (achiral) {
    // Negating all three axes is a reflection, so turning the negated word covers the mirror
    // images. The second negation undoes it before the comparison below.
    news_negate();
    turn_through_rotations();
    news_negate();
  }
  if (current_word != word) {
    complain("!Not back to original conformation!");
    return false;
  }
  word = best_word;
  return true;
}

NewsPathResult news_word_points(const std::string& word, std::vector<LatticeIVec3>& points) {
  points.clear();
  LatticeIVec3 p{};
  points.push_back(p);
  for (char c : word) {
    const char* at = c ? std::strchr(kLatticeLetters, c) : nullptr;
    if (!at) {
      points.clear();
      return kNewsNotNews;
    }
    // A letter's place in kLatticeLetters selects its step, so the two tables must keep the same
    // order.
    p = p + kLatticeSteps[at - kLatticeLetters];
    points.push_back(p);
  }
  if (!(points.back() == points.front())) {
    points.clear();
    return kNewsDoesNotClose;
  }
  points.pop_back();
  // An empty word and one such as NS both close, but enclose no polygon.
  if (word.size() < 4) {
    points.clear();
    return kNewsTooShort;
  }
  return kNewsPathOk;
}
