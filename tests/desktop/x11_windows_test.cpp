// The X11 windows and session parts against a real X server and window manager (run through
// with_x.sh): real clients, and every result checked through the server with xprop/xwininfo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11/x11_desktop.h"

// Checks window and session calls against a live X server by asking the same question twice: once
// through the desktop object, once through command-line tools. Client processes supply real
// windows and report their ids over a pipe, and those ids are then the keys for both sides of a
// comparison. The window manager acts in its own time, so the fixture tests mostly wait until a
// new window is listed before they act on it, and poll for results that may lag. The headless
// tests at the end use no fixture; they run the program itself and judge its output and processes.
extern char** environ;

namespace {

using tw::platform::AncestorKind;
using tw::platform::Desktop;
using tw::platform::WindowHandle;
using tw::platform::WindowInfo;
using tw::platform::WindowState;

// Only standard output is collected and the exit status is dropped, so a tool that fails or can't
// be started looks like an empty or short answer. The parsers below turn that into 0, INT_MIN or
// an empty list.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The window ids after "#" in an xprop line, in the order listed.
std::vector<WindowHandle> IdsOf(const std::string& xpropLine) {
  std::vector<WindowHandle> ids;
  size_t hash = xpropLine.find('#');
  // xprop prints no "#" when the property is not set, which counts as no windows.
  if (hash == std::string::npos) return ids;
  std::istringstream in(xpropLine.substr(hash + 1));
  // Base 16 accepts the 0x prefix and stoull stops at the comma that ends a token, so "# 0x1a,
  // 0x2b" gives 26 and 43.
  std::string token;
  while (in >> token) ids.push_back(std::stoull(token, nullptr, 16));
  return ids;
}

// Gives 0 both when the property is missing and when it holds window 0, so no real handle compares
// equal to "nothing active".
WindowHandle ActiveByXprop() {
  std::vector<WindowHandle> ids = IdsOf(Shell("xprop -root _NET_ACTIVE_WINDOW"));
  return ids.empty() ? 0 : ids[0];
}
std::string WmState(WindowHandle w) { return Shell("xprop -id " + std::to_string(w) + " _NET_WM_STATE"); }

WindowHandle ParentByXwininfo(WindowHandle w) {
  std::string tree = Shell("xwininfo -tree -id " + std::to_string(w));
  size_t at = tree.find("Parent window id:");
  // 17 is the length of "Parent window id:"; stoull skips the blank after it and stops behind the
  // hex digits.
  return at == std::string::npos ? 0 : std::stoull(tree.substr(at + 17), nullptr, 16);
}

// The outer frame as the server reports it: the window manager's frame window (the client's
// parent) as xwininfo sees it: left, top, width, height.
std::vector<int> FrameByXwininfo(WindowHandle w) {
  std::string text = Shell("xwininfo -id " + std::to_string(ParentByXwininfo(w)));
  std::vector<int> v;
  for (const char* key : {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"}) {
    size_t at = text.find(key);
    // A label that isn't found gives INT_MIN, which no expected position or size equals, so a
    // vanished window fails the comparison instead of passing as 0.
    v.push_back(at == std::string::npos ? INT_MIN : std::atoi(text.c_str() + at + std::strlen(key)));
  }
  return v;
}

// A window_client process: its windows' ids, ended (stdin closed, then by PID) with the object.
class Client {
 public:
  // If a pipe can't be made, the members keep their initial values: Line() then returns an empty
  // string and the destructor has nothing to close or signal.
  explicit Client(std::vector<std::string> args) {
    args.insert(args.begin(), TW_WINDOW_CLIENT);
    // The pointers lead into the strings of args, which is a by-value parameter and so outlives
    // the spawn. The program's path goes in front as argv[0], and the null ends the array.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads its standard input from one pipe and writes its standard output to the
    // other. It must drop its copy of in[1]: while it held that write end itself, it would never
    // see its input end.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. With out[1] still open here, fgets would block for
    // good after the client exits instead of reporting the end of the output.
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = fdopen(out[0], "r");
  }
  ~Client() {
    if (m_in >= 0) close(m_in);
    // A child that Ended() has already reaped is left alone, because its PID may by now belong to
    // another process. Otherwise waitpid follows the signal so that no zombie stays behind.
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out) fclose(m_out);
  }
  pid_t pid() const { return m_pid; }
  // The next line the client prints (its window ids, then "closed ID").
  std::string Line() {
    char buffer[256];
    // Blocks until the client prints a line; an empty string means that its output has ended.
    if (!m_out || !fgets(buffer, sizeof buffer, m_out)) return {};
    std::string s = buffer;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The client prints its ids only after its windows are mapped, so this call also waits for that.
  // The ids come in the order of the titles. `count` must not exceed the number of titles: stoull
  // throws on the empty line that follows the end of the output.
  std::vector<WindowHandle> Windows(size_t count) {
    std::vector<WindowHandle> ids;
    for (size_t i = 0; i < count; ++i) ids.push_back(std::stoull(Line()));
    return ids;
  }
  // True when the process ended within `ms`.
  bool Ended(int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      // A match here also reaps the child, so m_ended has to be recorded for the destructor. With
      // ms = 5000 there are up to 500 looks, 10 ms apart.
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return m_ended = true;
      usleep(10000);
    }
    return false;
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  FILE* m_out = nullptr;
  bool m_ended = false;
};

// A new object is built for each test, so every test has its own desktop and an empty m_last.
class X11WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    m_desktop = tw::platform::x11::OpenX11Desktop(nullptr, error);
    ASSERT_TRUE(m_desktop) << error;
  }
  tw::platform::Windows& windows() { return m_desktop->windows(); }
  tw::platform::Session& session() { return m_desktop->session(); }

