/*
 * Exchanges text with other programs through the X CLIPBOARD selection. Copying keeps the text in
 * own_text, claims the selection and starts a GLUT timer that answers requests until another
 * program takes over. Pasting asks the current owner to write its text to a property of the window
 * held here, and waits for the answer up to a deadline. Both directions pass their events through
 * handle_event, so other programs are still answered while a paste waits.
 */
#include "shell/clipboard.h"

#include <GL/freeglut.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>

#include "core/program_mode.h"
#include "shell/keyboard_input.h"
// Last: Xlib defines macros (None, Bool, Status) that clash with names in other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
// GLUT keeps its own X connection to itself; the clipboard has one of its own with a small
// unmapped window that owns the selection and receives what other programs send.
struct XClipboard {
  Display* display = nullptr;
  Window window = 0;
  Atom clipboard = 0, utf8 = 0, targets = 0, text_atom = 0, property = 0;
  // Set at the first real attempt, so a failed connection is not tried again at each copy or
  // paste.
  bool tried = false;
  bool owner = false;
  // True while a serve_timer call is pending, so that a second copy does not start a second chain
  // of timers.
  bool serving = false;
} x;

// The text this program copied last; also the clipboard itself when there is no display.
std::optional<std::string> own_text;

bool connect() {
  if (x.display) return true;
  // graphics_on is tested before tried is set, so a call made while graphics are off does not use
  // up the one attempt.
  if (x.tried || !graphics_on) return false;
  x.tried = true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  x.display = XOpenDisplay(name);
  if (!x.display) return false;
  x.window = XCreateSimpleWindow(x.display, DefaultRootWindow(x.display), 0, 0, 1, 1, 0, 0, 0);
  x.clipboard = XInternAtom(x.display, "CLIPBOARD", False);
  x.utf8 = XInternAtom(x.display, "UTF8_STRING", False);
  x.targets = XInternAtom(x.display, "TARGETS", False);
  x.text_atom = XInternAtom(x.display, "TEXT", False);
  x.property = XInternAtom(x.display, "SKEINORA_CLIPBOARD", False);
  return true;
}

void answer_request(const XSelectionRequestEvent& r) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = r.display;
  reply.requestor = r.requestor;
  reply.selection = r.selection;
  reply.target = r.target;
  reply.time = r.time;
  // Old clients name no property: the target is then the property.
  Atom property = r.property != None ? r.property : r.target;
  // None tells the requestor it was refused; it stays unless a branch below has written the
  // property.
  reply.property = None;
  if (x.owner && own_text && r.selection == x.clipboard) {
    if (r.target == x.targets) {
      // Xlib takes format 32 data as an array of long, which matches Atom even where long has 64
      // bits.
      Atom offered[] = {x.targets, x.utf8, XA_STRING, x.text_atom};
      XChangeProperty(x.display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered), 4);
      reply.property = property;
    } else if (r.target == x.utf8 || r.target == XA_STRING || r.target == x.text_atom) {
      // TEXT leaves the encoding to the owner, so the reply names UTF8_STRING as the actual type.
      Atom type = r.target == x.text_atom ? x.utf8 : r.target;
      XChangeProperty(x.display, r.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(own_text->data()), static_cast<int>(own_text->size()));
      reply.property = property;
    }
  }
  XSendEvent(x.display, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
}

// Handles one event of the clipboard's connection; true for the answer to our own request.
bool handle_event(const XEvent& e, std::optional<std::string>* received, bool* refused) {
  if (e.type == SelectionRequest) {
    answer_request(e.xselectionrequest);
  } else if (e.type == SelectionClear) {
    // Another program has taken the selection: requests are refused from now on, and serve_timer
    // stops re-arming.
    x.owner = false;
  } else if (e.type == SelectionNotify && e.xselection.requestor == x.window) {
    if (e.xselection.property == None) {
      *refused = true;
      return true;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 1 << 20 asks for up to 4 MiB. True deletes the property
    // once it has been read to its end.
    if (XGetWindowProperty(x.display, x.window, x.property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) == Success &&
        data && format == 8)
      *received = std::string(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return true;
  }
  return false;
}

void serve_timer(int) {
  serve_clipboard_requests();
  // A GLUT timer fires once, so it has to re-arm itself. The events just served may have cleared
  // owner, which ends the chain.
  if (x.owner && graphics_on)
    glutTimerFunc(100, serve_timer, 0);
  else
    x.serving = false;
}

// Asks the owner for the text as one target; waits at most until the deadline.
std::optional<std::string> request_text(Atom target, std::chrono::steady_clock::time_point deadline, bool* refused) {
  XConvertSelection(x.display, x.clipboard, target, x.property, x.window, CurrentTime);
  XFlush(x.display);
  std::optional<std::string> received;
  *refused = false;
  for (;;) {
    // Xlib may already hold events it has read from the socket, which poll would not see, so the
    // queue is emptied before each wait.
    while (XPending(x.display)) {
      XEvent e;
      XNextEvent(x.display, &e);
      if (handle_event(e, &received, refused)) return received;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{ConnectionNumber(x.display), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}
}  // namespace

void serve_clipboard_requests() {
  if (!x.display) return;
  std::optional<std::string> unused;
  bool refused = false;
  while (XPending(x.display)) {
    XEvent e;
    XNextEvent(x.display, &e);
    handle_event(e, &unused, &refused);
  }
}

void set_clipboard_text(const std::string& text) {
  own_text = text;
  if (!connect()) return;
  XSetSelectionOwner(x.display, x.clipboard, x.window, CurrentTime);
  // XSetSelectionOwner reports no failure, so the owner is read back to learn whether the claim
  // worked.
  x.owner = XGetSelectionOwner(x.display, x.clipboard) == x.window;
  XFlush(x.display);
  if (x.owner && !x.serving) {
    x.serving = true;
    glutTimerFunc(100, serve_timer, 0);
  }
}

std::optional<std::string> clipboard_text(double timeout_seconds) {
  if (!connect()) return own_text;
  Window holder = XGetSelectionOwner(x.display, x.clipboard);
  if (holder == x.window) return own_text;
  if (holder == None) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long long>(timeout_seconds * 1000));
  bool refused = false;
  std::optional<std::string> text = request_text(x.utf8, deadline, &refused);
  // A timeout leaves refused false, so only a refusal leads to this second request. Both share one
  // deadline: with 1.0 second and a refusal after 200 ms, 800 ms are left.
  if (!text && refused) text = request_text(XA_STRING, deadline, &refused);
  return text;
}

bool copy_to_clipboard(int where) {
  if (where != kClipboardCommandWindow) return false;
  const std::string& line = console_input_line();
  if (line.empty()) return false;
  set_clipboard_text(line);
  return true;
}

void paste_from_clipboard(int where) {
  if (where != kClipboardCommandWindow) return;
  if (std::optional<std::string> text = clipboard_text(1.0)) console_insert_text(*text);
}
