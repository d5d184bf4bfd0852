/*
 * Lets running instances of one user send each other command lines and state as datagrams over
 * Unix sockets in a private folder. The first `notify` command creates the one manager, which
 * binds a socket named after the process id and has the input sources call drain when data
 * arrives. Outgoing notifications are encoded and posted to the sockets found in the folder, the
 * sender's own among them. Incoming ones pass a check of the sending user, the decoder and the
 * filters of gumbytron before their commands run. Names set with setNotifyNames count only if they
 * are set before the manager exists.
 */
#include "links/notify.h"

#include <climits>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/input_sources.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "render/knot_drawing_mode.h"
#include "render/special_modes.h"
#include "render/view_rotation.h"
#include "render/window_table.h"

namespace {
// The name under which command lines travel; every manager observes it from its construction on.
constexpr const char* kCommandsName = "SkeinoraNotification";
constexpr const char* kCwdName = "SkeinoraSend";
// A message must begin with these bytes or decode_notification refuses it, so a change here cuts
// off instances that use the old form.
constexpr const char* kMagic = "SKN1\n";

// Null until the first `notify` command and again after close_notifications.
std::unique_ptr<NotificationManager> manager;
std::string notify_own_name, notify_other_name;
// Off at the start: until `notify listen 1`, arriving notifications are read from the socket and
// dropped.
int listening = 0;
int notification_verbose = 0;
int call_count = 0;

void verbose_print(const std::string& text) {
  if (notification_verbose) print_message(text.c_str());
}

// One record: the key, a blank, the length of the value, a newline, the value, a newline. The
// length lets a value hold any byte (a file's line keeps its line end).
void put_record(std::string& out, const std::string& key, const std::string& value) {
  // The key `name` with the value `SK12` becomes `name 4`, a newline, `SK12` and a newline. The
  // decoder ends the key at the first blank, so a key must hold neither a blank nor a newline.
  out += key;
  out += ' ';
  out += std::to_string(value.size());
  out += '\n';
  out += value;
  out += '\n';
}
}  // namespace

std::string encode_notification(const Notification& n) {
  std::string out = kMagic;
  put_record(out, "name", n.name);
  for (const auto& [k, v] : n.values) put_record(out, "value:" + k, v);
  // Written even for an empty list, so the receiver can tell no commands from an empty set of
  // them. The decoder takes the record as a flag and does not compare the number.
  if (n.has_commands) put_record(out, "commands", std::to_string(n.commands.size()));
  for (const auto& c : n.commands) put_record(out, "command", c);
  return out;
}

// Reads record after record and refuses the whole message at the first one that is malformed or
// has an unknown key. The result is written only on success, so after false the caller's
// notification is unchanged. When a name or value is repeated, the last one wins.
bool decode_notification(const std::string& text, Notification* out) {
  Notification n;
  std::size_t at = std::strlen(kMagic);
  if (text.compare(0, at, kMagic) != 0) return false;
  bool named = false;
  while (at < text.size()) {
    std::size_t blank = text.find(' ', at), end = text.find('\n', at);
    // A newline before the blank means a line without a length.
    if (blank == std::string::npos || end == std::string::npos || blank > end) return false;
    std::string key = text.substr(at, blank - at), digits = text.substr(blank + 1, end - blank - 1);
    // Six digits at most keep stoul within range, so it cannot throw on a huge number.
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    std::size_t length = std::stoul(digits);
    at = end + 1;
    // The order keeps the unsigned subtractions from wrapping: first the value must fit, then one
    // more byte must remain for its newline. With 5 bytes left, a length of 5 is refused and 4 is
    // possible.
    if (length > text.size() - at || text.size() - at - length < 1 || text[at + length] != '\n') return false;
    std::string value = text.substr(at, length);
    at += length + 1;
    if (key == "name") {
      n.name = value;
      named = true;
    } else if (key.compare(0, 6, "value:") == 0) {
      n.values[key.substr(6)] = value;
    } else if (key == "commands") {
      n.has_commands = true;
    } else if (key == "command") {
      n.has_commands = true;
      n.commands.push_back(value);
    } else {
      return false;
    }
  }
  if (!named) return false;
  *out = std::move(n);
  return true;
}

