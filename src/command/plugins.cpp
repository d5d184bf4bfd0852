#include "command/plugins.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <vector>

#include "command/plugin_interface.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "core/vectors.h"

int component_size_for_plugin = 0;

namespace {
static_assert(sizeof(Vec3) == 3 * sizeof(double) && sizeof(PluginVec3) == sizeof(Vec3),
              "plug-ins see the bead positions as three doubles per bead");

constexpr int kDefaultSlots = 10;
constexpr int kMaxSlots = 108;
const char* const kUpdateLibrary = "libupdate.so";
const char* const kGeneratorLibrary = "libgenHH.so";

struct PluginSlot {
  std::string name;  // empty: the slot is free
  std::string library;
  void* handle = nullptr;
  PluginInit init = nullptr;
  PluginCallback callback = nullptr;
};
std::optional<std::vector<PluginSlot>> plugins;
std::string plugin_callback_name;

struct UpdatePlugin {
  void* handle = nullptr;
  PluginUpdateEntry update = nullptr, copy = nullptr, paste = nullptr;
  bool open = false;
  // Whether the external force already tried to open the library since it was switched on,
  // and whether its beads were refused since then (the force then rests, said once).
  bool force_tried = false;
  bool force_refused = false;
  PluginUpdateBlock block{0, 0, nullptr};
} update_plugin;

struct GeneratorPlugin {
  void* handle = nullptr;
  PluginGenerator generate = nullptr;
  bool loaded = false;
  bool first_use = true;
} generator;

// A start_component waiting for its finish_component, and the beads the plug-in writes
// meanwhile: the link is replaced only when they are finished and sound.
bool component_started = false;
std::vector<Vec3> plugin_component;

// A plug-in's sound ring of points becomes the whole link; the link before is kept for undo.
bool replace_link_with_ring(const std::vector<Vec3>& points) {
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  delete_component(0, "all", 1);
  return append_new_component(points.data(), static_cast<int>(points.size()), 1);
}

void ensure_slots() {
  if (plugins) return;
  plugins.emplace(static_cast<std::size_t>(kDefaultSlots));
  print_message(format_text("space for %d plugins allocated\n", kDefaultSlots));
}

// Names reach the file system: only letters, digits, "_" and "-", so that no name can
// leave the folders of the execute path.
bool is_plain_plugin_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  return true;
}

bool check_plugin_name(const std::string& name) {
  if (is_plain_plugin_name(name)) return true;
  complain_with_string("!plugin name `%s' must be a plain name (letters, digits, `_' and `-')", name.c_str());
  return false;
}

// Finds a library along the execute path and checks it before any of its code can run: a
// regular file, owned by the user or by root, that nobody else may change. The full path,
// or nothing after a complaint.
std::optional<std::string> find_trusted_library(const std::string& library) {
  FILE* f = nullptr;
  remember_opened_path = 1;
  if (!open_on_path(library, "x", &f)) return std::nullopt;
  // Absolute: the loader never looks a bare name up along its own paths.
  const std::string path = last_opened_absolute_path();
  struct stat opened {}, named {};
  const bool same = fstat(fileno(f), &opened) == 0 && stat(path.c_str(), &named) == 0 &&
                    opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  std::fclose(f);
  if (!same || !S_ISREG(opened.st_mode)) {
    complain_with_string("!`%s' is not a regular file", path.c_str());
    return std::nullopt;
  }
  if ((opened.st_uid != geteuid() && opened.st_uid != 0) || (opened.st_mode & (S_IWGRP | S_IWOTH))) {
    complain_with_string("!refusing library `%s': it is writable by others or owned by another user", path.c_str());
    return std::nullopt;
  }
  return path;
}

void close_slot(PluginSlot& slot) {
  if (slot.init) print_message_string(format_text("closing old `%s' plugin\n", slot.name.c_str()));
  if (slot.handle) dlclose(slot.handle);
  slot = PluginSlot{};
}

PluginSlot* find_slot(const std::string& name) {
  if (!plugins) return nullptr;
  for (PluginSlot& s : *plugins)
    if (!s.name.empty() && s.name == name) return &s;
  return nullptr;
}

// ---- Host services ----
void host_set_callback(const char* name) {
  plugin_callback_name = name ? name : "";
  print_message_string(format_text("plugin callback is `%s'\n", plugin_callback_name.c_str()));
}

PluginVec3* host_random_unit_vector(PluginVec3* out) {
  random_unit_vector(*reinterpret_cast<Vec3*>(out));
  return out;
}
PluginVec3* host_zero_vector(PluginVec3* out) {
  zero_vector(*reinterpret_cast<Vec3*>(out));
  return out;
}
void host_mult_vector(PluginVec3* out, const PluginVec3* a, double s) {
  mult_vector(*reinterpret_cast<Vec3*>(out), *reinterpret_cast<const Vec3*>(a), s);
}
void host_add_vector(PluginVec3* out, const PluginVec3* a, const PluginVec3* b) {
  add_vector(*reinterpret_cast<Vec3*>(out), *reinterpret_cast<const Vec3*>(a), *reinterpret_cast<const Vec3*>(b));
}