  // Waits on desktop events until `condition` holds; generous, since the window manager acts in
  // its own time.
  bool Eventually(const std::function<bool()>& condition, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      // Events are pumped before the check, so the condition sees what has arrived since the last
      // round. It may run many times and must therefore be harmless to repeat.
      session().Pump();
      if (condition()) return true;
      session().WaitForEvents(50);
    }
    return false;
  }
  // The pointer leads into m_last, which the next call replaces; use it before calling Find again.
  // After a call m_last holds the complete list, and some tests read the stacking order from it.
  const WindowInfo* Find(WindowHandle w) {
    auto list = windows().TopLevel();
    m_last = list.value;
    for (const WindowInfo& info : m_last)
      if (info.handle == w) return &info;
    return nullptr;
  }

  std::unique_ptr<Desktop> m_desktop;
  std::vector<WindowInfo> m_last;
};

TEST_F(X11WindowsTest, TopLevelListsEveryClientFrontToBackWithTitleAndClass) {
  // 309 bytes, to catch a title cut off at a fixed buffer size. The second title mixes scripts, an
  // emoji and a combining accent, and has to come back byte for byte.
  const std::string longTitle = "Long " + std::string(300, 'x') + " end";
  const std::vector<std::string> titles = {"Alpha plain", "Grüße Ωμέγα 日本語 🙂 e\u0301", longTitle};
  Client client(titles);
  std::vector<WindowHandle> ids = client.Windows(3);

  // The engine's order is the window manager's stacking list read through the server, reversed.
  ASSERT_TRUE(Eventually([&] {
    std::vector<WindowHandle> stacking = IdsOf(Shell("xprop -root _NET_CLIENT_LIST_STACKING"));
    // The property lists windows from bottom to top, so A, B, C becomes C, B, A. Both lists are
    // read anew in each round because a window may change between the two reads.
    std::vector<WindowHandle> expected(stacking.rbegin(), stacking.rend());
    auto list = windows().TopLevel();
    std::vector<WindowHandle> got;
    for (const WindowInfo& info : list.value) got.push_back(info.handle);
    return list.ok() && got == expected && got.size() >= 3;
  }));
  for (size_t i = 0; i < ids.size(); ++i) {
    const WindowInfo* info = Find(ids[i]);
    ASSERT_NE(info, nullptr) << titles[i];
    EXPECT_EQ(info->title, titles[i]);
    // This is the second string of the client's class hint, not the instance name "window_client".
    EXPECT_EQ(info->className, "TwTestClient");
    EXPECT_TRUE(info->visible);
    EXPECT_EQ(windows().Title(ids[i]).value, titles[i]);
  }
  // The newest window is in front.
  EXPECT_EQ(m_last.front().handle, ids.back());
}