// Picks the folder, makes it when missing and checks it on every call. An empty result means
// refused, after a complaint, and callers then neither bind nor post.
std::string notify_directory() {
  std::string dir;
  if (const char* d = std::getenv("SKEINORA_NOTIFY_DIR"); d && *d)
    dir = d;
  else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x)
    dir = std::string(x) + "/skeinora";
  else
    dir = format_text("/tmp/skeinora-%u", static_cast<unsigned>(::getuid()));
  // A folder that already exists is no error here; the check below decides whether it will do.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    complain_with_string("!cannot make the notification folder `%s'", dir.c_str());
    return std::string();
  }
  // Another user could have made the folder first (in /tmp), or opened it to others: then its
  // sockets are not ours to trust or to post to.
  struct stat st{};
  // Uses lstat so that a symbolic link is judged as a link and refused, wherever it points. The
  // mask 077 catches any permission for group or others: 0700 passes, 0750 does not.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    complain_with_string("!the notification folder `%s' is not a folder of this user's alone (mode 0700)",
                         dir.c_str());
    return std::string();
  }
  return dir;
}

// False means that nothing was read; true means that a datagram was consumed, even one that was
// dropped. The caller must look at from_us before it uses the bytes.
bool receive_checked_datagram(int fd, std::string* out, bool* from_us) {
  // One byte more than the limit, so a datagram that is too long shows itself by its size and is
  // not taken for one that just fits.
  std::string buffer(kMaxNotificationBytes + 1, '\0');
  iovec io{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  // Runs on the main thread, so it returns at once when the socket is empty instead of waiting.
  ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT);
  if (n < 0) return false;
  *from_us = false;
  out->clear();
  bool have_credentials = false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred cred{};
      // Copied out because the control data need not be aligned for a ucred.
      std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
      have_credentials = true;
      *from_us = cred.uid == ::getuid();
    }
  }
  // No credentials, another user's, or a datagram cut short: dropped unread.
  if (!have_credentials || (msg.msg_flags & MSG_TRUNC) || static_cast<std::size_t>(n) > kMaxNotificationBytes) {
    *from_us = false;
    return true;
  }
  if (*from_us) out->assign(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

// Whatever fails on the way, the object still exists with fd_ below 0, which post and
// broadcastStateToOther test, so the program goes on without notifications.
NotificationManager::NotificationManager() {
  myPID_ = static_cast<int>(::getpid());
  my_name_ = format_text("SK%d", myPID_);
  observed_.push_back(kCommandsName);
  std::string dir = notify_directory();
  if (!dir.empty()) {
    socket_path_ = format_text("%s/%d.sock", dir.c_str(), myPID_);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A socket address has room for a short path only, its closing zero included; with a longer
    // one no socket is made.
    if (socket_path_.size() < sizeof addr.sun_path) {
      std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
      int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      int on = 1;
      ::unlink(socket_path_.c_str());  // a socket left by an earlier process of this id
      // Credentials are switched on before the bind gives the socket an address, so no datagram
      // can arrive without them. fd_ is set only when all the steps have succeeded.
      if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0 &&
          ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          ::chmod(socket_path_.c_str(), 0600) == 0) {
        fd_ = fd;
        // Asks for room for four messages of the largest size. The sending side needs it too,
        // since a datagram larger than its send buffer is refused.
        int size = static_cast<int>(4 * kMaxNotificationBytes);
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        // The callback holds this object, so the destructor has to remove the source before the
        // object goes.
        add_input_source(fd_, [this] { drain(); });
      } else if (fd >= 0) {
        ::close(fd);
        ::unlink(socket_path_.c_str());
      }
    }
  }
  if (fd_ < 0) complain("!couldn't get default notification center!!");
  if (notification_verbose) print_message(format_text("init: myName is %s\n", my_name_.c_str()));
  // With names set beforehand, this instance also observes its own name, which is how a partner's
  // state reaches it, and posts its state under the other's name.
  if (!notify_own_name.empty() && fd_ >= 0) {
    print_message("Here we go...\n");
    my_name_ = notify_own_name;
    observed_.push_back(my_name_);
    other_name_ = notify_other_name;
    print_message(format_text("%s listening to %s\n", my_name_.c_str(), other_name_.c_str()));
  }
}