// Room for n beads in one component that replaces the link when finish_component finds them
// sound; until then the link stays as it was, so a plug-in that never finishes, or writes
// coordinates the store cannot take, loses nothing. The link replaced is kept for undo.
double* host_start_component(int n) {
  if (n < 3) {
    complain_with_int("!a plugin asked for a component of %d beads (at least 3 are needed)", n);
    return nullptr;
  }
  if (!make_room_for_construction(n, 1, 1)) return nullptr;
  plugin_component.assign(static_cast<std::size_t>(n), Vec3{});
  component_size_for_plugin = n;
  component_started = true;
  return &plugin_component[0].x;
}

int host_finish_component() {
  if (!component_started) {
    complain("!finish_component without start_component");
    return 0;
  }
  component_started = false;
  if (!check_storable_points(plugin_component.data(), plugin_component.size(), "the plugin's component")) {
    complain("!the plugin's component is refused; the link is unchanged");
    return 0;
  }
  return replace_link_with_ring(plugin_component) ? 1 : 0;
}

int host_send_command(const char* line) { return line ? run_command_line(line) : 0; }

void* host_lookup(const char* name) {
  const std::string n = name ? name : "";
  struct Service {
    const char* name;
    void* fn;
  };
  const Service services[] = {
      {"rand_integer", reinterpret_cast<void*>(static_cast<PluginRandInteger>(rand_integer))},
      {"rand_uniform", reinterpret_cast<void*>(static_cast<PluginRandUniform>(rand_uniform))},
      {"random_unit_vector", reinterpret_cast<void*>(static_cast<PluginRandomUnitVector>(host_random_unit_vector))},
      {"zero_vector", reinterpret_cast<void*>(static_cast<PluginZeroVector>(host_zero_vector))},
      {"mult_vector", reinterpret_cast<void*>(static_cast<PluginMultVector>(host_mult_vector))},
      {"add_vector", reinterpret_cast<void*>(static_cast<PluginAddVector>(host_add_vector))},
      {"start_component", reinterpret_cast<void*>(static_cast<PluginStartComponent>(host_start_component))},
      {"finish_component", reinterpret_cast<void*>(static_cast<PluginFinishComponent>(host_finish_component))},
      {"send_command", reinterpret_cast<void*>(static_cast<PluginSendCommand>(host_send_command))},
  };
  for (const Service& s : services)
    if (n == s.name) return s.fn;
  complain_with_string("!can't find function `%s'", n.c_str());
  return nullptr;
}

