/*
 * Drives the Lua engine mostly as a user would, through command lines, and checks what it prints,
 * which hooks it installs and how it leaves the Lua stack and the knot store. Each test starts
 * with a new default VM, because Lua globals, hooks and forwarding switches set by one command
 * line are meant to last until the next. Results are read back by having Lua print an expression
 * while the output is being captured.
 */
#include "command/lua_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/line_executor.h"
#include "command/lua_command.h"
#include "command/lua_host_functions.h"
#include "core/command_registry.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "shell/register_all.h"
#include "lauxlib.h"
#include "lua.h"

namespace {
// A fresh default VM with the commands registered and the capture sink installed.
class LuaEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics_on = 0;
    initialize_parameters();
    register_all_commands();
    capture_output_text = append_captured_text;
    // A VM left by an earlier test would bring its globals and stack along, so it is closed before
    // the first command line makes a new one.
    close_default_vm();
    reset_lua_hooks();
    // Creates the VM now, so that the init script's complaint is not part of a capture.
    execute_command_line("lua . x = 0");
  }
  void TearDown() override {
    reset_lua_hooks();
    close_default_vm();
  }
  // The first line the Lua text prints through echoSK.
  static std::string lua_value(const std::string& expression) {
    // tostring lets a global that was never set come back as the text "nil", which tests use to
    // show that a callback did not run.
    return capture_command_output("lua . echoSK(tostring(" + expression + "))");
  }
};

// A state made while the run is untrusted has no way to start a program or load C code.
TEST_F(LuaEngine, AStateMadeInSecureModeHasNoSystemAccess) {
  secure_mode = 1;
  LuaVM* vm = create_named_lua_vm("secure-test");
  // Reset before the first assertion, so that a failure cannot leave later tests in secure mode.
  // The checks below therefore also show that the restrictions were fixed when the state was made.
  secure_mode = 0;
  ASSERT_NE(vm, nullptr);
  lua_State* L = vm->L;
  // Standard Lua has four package searchers, and the last two load C libraries; a count of 2 means
  // those are gone.
  ASSERT_EQ(luaL_dostring(L, "return os.execute == nil and io.popen == nil and package.loadlib == nil "
                             "and package.cpath == '' and #package.searchers == 2"),
            LUA_OK);
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);
  LuaVM* open = create_named_lua_vm("open-test");
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(luaL_dostring(open->L, "return type(os.execute) == 'function' and #package.searchers == 4"), LUA_OK);
  EXPECT_TRUE(lua_toboolean(open->L, -1));
}

TEST_F(LuaEngine, TextWithoutNewlineWaitsForTheTextThatEndsTheLine) {
  auto lines = capture_output_of([] {
    print_message("first ");
    print_message("half\n");
    print_message("two\nlines\n");
    print_message("left over");
  });
  // The first two prints join into one entry, while a single print holding two lines stays one
  // entry. "left over" never gets its newline and is not delivered.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "first half\n");
  EXPECT_EQ(lines[1], "two\nlines\n");
  EXPECT_EQ(lua_capture_output, 0);
  EXPECT_TRUE(capture_stack.empty());
}

TEST_F(LuaEngine, InnerCaptureTakesOnlyItsOwnLinesAndTheFlagStaysOnUntilTheOuterPops) {
  std::vector<std::string> inner;
  auto outer = capture_output_of([&] {
    print_message("outer 1\n");
    inner = capture_output_of([] { print_message("inner\n"); });
    // The inner capture has ended by now, but the outer one still needs the flag, so it must not
    // simply be cleared on every pop.
    EXPECT_EQ(lua_capture_output, 1);
    print_message("outer 2\n");
  });
  EXPECT_EQ(inner, std::vector<std::string>{"inner\n"});
  EXPECT_EQ(outer, (std::vector<std::string>{"outer 1\n", "outer 2\n"}));
  EXPECT_EQ(lua_capture_output, 0);
}

TEST_F(LuaEngine, PoppingAnEmptyCaptureStackComplainsAndChangesNothing) {
  auto lines = capture_output_of([] {
    // Kept so that the buffer can be pushed back before the lambda returns: capture_output_of
    // takes its own buffer off the stack afterwards and must find it there.
    CaptureBuffer* mine = capture_stack.back();
    pop_capture_buffer();
    pop_capture_buffer();  // the stack is empty now: a complaint, printed to the screen
    push_capture_buffer(mine);
  });
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(capture_stack.empty());
}