TEST_F(X11WindowsTest, TitleChangesAndNewWindowsMoveTheChangeCountAndWakeTheWait) {
  Client first({"Before rename"});
  WindowHandle w = first.Windows(1)[0];
  ASSERT_TRUE(Eventually([&] { return Find(w) != nullptr; }));

  uint64_t count = session().ChangeCount();
  // The rename is made by xprop, a separate X client, so the desktop object can learn of it only
  // from the server.
  Shell("xprop -id " + std::to_string(w) + " -f _NET_WM_NAME 8u -set _NET_WM_NAME 'Après rename'");
  ASSERT_TRUE(Eventually([&] { return Find(w) && Find(w)->title == "Après rename"; }));
  EXPECT_NE(session().ChangeCount(), count);

  // A wait for events ends when a window appears, long before its time-out.
  session().Pump();
  // Pumping first takes in what the rename left pending; otherwise an old event could end the wait
  // below.
  count = session().ChangeCount();
  auto start = std::chrono::steady_clock::now();
  Client second({"Second window"});
  session().WaitForEvents(20000);
  // The limit lies well below the 20 s time-out, so a wait that merely ran out fails. The id is
  // read only afterwards: Windows() blocks until the window is mapped, which would put the event
  // before the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  WindowHandle w2 = second.Windows(1)[0];
  ASSERT_TRUE(Eventually([&] { return Find(w2) != nullptr; }));
  EXPECT_NE(session().ChangeCount(), count);
  // Case is ignored beyond ASCII too (È matches è), but the whole title must match: the beginning
  // "Second" finds nothing and gives 0.
  EXPECT_EQ(windows().FindByTitleIgnoringCase("SECOND WINDOW"), w2);
  EXPECT_EQ(windows().FindByTitleIgnoringCase("aPRÈS RENAME"), w);
  EXPECT_EQ(windows().FindByTitleIgnoringCase("Second"), 0u);
}

TEST_F(X11WindowsTest, MoveAndResizeSetTheOuterFrame) {
  Client client({"Frame target"});
  WindowHandle w = client.Windows(1)[0];
  ASSERT_TRUE(Eventually([&] { return Find(w) != nullptr; }));

  auto frame = windows().Frame(w);
  ASSERT_TRUE(frame.ok()) << frame.status.message;
  std::vector<int> x = FrameByXwininfo(w);
  EXPECT_EQ((std::vector<int>{frame.value.left, frame.value.top, frame.value.width(), frame.value.height()}), x);
  // The decorations are part of the frame.
  EXPECT_GT(frame.value.height(), 200);

  ASSERT_TRUE(windows().Move(w, 123, 157).ok());
  // Position and size are compared with the window manager's frame window, not the client's own,
  // since the numbers given to Move and Resize describe the outer frame.
  ASSERT_TRUE(Eventually([&] { return FrameByXwininfo(w)[0] == 123 && FrameByXwininfo(w)[1] == 157; }))
      << FrameByXwininfo(w)[0] << "," << FrameByXwininfo(w)[1];

  tw::platform::Status resized = windows().Resize(w, 511, 333);
  ASSERT_TRUE(resized.ok()) << resized.message;
  ASSERT_TRUE(Eventually([&] { return FrameByXwininfo(w)[2] == 511 && FrameByXwininfo(w)[3] == 333; }))
      << FrameByXwininfo(w)[2] << "x" << FrameByXwininfo(w)[3];
  // Resizing must leave the corner at 123,157, and Frame must report the new values rather than
  // those read at the start.
  x = FrameByXwininfo(w);
  EXPECT_EQ(x[0], 123);
  EXPECT_EQ(x[1], 157);
  frame = windows().Frame(w);
  EXPECT_EQ((std::vector<int>{frame.value.left, frame.value.top, frame.value.width(), frame.value.height()}), x);
}

TEST_F(X11WindowsTest, MaximizeMinimizeAndRestoreShowInTheWindowState) {
  Client client({"State target"});
  WindowHandle w = client.Windows(1)[0];
  ASSERT_TRUE(Eventually([&] { return Find(w) != nullptr; }));

  ASSERT_TRUE(windows().SetState(w, WindowState::Maximize).ok());
  // There is no polling here: the server must already show the new state when SetState returns.
  // Only the listed visibility is waited for further down.
  EXPECT_NE(WmState(w).find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos);
  EXPECT_NE(WmState(w).find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos);

  ASSERT_TRUE(windows().SetState(w, WindowState::Minimize).ok());
  EXPECT_NE(WmState(w).find("_NET_WM_STATE_HIDDEN"), std::string::npos);
  EXPECT_TRUE(Eventually([&] { return Find(w) && !Find(w)->visible; }));
  EXPECT_FALSE(windows().Visible(w));

  // The window was maximized and then minimized, so a single Restore has to undo both; "MAXIMIZED"
  // matches the vertical and the horizontal state.
  ASSERT_TRUE(windows().SetState(w, WindowState::Restore).ok());
  std::string state = WmState(w);
  EXPECT_EQ(state.find("_NET_WM_STATE_HIDDEN"), std::string::npos) << state;
  EXPECT_EQ(state.find("MAXIMIZED"), std::string::npos) << state;
  EXPECT_TRUE(Eventually([&] { return Find(w) && Find(w)->visible; }));
}

