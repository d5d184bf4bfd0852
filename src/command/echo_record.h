// echo, read and record: printing from scripts, running command files, copying output to a file.
#pragma once
#include <string>

#include "core/command_args.h"

extern std::string record_file_name;

void echo_words(const CommandArgs& args);
// Opens BASE.txt, or BASE-1.txt, BASE-2.txt... when taken, as the record file.
void open_record_file(const std::string& base);
void record_output(const CommandArgs& args);
void print_if_verbose(const std::string& text);
// Prints a text with its control and high bytes made visible ("!!CR", "!!NL", "!!XX").
void print_visible_characters(const std::string& text);

void register_echo_commands();
