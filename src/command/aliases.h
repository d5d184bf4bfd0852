// Aliases: named command texts with numbered placeholders ($0 is the first argument).
// Every parsed command line passes here before the registry, so an alias can also replace
// a registered command.
#pragma once
#include <map>
#include <string>

#include "core/command_args.h"

struct AliasEntry {
  std::string text;
  int ephemeral = 0;  // erased by reset; listed with " (e)"
};

// Ordered by name, so that listings are the same from run to run.
class AliasTable {
 public:
  void set(const std::string& name, const std::string& text, int ephemeral);
  void set(const std::string& name, double value);
  void set(const std::string& name, int value);
  const std::string* get(const std::string& name) const;
  bool contains(const std::string& name) const { return entries_.count(name) != 0; }
  void erase_prefix(const std::string& prefix);
  void erase_ephemeral();
  void clear() { entries_.clear(); }
  // The listing text of every alias whose name begins with prefix (all for an empty one).
  std::string list(const std::string& prefix) const;

 private:
  std::map<std::string, AliasEntry> entries_;
};

extern AliasTable alias_table;
extern int aliasDebug;
// How deeply aliases may expand into lines that use aliases again.
constexpr int kMaxAliasDepth = 100;

// Mode 1: run the line's alias when its command word is one (true then). Mode 0: the alias command.
bool apply_alias(int mode, CommandArgs& args);
void expand_and_run_alias(const std::string& text, const CommandArgs& args);
void alias_reset();

void register_alias_commands();