NotificationManager::~NotificationManager() {
  if (fd_ >= 0) {
    // Removed before the close, so the input sources never watch a closed descriptor or one the
    // system has given to another file.
    remove_input_source(fd_);
    ::close(fd_);
    ::unlink(socket_path_.c_str());
  }
}

// The count includes the word `name`: 2 sets a new name, anything else just shows the current one.
// It changes how Sender and Recipient are matched, not the list of observed names.
void NotificationManager::lukki(const std::string& name, int count) {
  if (count == 2) my_name_ = name;
  print_message(format_text("name set to %s\n", my_name_.c_str()));
}

void NotificationManager::post(const Notification& n) {
  if (fd_ < 0) return;
  std::string payload = encode_notification(n);
  // The same limit as in receive_checked_datagram, tested here so that the user hears of it
  // instead of every receiver dropping the message.
  if (payload.size() > kMaxNotificationBytes) {
    complain_with_int("!notification too long (more than %d bytes), not sent", static_cast<long long>(kMaxNotificationBytes));
    return;
  }
  std::string dir = notify_directory();
  if (dir.empty()) return;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string file = e->d_name;
    // At least one character must stand before `.sock`, which also skips the entries for the
    // folder itself and its parent.
    if (file.size() < 6 || file.compare(file.size() - 5, 5, ".sock") != 0) continue;
    std::string path = dir + "/" + file;
    struct stat st{};
    // Posts only to sockets of this user; a link in the folder is skipped, since lstat does not
    // follow it.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) continue;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) continue;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Does not wait: a receiver whose queue is full misses this notification, and the sender goes
    // on to the next socket. This instance's own socket gets a copy as well, which gumbytron
    // recognises by its Sender.
    ssize_t sent = ::sendto(fd_, payload.data(), payload.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                            reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Nobody bound there any more: the instance ended without removing its socket.
    if (sent < 0 && errno == ECONNREFUSED) ::unlink(path.c_str());
  }
  ::closedir(d);
}

// The filters run from the general to the particular: an observed name, listening switched on,
// commands rather than state, not from this instance, and meant for it or for everyone. Only then
// do the lines run, in the order sent.
void NotificationManager::gumbytron(const Notification& n) {
  bool observed = false;
  for (const auto& o : observed_) observed = observed || o == n.name;
  if (!observed) return;
  if (!listening) return;
  if (n.name != kCommandsName) {
    // A partner's state: this program keeps no use for it beyond showing it.
    auto it = n.values.find("STATE");
    if (it != n.values.end()) verbose_print(format_text("state `%s' received\n", it->second.c_str()));
    return;
  }
  auto sender = n.values.find("Sender");
  if (sender != n.values.end()) {
    verbose_print(format_text("got stuff from %s", sender->second.c_str()));
    // The comparison is by name, so two instances given the same name ignore each other's
    // commands.
    if (sender->second == my_name_) {
      verbose_print(", which is me, ignoring...\n");
      return;
    }
    verbose_print(", not me\n");
  }
  auto recipient = n.values.find("Recipient");
  if (recipient != n.values.end()) {
    if (recipient->second != my_name_) {
      verbose_print(format_text("message intended for %s, so ignoring...\n", recipient->second.c_str()));
      return;
    }
  } else {
    verbose_print("no intended recipient found\n");
  }
  if (!n.has_commands) {
    complain("!couldn't find object for key `Commands'\n");
    return;
  }
  // In secure mode the lines of one notification are one source, with one budget of work.
  UntrustedWork batch(secure_mode != 0);
  for (const auto& c : n.commands) {
    // The words of `notify R @CWD' arrive with the blank that follows every word.
    std::string bare = c;
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\n' || bare.back() == '\t')) bare.pop_back();
    // A request, not a command line: it is answered by posting this instance's working directory.
    if (bare == "@CWD") {
      sendCWD();
      continue;
    }
    // Skips this line alone; the rest of the notification still runs.
    if (c.size() > kMaxReceivedCommand) {
      complain_with_int("!received command too long (more than %d characters), ignored",
                        static_cast<long long>(kMaxReceivedCommand));
      continue;
    }
    if (par::verbose >= 2) print_message(format_text(">>>%s<<<\n", c.c_str()));
    // Another instance's lines are the user's own, but never more than a typed line: in a run
    // started with -securely they meet the same refusals.
    UntrustedOrigin origin(UntrustedOrigin::kSecureInput, secure_mode != 0);
    execute_command_line(c);
  }
}

