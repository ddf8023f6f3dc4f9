// Handlers of the FTP commands: each opens one session, logs in, does its work and quits.
// Results go to FTP_RESULT (and FTP_NUMFILES); no FTP failure is a script error.
#include "commands/net/ftp_commands.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "commands/files/files_match.h"
#include "commands/net/ftp_client.h"
#include "commands/net/ftp_listing.h"
#include "commands/net/ftp_progress.h"
#include "fileio/atomic_file.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

// Turns script commands into FTP work: each handler splits and resolves its parameter text, builds
// a server description from the connection fields and the engine's settings, and refuses remote
// names that hold a line break before any session exists. A Call then ties one session to the
// engine, so that waiting on the network still pumps messages and notices a stop. Outcomes come
// back as values, and handlers turn them into FTP_RESULT text and a log line. Transfers of several
// files share one session, and the registration at the end makes the handlers known by name.
constexpr const char* kSuccess = "Success";
constexpr const char* kNoSuchFile = "No Such File";

// Text that does not parse counts as 0, which callers rely on as a neutral value: port 0 means the
// scheme's default, time-out 0 means no limit and TLS mode 0 means none.
int64_t WholeNumber(const std::string& text) {
  int64_t n = 0;
  return TryTextToInt64(std::string(TrimBlanks(text)), n) ? n : 0;
}

// HasRun is tested first, so run0 is asked for only when there is a run to look at.
bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

// Either character alone counts, not just the CR LF pair that ends an FTP command.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The fields of a command, resolved: host, user, password, port and `extra` more.
std::vector<std::string> ResolvedFields(Engine& e, const std::string& params, size_t count) {
  // The split comes before the variables are resolved, so a comma inside a variable's value cannot
  // shift the later fields.
  std::vector<std::string> fields = SplitPositional(params, count);
  // Fields left out by the script become empty strings, so handlers may index up to count - 1
  // without checking.
  fields.resize(count);
  for (std::string& field : fields) field = e.GetVariable(field);
  return fields;
}

// Reads the first four fields, so `f` must hold at least that many. The host is trimmed, while
// user and password are taken as they are because blanks may belong to them.
net::FtpServer ServerFrom(Engine& e, const std::vector<std::string>& f) {
  net::FtpServer server;
  server.host = std::string(TrimBlanks(f[0]));
  server.user = f[1];
  server.password = f[2];
  server.port = WholeNumber(f[3]);
  server.passive = e.FlagOn("FTP_PASSIVE");
  // The setting is in seconds and the session wants milliseconds: 30 becomes 30000. A negative
  // value is raised to 0, which means no limit.
  if (e.IsSet("FTP_TIMEOUT")) server.timeoutMs = std::max<int64_t>(0, WholeNumber(e.Setting("FTP_TIMEOUT"))) * 1000;
  switch (e.IsSet("FTP_USETLS") ? WholeNumber(e.Setting("FTP_USETLS")) : 0) {
    case 1: server.tls = net::FtpTls::Implicit; break;
    case 2: server.tls = net::FtpTls::Required; break;
    case 3: server.tls = net::FtpTls::Explicit; break;
    default: server.tls = net::FtpTls::None; break;
  }
  // Only the exact value "0" turns certificate checking off; any other text leaves it on.
  server.verifyTls = e.Setting("TLS_VERIFY") != "0";
  if (server.tls != net::FtpTls::None) {
    if (e.IsSet("SSL_ROOT_CERT")) server.caFile = e.Setting("SSL_ROOT_CERT");
    if (e.IsSet("SSL_CERT")) server.certFile = e.Setting("SSL_CERT");
    if (e.IsSet("SSL_KEY")) server.keyFile = e.Setting("SSL_KEY");
  }
  return server;
}

// One command's session with its status display and the engine's pump.
struct Call {
  // Both callbacks capture `this`, so a Call must stay where it was built; the session member,
  // which cannot be copied, keeps it from being copied or moved.
  Call(Engine& e, net::FtpServer s)
      : engine(e),
        server(std::move(s)),
        progress(e.Setting("FTP_STATUS") != "0"),
        session(server, [this] { return KeepGoing(); },
                [this](bool sending, int64_t bytes, const std::string& name) { progress.Update(sending, bytes, name); }) {}

  bool KeepGoing() {
    const auto now = std::chrono::steady_clock::now();
    // The session calls this many times a second, so messages are pumped at most once every 20 ms,
    // while the stop test below runs on every call and ends the step without waiting for the next
    // pump.
    if (now - lastPump >= std::chrono::milliseconds(20)) {
      lastPump = now;
      engine.ProcessMessages();
    }
    return !StopOrExit(engine);
  }

