// Reading the CLIPBOARD selection and handing new text to the clipboard server.
#include "platform/x11/x11_clipboard.h"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "interp/text.h"
#include "platform/x11/x11_xlib.h"

extern char** environ;

namespace tw::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;
// How long an owner may take to answer one step of a transfer before the read gives up.
constexpr std::chrono::seconds kOwnerTimeout{3};
// How long the server may take to own the clipboard.
constexpr int kServerStartMs = 10000;

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) AppendUtf8(out, c);
  return out;
}

class X11Clipboard final : public Clipboard {
 public:
  explicit X11Clipboard(std::string displayName) : m_displayName(std::move(displayName)) {}
  ~X11Clipboard() override {
    if (!m_display) return;
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
  }

  Result<std::optional<std::string>> Text() override {
    if (Status s = Open(); !s.ok()) return Result<std::optional<std::string>>::Fail(s);
    m_ownerSilent = false;
    // Only what the owner offers is asked for: some owners answer any request with what they
    // have, HTML included.
    const std::optional<std::vector<::Atom>> offered = Targets();
    auto offers = [&](::Atom target) {
      return !offered || std::find(offered->begin(), offered->end(), target) != offered->end();
    };
    if (offers(Intern("UTF8_STRING")))
      if (std::optional<std::string> text = Convert(Intern("UTF8_STRING"))) return Result<std::optional<std::string>>::Of(text);
    if (offers(XA_STRING))
      if (std::optional<std::string> text = Convert(XA_STRING)) return Result<std::optional<std::string>>::Of(Latin1ToUtf8(*text));
    return Result<std::optional<std::string>>::Of(std::nullopt);
  }

  Result<std::optional<std::string>> Html() override {
    if (Status s = Open(); !s.ok()) return Result<std::optional<std::string>>::Fail(s);
    m_ownerSilent = false;
    const ::Atom htmlType = Intern("text/html");
    const std::optional<std::vector<::Atom>> offered = Targets();
    if (offered && std::find(offered->begin(), offered->end(), htmlType) == offered->end())
      return Result<std::optional<std::string>>::Of(std::nullopt);
    std::optional<std::string> html = Convert(htmlType);
    // Browsers offer HTML in UTF-16 with a byte-order mark, others in UTF-8; a terminating zero
    // is not part of the text.
    if (html) {
      *html = DecodeTextFile(*html);
      while (!html->empty() && html->back() == '\0') html->pop_back();
    }
    return Result<std::optional<std::string>>::Of(html);
  }

  Status PutText(std::string_view text) override;

  bool HeldOpen() override { return false; }

