// Knot metadata: named text values that travel with the current knot (who made it, when,
// where, and whatever constructions add), stored in the native knot file as META sections.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/command_args.h"

// Ordered pairs; setting a name removes every pair of that name and appends the new one.
class MetaList {
 public:
  void set(const std::string& name, const std::string& value);
  void setText(const char* name, const char* value) { set(name ? name : "", value ? value : ""); }
  void setNumber(const char* name, double value);  // "%f"
  void setInteger(const char* name, int value);
  void remove(const std::string& name);
  void removeByInitial(char initial);
  // The value of the first pair of that name; empty when none.
  std::string get(const std::string& name) const;
  // Every pair whose name begins with prefix (all for an empty one): "name: value" lines, or
  // the values alone.
  void print(const std::string& prefix, bool values_only) const;
  static void printPair(const std::pair<std::string, std::string>& pair);
  static void printValue(const std::pair<std::string, std::string>& pair);
  std::size_t size() const { return pairs_.size(); }
  void clear() { pairs_.clear(); }
  void sort();
  bool empty() const { return pairs_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

extern MetaList knot_metadata;
// The reader's buffers hold this many bytes of a name or a value.
constexpr int kMaxMetaField = 799;

void clear_knot_metadata();
void set_knot_metadata(const std::string& name, const std::string& value);
void set_knot_metadata_number(const std::string& name, double value);
bool has_knot_metadata();
// One META section per pair, in list order; 1.
int write_meta_sections(std::FILE* file);
// One section whose "META" tag the caller has read; false (after a complaint) when refused.
bool read_meta_section(std::FILE* file);

void meta_command(CommandArgs& args);