void NotificationManager::broadcastStateToOther(const std::string& state) {
  // Without a partner's name there is nobody to tell, and that is no error.
  if (other_name_.empty()) return;
  if (fd_ < 0) {
    complain("!there is no notification center!");
    return;
  }
  verbose_print(format_text("state is `%s'\n", state.c_str()));
  const WindowRecord& v = window_table[0];
  Notification n;
  n.name = other_name_;
  n.values["STATE"] = state;
  n.values["NBEADS"] = format_text("%d", par::nbeads);
  // The middle of the first window: at 100,50 with a size of 600 by 400 it is `400,250`.
  n.values["CLICKAT"] = format_text("%.0f,%.0f", v.x + v.width / 2.0, v.y + v.height / 2.0);
  post(n);
}

void NotificationManager::broadcastCommands(std::vector<std::string> commands, const std::string& recipient) {
  // These two lines end every broadcast, so a receiver runs them after the sender's own, and they
  // count towards the size limit in post.
  commands.push_back("display t");
  commands.push_back("echo -f");
  verbose_print(format_text("%s broadcasting...\n", my_name_.c_str()));
  Notification n;
  n.name = kCommandsName;
  n.values["PID"] = std::to_string(myPID_);
  n.values["Sender"] = my_name_;
  // Left out when the commands are for all; a receiver takes a missing Recipient as meant for it.
  if (!recipient.empty()) n.values["Recipient"] = recipient;
  n.commands = std::move(commands);
  n.has_commands = true;
  post(n);
}

// Cuts the text at every semicolon, inside quotes too, so each piece is measured and run as its
// own command. `a;b` gives two pieces, and a semicolon at the end gives an empty last one.
void NotificationManager::sendCommand(const std::string& text, const std::string& recipient) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = text.find(';', start);
    pieces.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  broadcastCommands(std::move(pieces), recipient);
}

void NotificationManager::sendViewInfo() {
  // The view travels as command lines that the receiver executes in this order, so it needs no
  // format of its own. Real numbers printed with %f arrive with six decimals.
  std::vector<std::string> lines = {
      format_text("mode %s", describe_knot_drawing_mode().c_str()),
      format_text("cradius = %f", par::cradius),
      format_text("sradius = %f", par::sradius),
      format_text("bradius = %f", par::bradius),
      format_text("vscale = %f", par::vscale),
      format_text("show set %d\n", static_cast<int>(special_mode)),
      format_text("ccmode = %d\n", par::ccmode),
      format_text("ncur = %d\n", par::ncurve),
      format_text("nseg = %d\n", par::nsegments),
      format_text("hstart = %f\n", par::hstart),
      format_text("hincr = %f\n", par::hincr),
      format_text("viewmatrix %s", format_view_rows().c_str()),
      "panel draw"};
  broadcastCommands(std::move(lines), "");
}

void NotificationManager::sendCWD() {
  char cwd[222] = {0};
  // A path that does not fit the buffer makes getcwd fail, and an empty value is posted instead.
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  Notification n;
  n.name = kCwdName;
  n.values["CWD"] = cwd;
  post(n);
}

void NotificationManager::drain() {
  std::string bytes;
  bool from_us = false;
  // Bounded: a flood of datagrams cannot hold the main thread for ever.
  for (int k = 0; k < 64 && fd_ >= 0 && receive_checked_datagram(fd_, &bytes, &from_us); ++k) {
    Notification n;
    // A datagram that is refused costs one of the 64 turns and does not stop the ones behind it.
    if (!from_us || !decode_notification(bytes, &n)) continue;
    gumbytron(n);
  }
}

