// The parsed command line that every command handler receives.
#pragma once
#include <array>
#include <string>

// The kind of one argument; a kind with one of its two lowest bits set is a number.
using WordKind = signed char;
constexpr WordKind kWordReal = 1;
constexpr WordKind kWordInteger = 2;
constexpr WordKind kWordText = 4;
constexpr WordKind kWordMalformed = -128;
inline bool is_number_kind(WordKind k) { return (k & 3) != 0; }

constexpr int kMaxWords = 54;       // the command word and 53 arguments
constexpr int kMaxArguments = 53;
constexpr std::size_t kMaxWordLength = 258;

// words[0] is the command name, words[1..argc] the arguments; ints, doubles and kinds
// are indexed from 0 for words[1]. Every line gets a fresh CommandArgs, so a handler that
// runs further command lines keeps its own arguments.
struct CommandArgs {
  std::array<std::string, kMaxWords> words{};
  std::array<int, kMaxWords> ints{};
  std::array<double, kMaxWords> doubles{};
  std::array<WordKind, kMaxWords> kinds{};
  int argc = 0;
};

using CommandHandler = void (*)(CommandArgs& args);
