// Notifications between a user's running instances, over a small layer of our own: every
// instance that has a manager binds one Unix datagram socket in a private folder of the user
// (made 0700, checked as ours), and a post goes to every socket there. A datagram whose sender
// is not this user (by the kernel's credentials) is dropped unread. Received notifications are
// drained on the main thread, so the command lines they carry run like typed ones.
#pragma once
#include <map>
#include <string>
#include <vector>

// One notification: its name, its string values and its list of command lines.
struct Notification {
  std::string name;
  std::map<std::string, std::string> values;
  std::vector<std::string> commands;
  bool has_commands = false;
};

constexpr std::size_t kMaxNotificationBytes = 64 * 1024;
constexpr std::size_t kMaxNotifyFileLine = 332;
constexpr std::size_t kMaxReceivedCommand = 334;

std::string encode_notification(const Notification& n);
// False for a text that is not a whole notification.
bool decode_notification(const std::string& text, Notification* out);

// The folder of the sockets ($SKEINORA_NOTIFY_DIR, else $XDG_RUNTIME_DIR/skeinora, else
// /tmp/skeinora-UID), made when missing; empty after a complaint when it is not a folder of
// this user's alone.
std::string notify_directory();
// Receives one datagram from a socket with SO_PASSCRED set: true with its bytes in out when one
// was waiting; *from_us is false (and out empty) when its credentials name another user.
bool receive_checked_datagram(int fd, std::string* out, bool* from_us);

class NotificationManager {
 public:
  NotificationManager();
  ~NotificationManager();
  NotificationManager(const NotificationManager&) = delete;
  NotificationManager& operator=(const NotificationManager&) = delete;

  void lukki(const std::string& name, int count);
  void gumbytron(const Notification& n);
  void broadcastStateToOther(const std::string& state);
  void broadcastCommands(std::vector<std::string> commands, const std::string& recipient);
  void sendCommand(const std::string& text, const std::string& recipient = "");
  void sendViewInfo();
  void sendCWD();
  void stopListening() {}
  // Reads every waiting datagram and hands each notification of ours to gumbytron.
  void drain();

  const std::string& myName() const { return my_name_; }
  const std::string& otherName() const { return other_name_; }
  bool has_center() const { return fd_ >= 0; }

 private:
  void post(const Notification& n);

  int fd_ = -1;  // our socket: the "notification center"; -1 when none could be made
  int myPID_ = 0;
  std::string socket_path_;
  std::string my_name_;
  std::string other_name_;
  std::vector<std::string> observed_;
};

// The start-up's "-notify OWN OTHER": kept for the manager, which takes them when it is made.
void setNotifyNames(const std::string& own, const std::string& other);
// Every line of a file along the read path becomes one command of one broadcast.
void notify_file(const std::string& file);
// Ends the manager (its socket is removed); the orderly exit calls it.
void close_notifications();

void register_notify_commands();