  Engine& engine;
  net::FtpServer server;
  net::FtpProgressLine progress;
  std::chrono::steady_clock::time_point lastPump = std::chrono::steady_clock::now();
  // Must stay the last member: its callbacks use engine, progress and lastPump, which are
  // therefore built before it and outlive it while its destructor quits the connection.
  net::FtpSession session;
};

// What FTP_RESULT holds after a failed step: the server's reply when it refused something;
// otherwise (no reply, or a reply that said yes before the connection, the time-out or the
// certificate check failed) "Error: " and the reason.
std::string FailureText(const net::FtpOutcome& o) {
  // FTP codes from 400 up are refusals. A 550 gives the server's own text, while a time-out after
  // a 230 log-in reply gives "Error: " and the reason, since the 230 explains nothing.
  if (o.replyCode >= 400) return o.reply;
  return "Error: " + o.error;
}

void Report(Engine& e, const char* command, const net::FtpServer& server, std::string why) {
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  // Joins a reply of several lines into one log line: "550-No\r\nsuch file" becomes "550-No such
  // file".
  ReplaceAll(why, "\r\n", " ");
  // A server may echo what it was sent, so the password is masked before the text reaches the log
  // or stderr. An empty password leaves nothing to mask.
  if (!server.password.empty()) ReplaceAll(why, server.password, "****");
  const std::string text = std::string(command) + " " + server.host + ": " + why;
  e.LogStep(text);
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

// Makes the same choice between reply and reason as FailureText, but without the "Error: " prefix,
// as the command and host already lead the line.
void ReportFailure(Engine& e, const char* command, const net::FtpServer& server, const net::FtpOutcome& o) {
  Report(e, command, server, o.replyCode >= 400 ? o.reply : o.error);
}

// stat follows symbolic links, so a link to a folder counts as one. An empty or missing path gives
// false, and the caller then treats it as a file name.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

fileio::AtomicWriteOptions NewFileOptions() {
  fileio::AtomicWriteOptions options;
  // The umask is taken off this mode, so with a umask of 022 a new file gets 0644.
  options.newFileMode = 0666;
  options.applyUmask = true;
  return options;
}

// FTPGetFile>host,user,password,port,local file or folder,remote folder,remote file or mask,mode
void FTPGetFile(Engine& e, const std::string& params) {
  const std::vector<std::string> f = ResolvedFields(e, params, 8);
  const std::string& local = f[4];
  const std::string& folder = f[5];
  const std::string& mask = f[6];
  // Only "I", in either case, selects binary; an empty or unknown mode does not.
  const bool binary = UpperAscii(f[7]) == "I";
  const net::FtpServer server = ServerFrom(e, f);
  if (HasLineBreak(folder) || HasLineBreak(mask)) {
    e.PutVariable("FTP_NUMFILES", "0");
    e.PutVariable("FTP_RESULT", "Error: a remote name holds a line break");
    Report(e, "FTPGetFile", server, "a remote name holds a line break");
    return;
  }
  Call call(e, server);
  std::string listing;
  const net::FtpOutcome listed = call.session.List(folder, mask, listing);
  if (!listed.ok) {
    e.PutVariable("FTP_NUMFILES", "0");
    e.PutVariable("FTP_RESULT", FailureText(listed));
    ReportFailure(e, "FTPGetFile", server, listed);
    return;
  }
  // Folders are dropped, so a mask that matches nothing but folders ends as "No Such File".
  std::vector<net::FtpListEntry> files;
  for (net::FtpListEntry& entry : net::ParseFtpListing(listing))
    if (!entry.isFolder) files.push_back(std::move(entry));
  if (files.empty()) {
    e.PutVariable("FTP_NUMFILES", "0");
    e.PutVariable("FTP_RESULT", kNoSuchFile);
    return;
  }
  // Names the listing gives are in the folder of the mask ("sub/*.txt" lists names in "sub").
  const size_t maskSlash = mask.find_last_of('/');
  const std::string maskFolder = maskSlash == std::string::npos ? "" : mask.substr(0, maskSlash + 1);
  const bool intoFolder = IsFolder(local);
  bool failed = false;  // one failure stays in FTP_RESULT, whatever the later files do
  for (const net::FtpListEntry& entry : files) {
    const std::string remoteName = entry.name.find('/') == std::string::npos ? maskFolder + entry.name : entry.name;
    std::string target = local;
    if (intoFolder) {
      // The name a server lists never leads out of the folder.
      const std::string name = net::LocalNameOf(entry.name);
      if (name.empty()) continue;
      // back() needs a non-empty string, which holds here because IsFolder is false for an empty
      // path.
      if (target.back() != '/') target += '/';
      target += name;
    }
    fileio::AtomicStart start = fileio::AtomicFile::Begin(target, NewFileOptions());
    net::FtpOutcome got;
    if (start.ok() && start.file) {
      got = call.session.Download(folder, remoteName, binary, *start.file);
      // Commit is reached only after a complete transfer, and its own result decides whether the
      // file counts as fetched.
      if (got.ok && start.file->Commit().ok()) {
        if (!failed) e.PutVariable("FTP_RESULT", kSuccess);
        continue;
      }
    }
    // got.ok still true here means that Commit failed; a bad start means that no transfer ran.
    // Clearing the reply code makes FailureText report the local reason instead of the server's
    // last reply.
    if (got.ok || !start.ok() || !start.file) {  // the transfer was not the trouble
      got.ok = false;
      got.replyCode = 0;
      got.error = "cannot write " + target;
    }
    if (!failed) e.PutVariable("FTP_RESULT", FailureText(got));
    failed = true;
    ReportFailure(e, "FTPGetFile", server, got);
    // A stop ends the whole command, whereas any other failure moves on to the next file.
    if (got.stopped) break;
  }
  // Counts the files the listing matched, including those whose transfer failed.
  e.PutVariable("FTP_NUMFILES", std::to_string(files.size()));
}

// FTPPutFile>host,user,password,port,local file or mask,remote folder,remote name,mode
void FTPPutFile(Engine& e, const std::string& params) {
  const std::vector<std::string> f = ResolvedFields(e, params, 8);
  const std::string& local = f[4];
  const std::string& folder = f[5];
  const std::string& remoteName = f[6];
  const bool binary = UpperAscii(f[7]) == "I";
  const net::FtpServer server = ServerFrom(e, f);
  if (HasLineBreak(folder) || HasLineBreak(remoteName)) {
    e.PutVariable("FTP_NUMFILES", "0");
    e.PutVariable("FTP_RESULT", "Error: a remote name holds a line break");
    Report(e, "FTPPutFile", server, "a remote name holds a line break");
    return;
  }
  const files::FileSpec spec = files::SplitSpec(local);
  std::vector<std::string> names;
  // A local name may become the remote name, so names with a line break are left out here, just as
  // typed remote names are refused above.
  for (const files::DirEntry& entry : files::ListMatches(spec.folder, spec.mask))
    if (!entry.isDir && !HasLineBreak(entry.name)) names.push_back(entry.name);

  Call call(e, server);
  int64_t sent = 0;
  if (names.empty()) {
    // Nothing to send: the log-in and the folder are still checked, as a put of files would.
    const net::FtpOutcome checked = call.session.Commands(folder, {});
    e.PutVariable("FTP_RESULT", checked.ok ? kNoSuchFile : FailureText(checked));
    if (!checked.ok) ReportFailure(e, "FTPPutFile", server, checked);
  }
  for (const std::string& name : names) {
    const std::string source = spec.folder + name;
    // The local name is kept only when the script gives no remote name.
    const net::FtpOutcome put = call.session.Upload(folder, remoteName.empty() ? name : remoteName, binary, source);
    if (!put.ok) {
      e.PutVariable("FTP_RESULT", FailureText(put));
      ReportFailure(e, "FTPPutFile", server, put);
      // Unlike FTPGetFile, the first failure ends the command, so FTP_RESULT keeps that failure.
      break;
    }
    e.PutVariable("FTP_RESULT", kSuccess);
    ++sent;
  }
  // Counts finished uploads only: if the second of three files fails, this is "1".
  e.PutVariable("FTP_NUMFILES", std::to_string(sent));
}

// FTPGetDirList>host,user,password,port,output file,remote folder,mask,list mode
void FTPGetDirList(Engine& e, const std::string& params) {
  const std::vector<std::string> f = ResolvedFields(e, params, 8);
  const std::string& output = f[4];
  const std::string& folder = f[5];
  const std::string& mask = f[6];
  // "D" writes the server's lines as they came; any other mode writes just the names, folders
  // included, and drops lines that describe no entry.
  const bool raw = UpperAscii(f[7]) == "D";
  const net::FtpServer server = ServerFrom(e, f);
  if (HasLineBreak(folder) || HasLineBreak(mask)) {
    e.PutVariable("FTP_RESULT", "Error: a remote name holds a line break");
    Report(e, "FTPGetDirList", server, "a remote name holds a line break");
    return;
  }
  std::string listing;
  {
    // The inner block ends the session before the output file is written, so the connection is not
    // held open during local work.
    Call call(e, server);
    const net::FtpOutcome listed = call.session.List(folder, mask, listing);
    if (!listed.ok) {
      e.PutVariable("FTP_RESULT", FailureText(listed));
      ReportFailure(e, "FTPGetDirList", server, listed);
      return;
    }
  }
  std::string text;
  if (raw) {
    for (const std::string& line : net::FtpListingLines(listing)) text += line + "\n";
  } else {
    for (const net::FtpListEntry& entry : net::ParseFtpListing(listing)) text += entry.name + "\n";
  }
  if (!fileio::WriteFileAtomically(output, text, NewFileOptions()).ok()) {
    e.PutVariable("FTP_RESULT", "Error: cannot write " + output);
    Report(e, "FTPGetDirList", server, "cannot write " + output);
    return;
  }
  e.PutVariable("FTP_RESULT", kSuccess);
}

enum class FileAction { Delete, RemoveFolder, MakeFolder, Rename };

// The four management commands: one or two raw commands in the login folder.
void FTPFileAction(Engine& e, const std::string& params, FileAction action, const char* command) {
  // Only a rename has a sixth field; f[5] is read in that case alone.
  const std::vector<std::string> f = ResolvedFields(e, params, action == FileAction::Rename ? 6 : 5);
  const net::FtpServer server = ServerFrom(e, f);
  std::vector<std::string> commands;
  switch (action) {
    case FileAction::Delete: commands = {"DELE " + f[4]}; break;
    case FileAction::RemoveFolder: commands = {"RMD " + f[4]}; break;
    case FileAction::MakeFolder: commands = {"MKD " + f[4]}; break;
    // RNTO is valid only straight after an accepted RNFR. Commands stops at the first refusal, so
    // a missing old name means RNTO is never sent.
    case FileAction::Rename: commands = {"RNFR " + f[4], "RNTO " + f[5]}; break;
  }
  for (const std::string& c : commands) {
    if (HasLineBreak(c)) {
      // A line break would let a name carry commands of its own.
      e.PutVariable("FTP_RESULT", "Error: a remote name holds a line break");
      Report(e, command, server, "a remote name holds a line break");
      return;
    }
  }
  Call call(e, server);
  const net::FtpOutcome done = call.session.Commands("", commands);
  e.PutVariable("FTP_RESULT", done.ok ? kSuccess : FailureText(done));
  if (!done.ok) ReportFailure(e, command, server, done);
}

// FTPDelFile>host,user,password,port,remote file
void FTPDelFile(Engine& e, const std::string& params) { FTPFileAction(e, params, FileAction::Delete, "FTPDelFile"); }
// FTPRemoveDir>host,user,password,port,remote folder
void FTPRemoveDir(Engine& e, const std::string& params) {
  FTPFileAction(e, params, FileAction::RemoveFolder, "FTPRemoveDir");
}
// FTPMakeDir>host,user,password,port,remote folder
void FTPMakeDir(Engine& e, const std::string& params) { FTPFileAction(e, params, FileAction::MakeFolder, "FTPMakeDir"); }
// FTPRenameFile>host,user,password,port,old name,new name
void FTPRenameFile(Engine& e, const std::string& params) {
  FTPFileAction(e, params, FileAction::Rename, "FTPRenameFile");
}

}  // namespace

void RegisterFtpHandlers(HandlerRegistry& r) {
  // Every handler added here must keep the password at index 2, because the loop below marks that
  // field as secret for the whole table.
  static const HandlerDef defs[] = {
      {"FTPGetFile", FTPGetFile},       {"FTPPutFile", FTPPutFile},     {"FTPGetDirList", FTPGetDirList},
      {"FTPDelFile", FTPDelFile},       {"FTPRemoveDir", FTPRemoveDir}, {"FTPMakeDir", FTPMakeDir},
      {"FTPRenameFile", FTPRenameFile},
  };
  r.Add(defs);
  // The password, third field of every FTP command, stays out of the run's log.
  for (const HandlerDef& d : defs) r.AddSecretField(d.name, 2);
}

}  // namespace tw