template <typename F>
F symbol(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

// ---- The update library ----
// Runs an entry of the update library on a copy of the bead positions: what it writes
// reaches the store only when every point is one the store takes, so a library that writes
// nonsense leaves the link as it was. False after that complaint; result gets the entry's.
bool run_update_entry(PluginUpdateEntry entry, bool keep_result, int* result = nullptr) {
  std::vector<Vec3> scratch(bead_positions + 0, bead_positions + std::max(bead_count, 0));
  update_plugin.block = PluginUpdateBlock{0, bead_count, scratch.empty() ? nullptr : &scratch[0].x};
  const int r = entry(&update_plugin.block);
  if (result) *result = r;
  update_plugin.block = PluginUpdateBlock{0, 0, nullptr};  // the copy is gone after the call
  if (!keep_result) return true;
  if (!check_storable_points(scratch.data(), scratch.size(), "the plugin's beads")) return false;
  std::copy(scratch.begin(), scratch.end(), bead_positions + 0);
  return true;
}

void close_update_plugin() {
  if (!update_plugin.open) {
    complain("!not loaded");
    return;
  }
  if (update_plugin.handle) dlclose(update_plugin.handle);
  const bool tried = update_plugin.force_tried;
  update_plugin = UpdatePlugin{};
  update_plugin.force_tried = tried;
}

bool update_plugin_ready() {
  if (update_plugin.open) return true;
  complain("!no plugin defined!");
  return false;
}

// The beads the update library wrote become one ring; the link before is kept for undo.
void copy_from_update_plugin() {
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  if (!run_update_entry(update_plugin.copy, true)) return;
  const int n = bead_count;
  if (n < 1) {
    component_count = 0;
  } else {
    ComponentRecord& r = component_table[0];
    if (component_count < 1) r = ComponentRecord{};
    r.first = 0;
    r.last = n - 1;
    r.closed = 1;
    component_count = 1;
    link_component(0);
  }
  par::dirty = 1;
  par::locdirty = 1;
  knot_changed();
}

// ---- The polygon generator ----
void close_generator() {
  if (generator.handle) dlclose(generator.handle);
  generator.handle = nullptr;
  generator.generate = nullptr;
  generator.loaded = false;
}

bool load_generator() {
  const std::optional<std::string> path = find_trusted_library(kGeneratorLibrary);
  if (!path) return false;
  if (generator.loaded) {
    print_message("closing old plugin\n");
    close_generator();
  }
  void* handle = dlopen(path->c_str(), RTLD_LAZY);
  if (!handle) {
    complain_with_string("!can't open plugin `%s'", path->c_str());
    return false;
  }
  const PluginGenerator generate = symbol<PluginGenerator>(handle, "genHH");
  if (!generate) {
    complain("!can't find genHH() function!");
    dlclose(handle);
    return false;
  }
  generator.handle = handle;
  generator.generate = generate;
  generator.loaded = true;
  print_message_string(format_text("loaded plugin from `%s'\n", path->c_str()));
  return true;
}

void allocate_slots(int n) {
  ensure_slots();
  if (n <= static_cast<int>(plugins->size())) return;
  if (n > kMaxSlots) {
    complain_with_int("!absurd value of `%d' plugins requested (maximum is 108), ignoring you...", n);
    return;
  }
  // The plug-ins of the old table are closed: nothing can call them any more.
  for (PluginSlot& s : *plugins)
    if (!s.name.empty()) close_slot(s);
  plugins.emplace(static_cast<std::size_t>(n));
  print_message(format_text("space for %d plugins allocated\n", n));
}

void plugin_command(CommandArgs& a) {
  // Loading a library runs its code: never for a line from a file's data or in secure mode.
  if (running_untrusted()) {
    complain("!secure mode: `plugin' refused, plug-ins may not be loaded");
    return;
  }
  const std::string& option = a.words[1];
  const std::string& name = a.words[2];
  constexpr const char* kForms =
      "plugin load|unload|call NAME ... | alloc N | tinit | tcopy | tpaste | tupdate | tclose | genHH WORD N";
  // The counts are whole numbers, and each form takes its own words and no more.
  int n = 0;
  if (a.argc >= 1 && match_option(option, "alloc") &&
      (!integer_argument(a, 1, 0, INT_MAX, "a number of plug-ins", &n) || !no_more_arguments(a, 2, kForms)))
    return;
  const bool loading = match_option(name, "load") && !name.empty();
  if (a.argc >= 1 && match_option_nocase(option, "genHH") &&
      ((!loading && !integer_argument(a, 2, INT_MIN, INT_MAX, "a number of edges", &n)) ||
       !no_more_arguments(a, loading ? 2 : 3, kForms)))
    return;
  if (a.argc >= 1 && (match_option(option, "load") || match_option(option, "unload") || match_option(option, "close")) &&
      !no_more_arguments(a, 2, kForms))
    return;
  if (a.argc >= 1 && match_option(option, "call") && !no_more_arguments(a, 3, kForms)) return;
  bool update_form = false;
  for (const char* form : {"tinit", "tcopy", "tpaste", "tupdate", "tclose"}) update_form |= match_option(option, form);
  if (update_form && !no_more_arguments(a, 1, kForms)) return;
  ensure_slots();
  if (a.argc < 1) {
    complain("!usage: plugin load|unload|call NAME ... | alloc N | tinit | tcopy | tpaste | tupdate | tclose | genHH WORD N");
  } else if (match_option(option, "load")) {
    load_plugin(name);
  } else if (match_option(option, "alloc")) {
    allocate_slots(a.ints[1]);
  } else if (match_option(option, "unload") || match_option(option, "close")) {
    if (PluginSlot* s = find_slot(name))
      close_slot(*s);
    else
      complain_with_string("!no `%s' plugin opened", name.c_str());
  } else if (match_option(option, "call")) {
    PluginSlot* s = find_slot(name);
    if (!s) {
      complain_with_string("!no plugin with name `%s'", name.c_str());
      return;
    }
    s->callback(a.words[3].c_str());
  } else if (match_option(option, "tinit")) {
    external_force_switched_on();
    open_update_plugin(kUpdateLibrary);
  } else if (match_option(option, "tcopy")) {
    if (!update_plugin_ready()) return;
    copy_from_update_plugin();
  } else if (match_option(option, "tpaste")) {
    if (!update_plugin_ready()) return;
    run_update_entry(update_plugin.paste, false);
  } else if (match_option(option, "tupdate")) {
    if (!update_plugin_ready()) return;
    run_update_entry(update_plugin.update, true);
    par::dirty = 1;
    knot_changed();
  } else if (match_option(option, "tclose")) {
    close_update_plugin();
  } else if (match_option_nocase(option, "genHH")) {
    run_genhh(name, a.ints[2]);
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
  }
}
}  // namespace

