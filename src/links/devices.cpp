#include "links/devices.h"

#include "command/lua_host_functions.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"

void SK_video_open() { print_message("SK_video_open ()"); }
void SK_video_close() { print_message("SK_video_close ()"); }
void SK_video_grabframe() { print_message("SK_video_grabframe ()"); }

int is_leap_available() { return 0; }

int get_leap_fingertips(int, FingertipPosition*) { return 0; }

void mdspan_test_stub() { print_message(format_text("not implemented (%d)\n", 202302)); }

namespace {
// Every option, "close" of the orderly exit among them, meets the same answer: no camera.
void video_command(CommandArgs&) { complain("!nuthin' to see here!"); }

void leap_command(CommandArgs&) { print_message("not supported in this version of Skeinora\n"); }
}  // namespace

void register_video_commands() { register_command("video", video_command); }

void register_leap_commands() {
  register_command("leap", leap_command);
  // Scripts ask the tracker through here; it has no fingertips to give.
  fingertip_source_hook = [](int hand, double* xyz) {
    FingertipPosition tips[5];
    int n = get_leap_fingertips(hand, tips);
    for (int k = 0; k < n && k < 5; ++k) {
      xyz[3 * k] = tips[k].x;
      xyz[3 * k + 1] = tips[k].y;
      xyz[3 * k + 2] = tips[k].z;
    }
    return n;
  };
}