TEST_F(X11WindowsTest, ActivateBringsAWindowForwardAndOutOfTheMinimisedState) {
  Client client({"Activate one", "Activate two"});
  std::vector<WindowHandle> ids = client.Windows(2);
  ASSERT_TRUE(Eventually([&] { return Find(ids[0]) && Find(ids[1]); }));

  // The first window comes twice, so that it is also activated after the other one has taken its
  // place. The xprop check follows at once, so Activate must not return before the server names
  // the window as active.
  for (WindowHandle w : {ids[0], ids[1], ids[0]}) {
    ASSERT_TRUE(windows().Activate(w).ok());
    EXPECT_EQ(ActiveByXprop(), w);
    EXPECT_TRUE(Eventually([&] { return windows().Foreground() == w; }));
  }
  ASSERT_TRUE(windows().SetState(ids[1], WindowState::Minimize).ok());
  // No Restore comes in between: Activate itself has to bring the window out of the hidden state.
  ASSERT_TRUE(windows().Activate(ids[1]).ok());
  EXPECT_EQ(ActiveByXprop(), ids[1]);
  EXPECT_EQ(WmState(ids[1]).find("_NET_WM_STATE_HIDDEN"), std::string::npos);
  // The order of the terms matters: Find refreshes m_last before front() is read from it.
  EXPECT_TRUE(Eventually([&] {
    return !m_last.empty() && Find(ids[1]) && m_last.front().handle == ids[1] && Find(ids[1])->visible;
  }));
}

TEST_F(X11WindowsTest, CloseAsksTheApplicationWhichEnds) {
  Client client({"Close me"});
  WindowHandle w = client.Windows(1)[0];
  ASSERT_TRUE(Eventually([&] { return Find(w) != nullptr; }));
  ASSERT_TRUE(windows().Close(w).ok());
  // The client prints this line only on receiving WM_DELETE_WINDOW, so it proves that the window
  // was asked to close and its process not simply killed.
  EXPECT_EQ(client.Line(), "closed " + std::to_string(w));
  EXPECT_TRUE(client.Ended(5000));
  EXPECT_TRUE(Eventually([&] { return Find(w) == nullptr && !windows().Exists(w); }));
  // Closing a window that is gone must report an error.
  EXPECT_FALSE(windows().Close(w).ok());
}

TEST_F(X11WindowsTest, ProcessComesFromTheWindowOrFromTheServer) {
  char self[4096];
  // readlink adds no terminating zero, hence the explicit length. When realpath succeeds its
  // answer wins, because it resolves links in the whole path.
  ssize_t n = readlink(TW_WINDOW_CLIENT, self, sizeof self);
  std::string image = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(TW_WINDOW_CLIENT);
  char resolved[PATH_MAX];
  if (realpath(TW_WINDOW_CLIENT, resolved)) image = resolved;
  for (bool withPid : {true, false}) {
    // With --no-pid the window carries no _NET_WM_PID, so the PID has to come from the server.
    // Both ways must give the PID that posix_spawn returned.
    Client client(withPid ? std::vector<std::string>{"With pid"} : std::vector<std::string>{"--no-pid", "No pid"});
    WindowHandle w = client.Windows(1)[0];
    auto p = windows().Process(w);
    ASSERT_TRUE(p.ok()) << p.status.message;
    EXPECT_EQ(p.value.pid, static_cast<uint32_t>(client.pid())) << "with _NET_WM_PID: " << withPid;
    EXPECT_EQ(p.value.imagePath, image);
  }
}

TEST_F(X11WindowsTest, DescendantsAndAncestorsFollowTheServersTree) {
  Client client({"--children", "2", "--transient", "Owner", "Dialog"});
  std::vector<WindowHandle> ids = client.Windows(2);
  ASSERT_TRUE(Eventually([&] { return Find(ids[0]) && Find(ids[1]); }));

  auto d = windows().Descendants(ids[0]);
  ASSERT_TRUE(d.ok());
  std::vector<std::string> titles;
  for (const WindowInfo& info : d.value) titles.push_back(info.title);
  // Front to back, each child followed by its own descendants.
  EXPECT_EQ(titles, (std::vector<std::string>{"Owner child 2", "Owner child 1", "Owner grandchild"}));
  WindowHandle grandchild = d.value[2].handle;
  EXPECT_EQ(d.value[2].parent, d.value[1].handle);
  EXPECT_TRUE(d.value[2].visible);

  std::vector<WindowHandle> parent{ParentByXwininfo(ids[0])};
  EXPECT_EQ(windows().Ancestor(ids[0], AncestorKind::Parent).value, parent[0]);
  EXPECT_NE(parent[0], ids[0]);  // the window manager's frame
  // Parent goes up one step in the server's tree, whereas Root stops at the client's top-level
  // window and not at the frame around it. RootOwner also follows the transient hint from Dialog
  // to Owner, and a window without an owner is its own.
  EXPECT_EQ(windows().Ancestor(grandchild, AncestorKind::Parent).value, d.value[1].handle);
  EXPECT_EQ(windows().Ancestor(grandchild, AncestorKind::Root).value, ids[0]);
  EXPECT_EQ(windows().Ancestor(ids[1], AncestorKind::Root).value, ids[1]);
  EXPECT_EQ(windows().Ancestor(ids[1], AncestorKind::RootOwner).value, ids[0]);
  EXPECT_EQ(windows().Ancestor(ids[0], AncestorKind::RootOwner).value, ids[0]);
  EXPECT_FALSE(windows().Ancestor(0, AncestorKind::Parent).ok());
}