int load_plugin(const std::string& name) {
  ensure_slots();
  if (!check_plugin_name(name)) return 0;
  if (plugins->empty()) {
    complain("!no available plugins");
    return 0;
  }
  if (PluginSlot* old = find_slot(name)) close_slot(*old);
  PluginSlot* slot = nullptr;
  for (PluginSlot& s : *plugins)
    if (s.name.empty()) {
      slot = &s;
      break;
    }
  if (!slot) {
    complain("!no available plugins");
    return 0;
  }
  slot->name = name;
  slot->library = format_text("lib%s.so", name.c_str());
  print_message_string(format_text("looking for `%s'\n", slot->library.c_str()));
  const std::optional<std::string> path = find_trusted_library(slot->library);
  if (!path) {
    *slot = PluginSlot{};
    return 0;
  }
  slot->handle = dlopen(path->c_str(), RTLD_LAZY);
  if (!slot->handle) {
    complain_with_string("!can't load library from `%s'", path->c_str());
    *slot = PluginSlot{};
    return 0;
  }
  slot->init = symbol<PluginInit>(slot->handle, "init");
  if (!slot->init) {
    complain("!can't find init() function!");
    close_slot(*slot);
    return 0;
  }
  print_message_string(format_text("loaded plugin from `%s'\n", path->c_str()));
  // The callback name is the one this plug-in announces, never one left from another.
  plugin_callback_name.clear();
  slot->init(0, "hello from Skeinora", host_set_callback, host_lookup);
  slot->callback =
      plugin_callback_name.empty() ? nullptr : symbol<PluginCallback>(slot->handle, plugin_callback_name.c_str());
  if (!slot->callback) {
    complain("!can't find plugin callback function!");
    close_slot(*slot);
    return 0;
  }
  return 1;
}

int open_update_plugin(const std::string& file) {
  if (update_plugin.open) {
    complain("!plugin already opened");
    return 1;
  }
  const std::optional<std::string> path = find_trusted_library(file);
  if (!path) return 0;
  void* handle = dlopen(path->c_str(), RTLD_LAZY);
  if (!handle) {
    complain_with_string("!can't open plugin `%s'", file.c_str());
    return 0;
  }
  print_message_string(format_text("Opened library `%s'\n", path->c_str()));
  const char* const names[] = {"update", "copy", "paste"};
  PluginUpdateEntry entries[3] = {nullptr, nullptr, nullptr};
  for (int k = 0; k < 3; ++k) {
    entries[k] = symbol<PluginUpdateEntry>(handle, names[k]);
    if (!entries[k]) {
      complain(format_text("!can't find %s() function", names[k]));
      dlclose(handle);
      return 0;
    }
  }
  update_plugin.handle = handle;
  update_plugin.update = entries[0];
  update_plugin.copy = entries[1];
  update_plugin.paste = entries[2];
  update_plugin.open = true;
  print_message("Found update(), copy(), and paste() functions!\n");
  return 1;
}

int external_force_update() {
  if (!update_plugin.open) {
    // One attempt per switch-on: a missing library is reported once, not at every step.
    if (update_plugin.force_tried) return 0;
    update_plugin.force_tried = true;
    if (!open_update_plugin(kUpdateLibrary)) return 0;
  }
  if (update_plugin.force_refused) return 0;
  int result = 0;
  if (run_update_entry(update_plugin.update, true, &result)) return result;
  update_plugin.force_refused = true;
  return 0;
}

void external_force_switched_on() {
  update_plugin.force_tried = false;
  update_plugin.force_refused = false;
}

void run_genhh(const std::string& word, int n) {
  const bool load = match_option(word, "load") && !word.empty();
  if (generator.first_use && !load) {
    generator.first_use = false;
    load_generator();
  }
  generator.first_use = false;
  if (load) {
    load_generator();
    return;
  }
  if (!generator.loaded) {
    complain("!plugin not loaded");
    return;
  }
  if (n < 3) {
    complain_with_int("!a polygon needs at least 3 edges (not %d)", n);
    return;
  }
  if (!make_room_for_construction(n, 1, 1)) return;
  // The generator writes into a scratch array: the link is replaced only when it succeeds.
  std::vector<Vec3> points(static_cast<std::size_t>(n));
  if (!generator.generate(n, &points[0].x, rand_uniform)) {
    complain("!the generator failed; the link is unchanged");
    return;
  }
  if (!check_storable_points(points.data(), points.size(), "the generator's polygon")) return;
  if (!replace_link_with_ring(points)) return;
  print_message(format_text("generalized hedgehog knot created with %d edges\n", n));
}

void register_plugin_commands() { register_command("plugin", plugin_command); }