TEST_F(LuaEngine, CaptureCommandOutputGivesTheFirstLineTrimmedAndEmptyWhenNothingPrinted) {
  EXPECT_EQ(capture_command_output("par k"), "k = 1000");
  EXPECT_EQ(last_capture_text, "k = 1000");
  EXPECT_EQ(capture_command_output("k = 5"), "");
  EXPECT_EQ(capture_command_output("par k"), "k = 5");
}

TEST_F(LuaEngine, HooksCallTheNamedFunctionWithTheirValues) {
  execute_command_line("lua . function r(p) calls = (calls or 0) + 1 phase = p end");
  execute_command_line("lua . function d(m, c) drawn = m .. ':' .. c end");
  execute_command_line("lua . function s(w, h) size = w .. 'x' .. h end");
  execute_command_line("lua relax r");
  execute_command_line("lua draw d");
  execute_command_line("lua resize s");
  ASSERT_NE(relax_hook, nullptr);
  ASSERT_NE(component_draw_hook, nullptr);
  ASSERT_NE(resize_hook, nullptr);
  // Two calls with different values tell counting from passing: calls must reach 2 and phase must
  // hold the last value, 1.
  relax_hook(0);
  relax_hook(1);
  component_draw_hook(0, -1);
  resize_hook(640, 480);
  EXPECT_EQ(lua_value("calls"), "2");
  EXPECT_EQ(lua_value("phase"), "1");
  // The numbers arrive as Lua integers; as floats they would print as "0.0:-1.0".
  EXPECT_EQ(lua_value("drawn"), "0:-1");
  EXPECT_EQ(lua_value("size"), "640x480");
  EXPECT_EQ(relax_callback_name, "r");
  reset_lua_hooks();
  EXPECT_EQ(relax_hook, nullptr);
  EXPECT_EQ(component_draw_hook, nullptr);
  EXPECT_EQ(resize_hook, nullptr);
  EXPECT_EQ(draw_callback_name, "");
}

TEST_F(LuaEngine, AFailingHookReportsOnceAndRemovesItself) {
  execute_command_line("lua . function bad() error('broken callback') end");
  execute_command_line("lua relax bad");
  ASSERT_NE(relax_hook, nullptr);
  auto lines = capture_output_of([] { relax_hook(0); });
  // One failure gives two entries, Lua's own message and the general line. Removing the hook keeps
  // a broken callback from reporting again at every later call.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("broken callback"), std::string::npos);
  EXPECT_EQ(lines[1], " *** something went wrong!\n");
  EXPECT_EQ(relax_hook, nullptr);
  EXPECT_EQ(relax_callback_name, "");
}

TEST_F(LuaEngine, AHookThatClosesItsOwnVMReturnsSafelyAndLaterCallsDoNothing) {
  // The VM is closed from inside a function that it is still running, so the hook must not use the
  // Lua state carelessly once the call returns.
  execute_command_line("lua . function closer() executeSK('lua close') after = true end");
  execute_command_line("lua relax closer");
  relax_hook(0);
  EXPECT_EQ(default_lua_vm, nullptr);
  // Closing the VM does not clear the hook, so the hook itself has to check for a default VM on
  // each call.
  ASSERT_NE(relax_hook, nullptr);
  relax_hook(1);  // without a default VM a hook does nothing
  EXPECT_EQ(default_lua_vm, nullptr);
}