 private:
  // A connection of the clipboard's own: its events (the owner's answers) never mix with the
  // events the rest of the backend pumps.
  Status Open() {
    if (m_display) return Status::Ok();
    m_display = XOpenDisplay(m_displayName.c_str());
    if (!m_display) return Status::Fail(Failure::SystemError, "cannot open a clipboard connection to " + m_displayName);
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, m_window, PropertyChangeMask);
    m_property = Intern("TW_CLIPBOARD");
    return Status::Ok();
  }

  ::Atom Intern(const char* name) { return XInternAtom(m_display, name, False); }

  // The next event that `wanted` accepts, reading for at most `limit`; others are dropped.
  // An owner that let one step time out counts as silent for the rest of the read, so that one
  // read never waits longer than kOwnerTimeout for it, whatever targets it would try next.
  bool WaitFor(const std::function<bool(const XEvent&)>& wanted, XEvent& e) {
    if (m_ownerSilent) return false;
    const Clock::time_point deadline = Clock::now() + kOwnerTimeout;
    for (;;) {
      while (XPending(m_display) > 0) {
        XNextEvent(m_display, &e);
        if (wanted(e)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        m_ownerSilent = true;
        return false;
      }
      pollfd p{ConnectionNumber(m_display), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
  }

  // Reads and deletes our property; the type says whether an incremental transfer follows.
  // With `atoms`, a list of 32-bit items comes back as Xlib gives it: one long per item.
  bool TakeProperty(std::string& data, ::Atom& type, bool atoms = false) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(m_display, m_window, m_property, 0, 0x1fffffff, True, AnyPropertyType, &type, &format,
                           &count, &after, &bytes) != Success)
      return false;
    if (bytes && format == 8) data.assign(reinterpret_cast<char*>(bytes), count);
    else if (bytes && format == 32 && atoms) data.assign(reinterpret_cast<char*>(bytes), count * sizeof(long));
    else data.clear();
    if (bytes) XFree(bytes);
    return true;
  }

  // The targets the owner offers; nothing when it does not say (old owners), so that every
  // target is then tried.
  std::optional<std::vector<::Atom>> Targets() {
    std::optional<std::string> list = Convert(Intern("TARGETS"), true);
    if (!list) return std::nullopt;
    std::vector<::Atom> atoms(list->size() / sizeof(long));
    for (size_t i = 0; i < atoms.size(); ++i) {
      long v = 0;
      std::memcpy(&v, list->data() + i * sizeof(long), sizeof v);
      atoms[i] = static_cast<::Atom>(v);
    }
    return atoms;
  }

  // The clipboard converted to `target`; nothing when there is no owner, the owner refuses the
  // target or stops answering.
  std::optional<std::string> Convert(::Atom target, bool atoms = false) {
    const ::Atom clipboard = Intern("CLIPBOARD");
    if (XGetSelectionOwner(m_display, clipboard) == kXNone) return std::nullopt;
    XDeleteProperty(m_display, m_window, m_property);
    XConvertSelection(m_display, clipboard, target, m_property, m_window, CurrentTime);
    XFlush(m_display);
    XEvent e;
    const Window window = m_window;
    if (!WaitFor([&](const XEvent& ev) { return ev.type == SelectionNotify && ev.xselection.requestor == window; }, e))
      return std::nullopt;
    if (e.xselection.property == kXNone) return std::nullopt;
    std::string data;
    ::Atom type = kXNone;
    if (!TakeProperty(data, type, atoms)) return std::nullopt;
    if (type != Intern("INCR")) return data;
    // Incremental: the owner puts one piece at a time, each after we deleted the one before;
    // an empty piece ends it.
    std::string whole;
    const ::Atom property = m_property;
    for (;;) {
      if (!WaitFor([&](const XEvent& ev) {
            return ev.type == PropertyNotify && ev.xproperty.window == window && ev.xproperty.atom == property &&
                   ev.xproperty.state == PropertyNewValue;
          }, e))
        return std::nullopt;
      if (!TakeProperty(data, type)) return std::nullopt;
      if (data.empty()) return whole;
      whole += data;
    }
  }

  std::string m_displayName;
  Display* m_display = nullptr;
  Window m_window = 0;
  ::Atom m_property = 0;
  bool m_ownerSilent = false;  // the owner let a step of the current read time out
};

// The environment of the server: ours, with DISPLAY naming the server we are connected to.
std::vector<std::string> ServerEnvironment(const std::string& displayName) {
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p)
    if (std::strncmp(*p, "DISPLAY=", 8) != 0) env.emplace_back(*p);
  env.push_back("DISPLAY=" + displayName);
  return env;
}

Status SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::Fail(Failure::SystemError, std::string("the clipboard server stopped reading: ") + std::strerror(errno));
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

// The server's answer: "ok" or its reason, read until it closes its end or the time is up.
std::string ReadAnswer(int fd) {
  std::string answer;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kServerStartMs);
  char buf[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return answer.empty() ? "the clipboard server did not answer" : answer;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return answer;
    answer.append(buf, static_cast<size_t>(n));
    if (answer.find('\n') != std::string::npos) return answer.substr(0, answer.find('\n'));
  }
}

}  // namespace

Status X11Clipboard::PutText(std::string_view text) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    return Status::Fail(Failure::SystemError, std::string("cannot start the clipboard server: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Its own session: the server outlives the engine and ignores the terminal's Ctrl+C.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> env = ServerEnvironment(m_displayName);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string name(kClipboardServerName);
  char* argv[] = {name.data(), nullptr};
  pid_t pid = 0;
  const int err = posix_spawn(&pid, "/proc/self/exe", &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(sv[1]);
  if (err != 0) {
    ::close(sv[0]);
    return Status::Fail(Failure::SystemError, std::string("cannot start the clipboard server: ") + std::strerror(err));
  }
  Status sent = SendAll(sv[0], text);
  ::shutdown(sv[0], SHUT_WR);
  std::string answer = ReadAnswer(sv[0]);
  ::close(sv[0]);
  // The process we started hands the serving to a child of its own and ends at once.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!sent.ok()) return sent;
  if (answer != "ok")
    return Status::Fail(Failure::SystemError, "the clipboard was not changed: " + (answer.empty() ? std::string("the clipboard server ended") : answer));
  return Status::Ok();
}

std::unique_ptr<Clipboard> MakeClipboard(Connection& connection) {
  return std::make_unique<X11Clipboard>(connection.name());
}

}  // namespace tw::platform::x11
