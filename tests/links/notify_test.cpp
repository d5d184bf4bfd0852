/*
 * Covers the text form of a notification, the receipt of a datagram with its sender's credentials,
 * and the choice of the private folder. The text tests encode and decode in memory. The socket
 * test sends into one end of a connected pair and reads from the other, and the folder test steers
 * notify_directory through an environment variable that it unsets at the end.
 */
#include "links/notify.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(NotificationText, RoundTripKeepsValuesCommandsAndLineEnds) {
  Notification n;
  n.name = "SkeinoraNotification";
  n.values["Sender"] = "bee";
  n.values["Recipient"] = "aye with blanks";
  n.commands = {"relax 10 ", "echo a\nb\n", "", "display t"};
  n.has_commands = true;
  Notification back;
  ASSERT_TRUE(decode_notification(encode_notification(n), &back));
  EXPECT_EQ(back.name, n.name);
  EXPECT_EQ(back.values, n.values);
  EXPECT_EQ(back.commands, n.commands);
  EXPECT_TRUE(back.has_commands);

  // back still holds the four commands and a true has_commands from the first decode, so this also
  // shows that decoding resets the flag when the text carries no commands.
  Notification state;
  state.name = "aye";
  state.values["STATE"] = "go";
  ASSERT_TRUE(decode_notification(encode_notification(state), &back));
  EXPECT_FALSE(back.has_commands);
}

TEST(NotificationText, TruncatedOrForeignTextIsRefused) {
  Notification n;
  n.name = "SkeinoraNotification";
  n.commands = {"torus 2 3"};
  n.has_commands = true;
  const std::string text = encode_notification(n);
  Notification out;
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, text.size() / 2, text.size() - 1})
    EXPECT_FALSE(decode_notification(text.substr(0, cut), &out)) << cut;
  // These texts fail for different reasons: a length of 99999999 with far fewer characters behind
  // it, a length of 1 where two characters stand before the line end, and an unknown key whose own
  // length is right.
  EXPECT_FALSE(decode_notification("SKN1\nname 99999999\nx\n", &out));
  EXPECT_FALSE(decode_notification("SKN1\nname 1\nxy\n", &out));
  EXPECT_FALSE(decode_notification("SKN1\nbogus 1\nx\nname 1\ny\n", &out));
  EXPECT_FALSE(decode_notification("hello", &out));
}

// A datagram socket pair with the receiver asking for credentials, as the manager's socket does.
struct CredentialPair {
  int fd[2] = {-1, -1};
  CredentialPair() {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, fd), 0);
    int on = 1;
    EXPECT_EQ(::setsockopt(fd[1], SOL_SOCKET, SO_PASSCRED, &on, sizeof on), 0);
  }
  ~CredentialPair() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  // Sends text claiming uid (only the superuser may claim another's); false when refused.
  bool send_as(uid_t uid, const std::string& text) {
    ucred cred{::getpid(), uid, ::getgid()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
    iovec io{const_cast<char*>(text.data()), text.size()};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // CMSG_FIRSTHDR returns null unless msg_controllen already covers a header, so the control
    // fields are set first.
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_CREDENTIALS;
    c->cmsg_len = CMSG_LEN(sizeof(ucred));
    std::memcpy(CMSG_DATA(c), &cred, sizeof cred);
    return ::sendmsg(fd[0], &msg, 0) == static_cast<ssize_t>(text.size());
  }
};

TEST(NotificationSocket, OwnDatagramIsReadAnotherUsersIsDropped) {
  CredentialPair pair;
  std::string got;
  bool from_us = false;
  // The pair is made without SOCK_NONBLOCK, so the call itself must not wait; a blocking receive
  // would hang here.
  EXPECT_FALSE(receive_checked_datagram(pair.fd[1], &got, &from_us));  // nothing waiting
  ASSERT_TRUE(pair.send_as(::getuid(), "mine"));
  ASSERT_TRUE(receive_checked_datagram(pair.fd[1], &got, &from_us));
  EXPECT_TRUE(from_us);
  EXPECT_EQ(got, "mine");
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can send with another user's credentials";
  ASSERT_TRUE(pair.send_as(::getuid() + 4242, "theirs"));
  ASSERT_TRUE(receive_checked_datagram(pair.fd[1], &got, &from_us));
  EXPECT_FALSE(from_us);
  // got held "mine" from the earlier read, so an empty string shows that the dropped datagram also
  // clears the old text.
  EXPECT_TRUE(got.empty());
}

TEST(NotificationFolder, MadePrivateAndRefusedWhenOthersMayEnter) {
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
  char pattern[] = "/tmp/skeinora-notify-test-XXXXXX";
  const std::filesystem::path root = ::mkdtemp(pattern);
  const std::string fresh = (root / "fresh").string();
  ::setenv("SKEINORA_NOTIFY_DIR", fresh.c_str(), 1);
  EXPECT_EQ(notify_directory(), fresh);
  struct stat st{};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(fresh.c_str(), 0755);
  EXPECT_EQ(notify_directory(), "");
  const std::string link = (root / "link").string();
  ::chmod(fresh.c_str(), 0700);
  // The folder is back at 0700, which was accepted above, so the link is the only reason left for
  // a refusal.
  ASSERT_EQ(::symlink(fresh.c_str(), link.c_str()), 0);
  ::setenv("SKEINORA_NOTIFY_DIR", link.c_str(), 1);
  EXPECT_EQ(notify_directory(), "");
  ::unsetenv("SKEINORA_NOTIFY_DIR");
  std::filesystem::remove_all(root);
}

}  // namespace
