// Spoken messages: `say` speaks a line through the speech program (espeak-ng).
#pragma once
#include <string>
#include <vector>

// The argument vector that speaks the text: the program, "-v VOICE" when a voice is set, and
// the text as one argument, whatever characters it holds.
std::vector<std::string> speech_arguments(const std::string& program, const std::string& voice,
                                          const std::string& text);

void register_say_commands();
