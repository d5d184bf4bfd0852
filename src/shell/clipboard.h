// Copy and paste for the Command Window (and later the control panel). With a display the
// text goes through the X clipboard selection, so it reaches other programs and comes from
// them; without one the program keeps a clipboard of its own.
#pragma once
#include <optional>
#include <string>

constexpr int kClipboardCommandWindow = 2;

// Copies what `where` shows (2: the Command Window's input line); false when there was
// nothing to copy.
bool copy_to_clipboard(int where);
// Pastes into `where` (2: typed into the Command Window's input line).
void paste_from_clipboard(int where);

// Makes the text the clipboard's.
void set_clipboard_text(const std::string& text);
// The clipboard's text: from the program that owns the X selection (waiting at most the
// given time for it to answer), or the program's own; nothing when the clipboard is empty.
std::optional<std::string> clipboard_text(double timeout_seconds);
// Answers the requests of other programs for the text this program owns.
void serve_clipboard_requests();