TEST_F(X11WindowsTest, ScreenSaverIsTurnedOffAndBack) {
  auto timeout = [] {
    std::string q = Shell("xset q");
    // 8 is the length of "timeout:"; -1 stands for no such text and can't be confused with 0,
    // which means off.
    size_t at = q.find("timeout:");
    return at == std::string::npos ? -1 : std::atoi(q.c_str() + at + 8);
  };
  // A known value other than 0 makes the restoring visible. The second DisableScreenSaver returns
  // false and must not overwrite the remembered 600 with the current 0, or the last check would
  // read 0.
  Shell("xset s 600 600");
  ASSERT_EQ(timeout(), 600);
  EXPECT_TRUE(session().DisableScreenSaver());
  EXPECT_EQ(timeout(), 0);
  EXPECT_FALSE(session().DisableScreenSaver());
  session().EnableScreenSaver();
  EXPECT_EQ(timeout(), 600);
  session().WakeScreen();
}

// The headless run starts its own server and window manager and leaves neither behind.
TEST(HeadlessRun, RunsTheScriptAndEndsItsServer) {
  char dir[] = "/tmp/tw-headless-test.XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string script = std::string(dir) + "/ok.scp";
  // The temporary stream is destroyed at the end of this statement, so the script is complete on
  // disk before the fork.
  std::ofstream(script) << "SOWriteLn>ok\nWait>1\nSOWriteLn>done\n";
  std::string out = std::string(dir) + "/out.txt";
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    // execl keeps the PID, so the started processes show `pid` as their parent. _exit is reached
    // only if execl fails, and it skips the exit handlers and buffered output copied from the test
    // process.
    execl(TARNWICK_BINARY, TARNWICK_BINARY, "run", "--headless", script.c_str(), nullptr);
    _exit(127);
  }
  // The engine's children while the script runs: the server and the window manager.
  std::vector<pid_t> started;
  for (int i = 0; i < 300 && started.size() < 2; ++i) {
    // Cleared in every round, so a process seen twice is counted once. The loop ends as soon as
    // both are found or after 300 rounds.
    started.clear();
    for (const std::string& line : [] {
           std::vector<std::string> lines;
           std::istringstream in(Shell("ps -eo pid=,ppid=,comm="));
           for (std::string l; std::getline(in, l);) lines.push_back(l);
           return lines;
         }()) {
      std::istringstream fields(line);
      pid_t p = 0, parent = 0;
      std::string command;
      fields >> p >> parent >> command;
      // The parent must match too, since the server and window manager that the tests themselves
      // run under may have the same names.
      if (parent == pid && (command == "Xvfb" || command == "openbox")) started.push_back(p);
    }
    usleep(10000);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(started.size(), 2u);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "ok\ndone\n");
  // Signal 0 sends nothing and only asks whether the process exists; by now the run has been
  // waited for, so the call has to fail.
  for (pid_t p : started) EXPECT_NE(kill(p, 0), 0) << "process " << p << " is still there";
  Shell(std::string("rm -rf ") + dir);
}

TEST(HeadlessRun, NamesTheMissingPackage) {
  // The PATH setting applies to this one command, so the program starts but its search for Xvfb
  // finds nothing. The message is caught whether it goes to standard output or standard error,
  // because 2>&1 joins them.
  std::string text = Shell(std::string("PATH=/nonexistent ") + TARNWICK_BINARY + " run --headless /dev/null 2>&1");
  EXPECT_NE(text.find("Xvfb is not installed (Debian package: xvfb)"), std::string::npos) << text;
}

}  // namespace
