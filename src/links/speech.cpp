// Speech output. `say` speaks its line through espeak-ng, started from an argument vector
// (never a shell), so that quotes, dollars and backquotes in the text are only spoken. Speech
// is off until "say -on" and `reset` switches it off again.
#include "links/speech.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/program_exit.h"

namespace {
constexpr std::size_t kMaxSpokenText = 799;

bool speech_on = false;
bool speech_background = false;
std::string speech_voice;  // empty: the program's default voice
std::string speech_program = "espeak-ng";
std::vector<int> speakers;          // children started in the background, reaped later
std::set<std::string> failed_programs;  // each reported once

void reset_speech() {
  speech_on = false;
  speech_background = false;
}

void reap_speakers() {
  std::erase_if(speakers, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void speak_text(const std::string& text) {
  add_reset_hook(reset_speech, "speech");
  reap_speakers();
  // A program that could not be started is not tried again, so a script of many lines
  // complains about it once.
  if (failed_programs.count(speech_program)) return;
  const int pid = start_program_in_background(speech_arguments(speech_program, speech_voice, text));
  if (pid < 0) {
    failed_programs.insert(speech_program);
    return;
  }
  if (speech_background) {
    speakers.push_back(pid);
    return;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void say_command(CommandArgs& a) {
  if (!argument_given(a, 0, "a text to speak or an option (-on, -off, -voice NAME, -bg, -test, -orb)")) return;
  const std::string& first = a.words[1];
  if (first[0] == '-') {
    const bool known = match_option(first, "-on") || match_option(first, "-off") || match_option(first, "-voice") ||
                       match_option(first, "-bg") || match_option(first, "-test") || first == "-orb";
    if (!known) {
      unknown_option(a, 0, "-on, -off, -voice NAME, -bg, -test, -orb");
      return;
    }
    if (match_option(first, "-on"))
      speech_on = true;
    else if (match_option(first, "-off"))
      speech_on = false;
    else if (match_option(first, "-voice"))
      speech_voice = a.argc >= 2 ? a.words[2] : std::string();
    else if (match_option(first, "-bg"))
      speech_background = true;
    else if (match_option(first, "-test")) {
    } else if (first == "-orb") {
      speech_program = "sayorb";
      speech_background = true;
    }
    return;
  }
  if (!speech_on) return;
  std::string text;
  for (int i = 1; i <= a.argc; ++i) {
    if (i > 1) text += ' ';
    text += a.words[static_cast<std::size_t>(i)];
  }
  // Cutting a sentence short would speak something else than was written.
  if (text.size() > kMaxSpokenText) {
    complain_with_int("!text to speak is too long (at most %d characters)", static_cast<long long>(kMaxSpokenText));
    return;
  }
  std::replace(text.begin(), text.end(), '_', ' ');
  std::replace(text.begin(), text.end(), '`', ' ');
  speak_text(text);
}
}  // namespace

std::vector<std::string> speech_arguments(const std::string& program, const std::string& voice,
                                          const std::string& text) {
  std::vector<std::string> argv{program};
  if (!voice.empty()) {
    argv.push_back("-v");
    argv.push_back(voice);
  }
  argv.push_back(text);
  return argv;
}

void register_say_commands() {
  add_exit_routine(reap_speakers);
  register_command("say", say_command);
}