// Only stores the names: the constructor reads them, so a call after the first `notify` command
// does not change the running manager.
void setNotifyNames(const std::string& own, const std::string& other) {
  print_message(format_text("\nsetNotifyNames: >%s< >%s<\n", own.c_str(), other.c_str()));
  notify_own_name = own;
  notify_other_name = other;
}

void notify_file(const std::string& file) {
  FILE* f = nullptr;
  if (!open_on_path(file, "r", &f)) return;
  std::vector<std::string> lines;
  std::string line;
  bool too_long = false;
  // An int, so that the end of the file stays distinct from a byte of value 255.
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') {
      // The line end is part of the line and counts towards the limit.
      too_long = too_long || line.size() > kMaxNotifyFileLine;
      lines.push_back(line);
      line.clear();
    }
  }
  // The last line of a file may lack its line end and is sent all the same.
  if (!line.empty()) {
    too_long = too_long || line.size() > kMaxNotifyFileLine;
    lines.push_back(line);
  }
  std::fclose(f);
  // A line cut in two would run as two commands: the file is refused whole instead.
  if (too_long) {
    complain_with_int("!a line of the file is too long (more than %d characters), nothing sent",
                      static_cast<long long>(kMaxNotifyFileLine));
    return;
  }
  if (manager) manager->broadcastCommands(std::move(lines), "");
}

// Destroying the manager removes its socket from the folder, so others stop posting to it.
void close_notifications() { manager.reset(); }

namespace {
void print_usage() {
  print_message("usage: notify RECIPIENT COMMAND\n");
  print_message("       notify all COMMAND\n");
  print_message("       where COMMAND can be several words\n");
  print_message("       use `all' to notify all listeners\n");
}

void notify_command(CommandArgs& a) {
  ++call_count;
  if (!manager) {
    // Whatever the subcommand, the first `notify` opens the socket. The exit routine is added
    // along with it, so repeated commands do not add it again.
    manager = std::make_unique<NotificationManager>();
    add_exit_routine(close_notifications);
  }
  if (notification_verbose) {
    print_message(format_text("kount is %d\n", call_count));
    print_message(format_text("notMan.myName is %s  %d\n", manager->myName().c_str(), call_count));
  }
  if (a.argc == 0) {
    print_usage();
    return;
  }
  const std::string& w = a.words[1];
  if (w == "listen") {
    int on = 0;
    // Argument 1 is the word after `listen`. The switch changes only once all the arguments have
    // been accepted.
    if ((a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "an on or off switch (1 or 0)", &on)) ||
        !no_more_arguments(a, 2, "notify listen [0|1]"))
      return;
    if (a.argc >= 2) listening = on != 0;
    print_message(listening ? "" : "not ");
    print_message("listening for notifications\n");
  } else if (w == "view") {
    manager->sendViewInfo();
  } else if (w == "state") {
    manager->broadcastStateToOther(a.argc >= 2 ? a.words[2] : "");
  } else if (w == "file") {
    if (a.argc != 2)
      print_message("usage: notify file FILENAME\n");
    else
      notify_file(a.words[2]);
  } else if (w == "name") {
    manager->lukki(a.argc >= 2 ? a.words[2] : "", a.argc);
  } else if (w == "verbose") {
    notification_verbose = !notification_verbose;
    print_message(notification_verbose ? "on\n" : "off\n");
  } else if (a.argc == 1) {
    print_usage();
  } else {
    std::string text;
    // Each word is followed by a blank, the last one too: `notify SK41 ncur 3` sends `ncur 3 ` to
    // SK41.
    for (int k = 2; k <= a.argc; ++k) text += a.words[static_cast<std::size_t>(k)] + " ";
    if (text.empty()) return;
    // These two words name no recipient. Any other word that is not a subcommand is taken as the
    // recipient's name, so an instance named like a subcommand cannot be addressed this way.
    if (w == "send" || w == "all")
      manager->sendCommand(text);
    else
      manager->sendCommand(text, w);
  }
}
}  // namespace

void register_notify_commands() { register_command("notify", notify_command); }
