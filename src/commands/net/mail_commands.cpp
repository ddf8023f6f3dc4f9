// Handlers of the mail commands: SMTPSendMail and RetrievePOP3.
#include "commands/net/mail_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "commands/files/files_match.h"
#include "commands/net/mail_compose.h"
#include "commands/net/mail_session.h"
#include "commands/net/mail_split.h"
#include "commands/net/mail_status.h"
#include "commands/net/mail_store.h"
#include "fileio/atomic_file.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/text.h"

namespace tw {

namespace net {

// Splits command parameters and carries out two mail commands: sending a message and saving a
// mailbox as numbered files. Both turn engine settings into a MailServer and run their transfers
// over one MailSession, whose wait function pumps the engine and ends on a stop request. Sending
// composes the whole message in a temporary file before connecting; fetching lists the mailbox,
// then saves, optionally deletes and unpacks one message at a time. Outcomes return through
// variables. SplitMailParams passes the remainder through GetVariable after each comma, so one
// value can supply several later fields.
std::vector<std::string> SplitMailParams(Engine& e, const std::string& params, size_t count) {
  std::vector<std::string> fields;
  const size_t comma = params.find(',');
  fields.push_back(e.GetVariable(std::string_view(params).substr(0, comma)));
  std::string rest = comma == std::string::npos ? std::string() : e.GetVariable(std::string_view(params).substr(comma + 1));
  // For a count of 4 this runs twice, since one field is already taken and the remainder becomes
  // the last. "a,b,c,d,e" therefore ends with the field "d,e" when GetVariable changes nothing,
  // and missing fields still get an entry.
  for (size_t i = 1; i + 1 < count; ++i) {
    const size_t c = rest.find(',');
    fields.push_back(e.GetVariable(std::string_view(rest).substr(0, c)));
    rest = c == std::string::npos ? std::string() : e.GetVariable(std::string_view(rest).substr(c + 1));
  }
  fields.push_back(rest);
  return fields;
}

}  // namespace net

namespace {

#ifndef TARNWICK_VERSION
#define TARNWICK_VERSION "dev"
#endif

constexpr const char* kUnableToConnect = "Unable to connect to server";
constexpr const char* kNoOutputFolder = "Err: Output Directory Does Not Exist";
constexpr const char* kDefaultSenderName = "Tarnwick User";
constexpr int64_t kDefaultPop3TimeoutSeconds = 5;
// What a POP3 server may send: a mailbox listing, and a message, which may exceed the size the
// listing gave it (a server counting bare line ends) by twice that and 64 KiB, never 1 GiB.
constexpr size_t kMaxPop3ListingBytes = size_t{64} << 20;
constexpr int64_t kMaxPop3MessageBytes = int64_t{1} << 30;
constexpr int64_t kListedSizeSlack = 64 << 10;

// run0 is consulted only after HasRun has confirmed that there is a run.
bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

// Text that cannot be read gives 0, the same as a written 0; for POP3_MSGSIZELIMIT that means no
// limit.
int64_t WholeNumber(const std::string& text) {
  int64_t n = 0;
  return TryTextToInt64(std::string(TrimBlanks(text)), n) ? n : 0;
}

// Why a command failed, for the run's log and standard error; never holds a password.
void ReportFailure(Engine& e, const std::string& command, const std::string& server, const std::string& why) {
  const std::string text = command + " " + server + ": " + why;
  e.LogStep(text);
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

// The transfer's wait: turns the pump now and then and ends on the stop request.
std::function<bool()> KeepGoing(Engine& e) {
  // Copies of a std::function copy its captures, so the time sits behind a shared pointer and all
  // copies keep to one 20 ms interval. The stop request is tested on every call, not only after
  // pumping. The engine is held by reference and must outlive the function.
  auto lastPump = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  return [&e, lastPump] {
    const auto now = std::chrono::steady_clock::now();
    if (now - *lastPump >= std::chrono::milliseconds(20)) {
      *lastPump = now;
      e.ProcessMessages();
    }
    return !StopOrExit(e);
  };
}

// Any other setting, an empty one included, selects a connection without TLS.
net::MailTls TlsMode(const std::string& setting) {
  if (setting == "1") return net::MailTls::Implicit;
  if (setting == "2") return net::MailTls::StartTls;
  return net::MailTls::None;
}

void ApplyTlsSettings(Engine& e, net::MailServer& server) {
  // Only the exact text "0" turns certificate checking off.
  server.verifyTls = e.Setting("TLS_VERIFY") != "0";
  if (e.IsSet("SSL_ROOT_CERT")) server.caFile = e.Setting("SSL_ROOT_CERT");
}

std::string HostName() {
  char host[256] = {};
  // One byte is held back from the call, so the zeroed buffer stays terminated even if a long name
  // is cut short.
  if (::gethostname(host, sizeof host - 1) == 0 && host[0]) return host;
  return "localhost";
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The attachment field: a specification with "*" stands for the files it matches, each placed
// before the ones found earlier; the names are separated by ";" and those that name no file are
// left out.
std::vector<std::string> AttachmentFiles(const std::string& field) {
  std::string list = field;
  if (field.find('*') != std::string::npos) {
    const files::FileSpec spec = files::SplitSpec(field);
    const std::vector<files::DirEntry> all = files::ListMatches(spec.folder, spec.mask);
    list.clear();
    // Walking backwards gives the order described above: matches a.txt and b.txt become
    // "b.txt;a.txt", each with the folder in front.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->isDir) continue;
      if (!list.empty()) list += ';';
      list += spec.folder + it->name;
    }
  }
  std::vector<std::string> files;
  size_t start = 0;
  // After the last name `start` is one past the size, which ends the loop. An empty list makes one
  // round with an empty name, which is skipped.
  while (start <= list.size()) {
    size_t semi = list.find(';', start);
    if (semi == std::string::npos) semi = list.size();
    const std::string name = list.substr(start, semi - start);
    if (!name.empty() && IsFile(name)) files.push_back(name);
    start = semi + 1;
  }
  return files;
}

// An unnamed file in the temporary folder, gone when closed.
int AnonymousTempFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  // Not every file system supports O_TMPFILE. The fallback creates a named file and unlinks it at
  // once; its data lives on until the descriptor is closed.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = folder + "/.tarnwick-mail-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

std::string ListSetting(Engine& e, const char* name) {
  if (!e.IsSet(name)) return std::string();
  std::string list = e.Setting(name);
  ReplaceAll(list, ";", ",");
  return list;
}

// SMTPSendMail>recipients,server,sender address,sender name,subject,body,attachments
void vrSendMail(Engine& e, const std::string& params) {
  const std::vector<std::string> f = net::SplitMailParams(e, params, 7);
  net::OutgoingMail mail;
  mail.to = f[0];
  ReplaceAll(mail.to, ";", ",");
  const std::string host(TrimBlanks(f[1]));
  mail.fromAddress = f[2];
  mail.receipt = e.FlagOn("SMTP_RECEIPT");
  // The receipt keeps the name as the script gave it, even when empty, while the sender name falls
  // back to the default.
  mail.receiptName = f[3];
  mail.fromName = f[3].empty() ? kDefaultSenderName : f[3];
  mail.subject = f[4];
  mail.body = f[5];
  mail.attachments = AttachmentFiles(f[6]);
  mail.cc = ListSetting(e, "SMTP_CCLIST");
  mail.bcc = ListSetting(e, "SMTP_BCCLIST");
  mail.mailer = std::string("Tarnwick ") + TARNWICK_VERSION;

  net::MailServer server;
  server.host = host;
  // The TLS mode does not change the default of 25, so a server that listens elsewhere for
  // implicit TLS needs SMTP_PORT.
  server.port = e.IsSet("SMTP_PORT") ? WholeNumber(e.Setting("SMTP_PORT")) : 25;
  server.login = e.FlagOn("SMTP_AUTH");
  if (server.login) {
    server.user = e.Setting("SMTP_USERID");
    server.password = e.Setting("SMTP_PASSWORD");
  }
  server.tls = TlsMode(e.Setting("SMTP_SSL"));
  ApplyTlsSettings(e, server);
  if (e.IsSet("SMTP_TIMEOUT")) server.connectTimeoutSeconds = WholeNumber(e.Setting("SMTP_TIMEOUT"));
  server.heloName = HostName();

  const int fd = AnonymousTempFile();
  // Closes the file on every return below. Being declared before the session, it is destroyed
  // after it, so the descriptor stays open for as long as the session exists.
  FdCloser closer{fd};
  if (fd < 0) {
    const std::string why = std::string("cannot create a temporary file: ") + std::strerror(errno);
    e.PutVariable("SMTP_RESULT", "Error: " + why);
    e.PerformError("SMTPSendMail: " + why);
    return;
  }
  const net::ComposedMail composed = net::WriteMail(mail, fd);
  // Decided before connecting, so a message that cannot be composed or has no recipients never
  // reaches the server.
  if (!composed.ok || composed.recipients.empty()) {
    const std::string why = composed.ok ? std::string("no recipients") : composed.error;
    e.PutVariable("SMTP_RESULT", "Error: " + why);
    e.PerformError("SMTPSendMail: " + why);
    return;
  }
  // Composing has moved the file offset. The size is taken for the upload and the offset put back
  // to the start, or the upload would begin after the text.
  struct stat st {};
  ::fstat(fd, &st);
  ::lseek(fd, 0, SEEK_SET);

  // Must outlive the session, whose progress callback refers to it.
  net::MailStatus status("Sendmail Status", e.Setting("SENDMAIL_STATUS") != "0");
  status.Text("Connecting to " + host);
  net::MailSession session(server, KeepGoing(e), [&](int64_t bytes) { status.Bytes("Transmitted", bytes); });
  net::MailTransfer transfer;
  transfer.mailFrom = mail.fromAddress;
  transfer.recipients = composed.recipients;
  transfer.uploadFd = fd;
  transfer.uploadSize = st.st_size;
  const net::MailOutcome outcome = session.Perform(transfer);
  const net::MailReply& reply = session.LastReply();
  const std::string server_ = host + ":" + std::to_string(server.port);
  // A stop leaves SMTP_RESULT as it was, since only the log is written. A failed connection and a
  // refusal set the variable and are logged; what remains goes to PerformError as well.
  if (outcome.completed) {
    e.PutVariable("SMTP_RESULT", std::to_string(reply.code) + " " + net::ReplyLines(reply));
  } else if (outcome.stopped) {
    ReportFailure(e, "SMTPSendMail", server_, "stopped; the message was not sent");
  } else if (outcome.connectFailed) {
    e.PutVariable("SMTP_RESULT", kUnableToConnect);
    ReportFailure(e, "SMTPSendMail", server_, outcome.error);
  } else if (const net::MailReply* refusal = session.FirstRefusal()) {
    e.PutVariable("SMTP_RESULT", std::to_string(refusal->code) + " " + net::ReplyLines(*refusal));
    ReportFailure(e, "SMTPSendMail", server_, "refused: " + std::to_string(refusal->code) + " " +
                                                  (refusal->lines.empty() ? std::string() : refusal->lines.front()));
  } else {
    // The message may or may not have arrived; the result must not read as a success.
    e.PutVariable("SMTP_RESULT", "Error: " + outcome.error);
    e.PerformError("SMTPSendMail " + server_ + ": " + outcome.error);
  }
}

// RetrievePOP3>server,user,password,output folder
void vrGetMail(Engine& e, const std::string& params) {
  const std::vector<std::string> f = net::SplitMailParams(e, params, 4);
  const std::string host(TrimBlanks(f[0]));
  const std::string& folder = f[3];
  // Checked before any connection is made; POP3_MSGFILES is not touched on this path.
  if (!IsFolder(folder)) {
    e.PutVariable("POP3_RESULT", kNoOutputFolder);
    return;
  }
  net::MailServer server;
  server.pop3 = true;
  server.host = host;
  if (e.IsSet("POP3_PORT")) server.port = WholeNumber(e.Setting("POP3_PORT"));
  server.login = true;
  server.user = f[1];
  server.password = f[2];
  server.connectTimeoutSeconds =
      e.IsSet("POP3_TIMEOUT") ? WholeNumber(e.Setting("POP3_TIMEOUT")) : kDefaultPop3TimeoutSeconds;
  server.tls = TlsMode(e.Setting("POP3_SSL"));
  ApplyTlsSettings(e, server);
  int64_t sizeLimit = 0;
  if (e.IsSet("POP3_MSGSIZELIMIT")) sizeLimit = WholeNumber(e.Setting("POP3_MSGSIZELIMIT"));
  const bool deleteAfter = e.FlagOn("POP3_DELETE");
  const std::string where = host + (server.port > 0 ? ":" + std::to_string(server.port) : std::string());

  net::MailStatus status("POP3 Status", e.Setting("POP3_STATUS") != "0");
  status.Text("Connecting to " + host);
  net::MailSession session(server, KeepGoing(e), [&](int64_t bytes) { status.Bytes("Receiving", bytes); });
  std::string saved;  // "path;" of each saved message, most recent first
  bool ok = true;
  std::string failure;  // what went wrong in the session, for the result
  // Clearing `ok` ends the message loop, and `failure` becomes the text of POP3_RESULT unless the
  // server refused. Errors with local files clear `ok` without setting `failure`, so they appear
  // in the log but not in the result.
  auto fail = [&](const net::MailOutcome& outcome, const std::string& doing) {
    ok = false;
    failure = doing + ": " + outcome.error;
    ReportFailure(e, "RetrievePOP3", where, failure);
  };

  std::string listing;
  net::MailTransfer list;
  list.path = "/";
  bool listingTooLarge = false;
  list.onData = [&](std::string_view data) {
    // This is an assignment, not a comparison: it notes the overflow and makes the function return
    // false, which refuses the data.
    if (listing.size() + data.size() > kMaxPop3ListingBytes) return !(listingTooLarge = true);
    listing.append(data);
    return true;
  };
  net::MailOutcome outcome = session.Perform(list);
  if (listingTooLarge) {
    // With the partial listing gone, the loop below has no messages to fetch.
    listing.clear();
    outcome.error = "the listing is larger than " + std::to_string(kMaxPop3ListingBytes >> 20) + " MiB";
  }
  if (!outcome.completed) fail(outcome, "listing the mailbox");
  // Kept now because every later transfer overwrites `outcome`.
  const bool connected = outcome.completed || !outcome.connectFailed;

  int nextNumber = 1;
  size_t start = 0;
  while (ok && start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line(TrimBlanks(std::string_view(listing).substr(start, end - start)));
    start = end + 1;
    // A line "2 1830" names message 2 with 1830 bytes; a line without a blank is passed over.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string number = line.substr(0, blank);
    const int64_t size = WholeNumber(line.substr(blank + 1));
    // With a limit of 10, a message listed at 10240 bytes or more is skipped, and stays on the
    // server even with POP3_DELETE.
    if (sizeLimit > 0 && size >= sizeLimit * 1024) continue;

    // The search resumes after the last number used instead of at 1.
    nextNumber = net::NextMessageNumber(folder, nextNumber);
    const std::string path = net::InFolder(folder, "MSG" + std::to_string(nextNumber) + ".TXT");
    fileio::AtomicWriteOptions options;
    options.newFileMode = 0666;
    options.applyUmask = true;
    fileio::AtomicStart begun = fileio::AtomicFile::Begin(path, options);
    if (!begun.ok() || !begun.file) {
      ok = false;
      ReportFailure(e, "RetrievePOP3", where, "cannot create " + path + ": " + begun.Reason());
      break;
    }
    status.Text("Retrieving message " + number);
    net::MailTransfer retrieve;
    retrieve.path = "/" + number;
    // A message listed at 10,000 bytes may bring 20,000 + 65,536 = 85,536; with a limit of 50 KB
    // the smaller 51,200 applies. An unreadable size counts as 0 and still allows 65,536.
    int64_t allowed = std::min(kMaxPop3MessageBytes, std::max<int64_t>(size, 0) * 2 + kListedSizeSlack);
    if (sizeLimit > 0) allowed = std::min(allowed, sizeLimit * 1024);
    int64_t received = 0;
    bool tooLarge = false;
    retrieve.onData = [&](std::string_view data) {
      // Counted before writing, so the block that crosses the limit is not appended. A failed
      // append also returns false and ends the transfer.
      received += static_cast<int64_t>(data.size());
      if (received > allowed) return !(tooLarge = true);
      return begun.file->Append(data).ok();
    };
    outcome = session.Perform(retrieve);
    // The session knows only that its data was refused, so the reason is filled in here before the
    // common failure path.
    if (tooLarge) {
      outcome.completed = false;
      outcome.error = "the message is larger than " + std::to_string(allowed) +
                      " bytes (its listed size " + std::to_string(size) +
                      (sizeLimit > 0 ? ", POP3_MSGSIZELIMIT " + std::to_string(sizeLimit) + " KB" : std::string()) +
                      "); nothing of it was kept";
    }
    if (!outcome.completed) {
      fail(outcome, "retrieving message " + number);
      break;
    }
    const fileio::IoResult committed = begun.file->Commit();
    if (!committed.ok()) {
      ok = false;
      ReportFailure(e, "RetrievePOP3", where, "cannot save " + path + ": " + committed.Reason());
      break;
    }
    // Deleted only once it is safe on disk; the server removes it when the session ends well.
    if (deleteAfter) {
      net::MailTransfer dele;
      dele.path = "/" + number;
      dele.customRequest = "DELE";
      dele.noBody = true;
      outcome = session.Perform(dele);
      // A failed deletion stops the loop only at its next test. The message is already on disk, so
      // its parts are still saved and its path is still listed.
      if (!outcome.completed) fail(outcome, "deleting message " + number);
    }
    if (std::unique_ptr<net::ParsedMail> parsed = net::ParsedMail::FromFile(path)) {
      // A part that cannot be saved is only logged; the message itself still counts as saved and
      // the loop goes on.
      for (const std::string& why : net::SaveMailParts(*parsed, folder, nextNumber))
        ReportFailure(e, "RetrievePOP3", where, why);
    }
    // After two messages this holds MSG2.TXT, then MSG1.TXT, each with its folder and a semicolon
    // after it; the last semicolon is removed before POP3_MSGFILES is set.
    saved = path + ";" + saved;
    ++nextNumber;
    // Tested once the message is complete, so a stop between messages loses nothing already saved.
    if (StopOrExit(e)) break;
  }
  // A session that ended well is closed with QUIT here, so that its answer is the result; after
  // a failure libcurl has dropped the connection, and the server keeps every message.
  if (outcome.completed) {
    net::MailTransfer quit;
    quit.customRequest = "QUIT";
    quit.noBody = true;
    session.Perform(quit);
  }
  // A refusal is the server's own text. After any other failure in a session that had begun, the
  // last reply may be an earlier success or nothing at all: the result says what failed instead,
  // as SMTP_RESULT does.
  std::string result = kUnableToConnect;
  const bool refused = session.HadReply() && !session.LastReply().positive;
  // If message 3 times out after earlier commands went well, the result is "Error: retrieving
  // message 3: " and the reason. Without a recorded failure it is the server's last reply,
  // normally the answer to QUIT. A session that never connected keeps the fixed text.
  if (connected && session.HadReply() && (failure.empty() || refused)) result = net::ReplyLines(session.LastReply());
  else if (connected && !failure.empty()) result = "Error: " + failure;
  e.PutVariable("POP3_RESULT", result);
  if (!saved.empty()) saved.pop_back();
  e.PutVariable("POP3_MSGFILES", saved);
}

}  // namespace

void RegisterMailHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrSendMail", vrSendMail},
      {"vrGetMail", vrGetMail},
  };
  r.Add(defs);
}

}  // namespace tw