TEST_F(LuaEngine, KeyboardEventsReachLuaOnlyWhileForwardingIsOn) {
  execute_command_line("lua . function __keyboardFunc(x, y, k, down) seen = k .. x .. y return k == 'q' and down end");
  EXPECT_FALSE(lua_keyboard_callback('q', 1, 3, 4));
  EXPECT_EQ(lua_value("seen"), "nil");
  execute_command_line("lua . keyboardSK('keyboard')");
  EXPECT_TRUE(lua_keyboard_callback('q', 1, 3, 4));
  // The key arrives as a one-character string and the coordinates as floats, hence "q", "3.0" and
  // "4.0" joined.
  EXPECT_EQ(lua_value("seen"), "q3.04.0");
  // The number 0 counts as true in Lua, so a false result here shows that the released state is
  // not passed as a plain 0.
  EXPECT_FALSE(lua_keyboard_callback('q', 0, 3, 4));
  EXPECT_FALSE(lua_keyboard_callback('w', 1, 3, 4));
  execute_command_line("lua . __keyboardFunc = nil");
  auto lines = capture_output_of([] { EXPECT_FALSE(lua_keyboard_callback('q', 1, 0, 0)); });
  EXPECT_EQ(lines, std::vector<std::string>{"not found\n"});
}

TEST_F(LuaEngine, MotionNeedsBothSwitchesAndPassiveMotionItsOwn) {
  execute_command_line("lua . function __mouseMotionFunc(x, y) moved = x + y return true end");
  execute_command_line("lua . function __mousePassiveMotionFunc(x, y) hovered = x * y end");
  execute_command_line("lua . mouseSK('motion')");
  EXPECT_FALSE(lua_motion_callback(1, 2));
  // This adds to the 'motion' switch set before instead of replacing it; motion is forwarded only
  // now that both are on.
  execute_command_line("lua . mouseSK('mouse')");
  EXPECT_TRUE(lua_motion_callback(1, 2));
  EXPECT_EQ(lua_value("moved"), "3.0");
  lua_passive_motion_callback(3, 5);
  EXPECT_EQ(lua_value("hovered"), "nil");
  execute_command_line("lua . mouseSK('passive')");
  lua_passive_motion_callback(3, 5);
  EXPECT_EQ(lua_value("hovered"), "15.0");
  // Without arguments the call turns forwarding off, so the motion function is no longer asked
  // although it still exists.
  execute_command_line("lua . mouseSK()");
  EXPECT_FALSE(lua_motion_callback(1, 2));
}

TEST_F(LuaEngine, CallbacksLeaveTheStackAsTheyFoundIt) {
  // A value of the user's own on the stack makes both mistakes visible: a callback that leaves
  // something behind gives more than 1, one that pops too much gives less.
  execute_command_line("lua push 1");
  execute_command_line("lua . mouseSK('mouse')");
  execute_command_line("lua . function __mouseFunc() error('no') end");
  // The error path must remove its message, and the next call must remove all three returned
  // values, of which the first decides the result.
  lua_mouse_callback(0, 0, 0, 0);
  execute_command_line("lua . function __mouseFunc() return 1, 2, 3 end");
  EXPECT_TRUE(lua_mouse_callback(0, 0, 0, 0));
  EXPECT_EQ(capture_command_output("lua stack -n"), "1");
}
TEST_F(LuaEngine, AddedComponentsAreRingsUnlessOpenOrTooShort) {
  // The link is emptied first because the bead numbers below count from 0.
  delete_component(0, "all", 1);
  execute_command_line("lua . addComponentSK({{x = 0}, {x = 1}, {x = 2}})");
  execute_command_line("lua . addComponentSK({{x = 0}, {x = 1}, {x = 2}}, false)");
  execute_command_line("lua . addComponentSK({{x = 0}, {x = 1}})");
  ASSERT_EQ(component_count, 3);
  EXPECT_EQ(component_table[0].closed, 1);
  EXPECT_EQ(component_table[1].closed, 0);
  EXPECT_EQ(component_table[2].closed, 0);
  // The second component follows beads 0 to 2 and takes 3 to 5; the two-bead one takes 6 and 7,
  // which makes 8 in all.
  EXPECT_EQ(component_table[1].first, 3);
  EXPECT_EQ(component_table[1].last, 5);
  EXPECT_EQ(bead_count, 8);
  // The ring links close every component, open ones too.
  EXPECT_EQ(bead_next[5], 3);
  EXPECT_EQ(bead_prev[3], 5);
  EXPECT_EQ(par::ncomps, 3);
  EXPECT_DOUBLE_EQ(bead_positions[7].x, 1.0);
  // TearDown does not touch the knot store, so the components are removed here.
  delete_component(0, "all", 1);
}
}  // namespace
