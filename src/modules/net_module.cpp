// libtarnwick_net.so: the network clients behind their table.
#include "modules/module_side_host.h"
#include "modules/net_api.h"

namespace tw::modules {

namespace {

using namespace net;

// The session comes back as a bare pointer that the caller owns. It has to go back through the
// table entry that deletes an FtpSession, so that creation and destruction both happen in this
// library.
FtpSession* FtpOpen(FtpServer server, std::function<bool()> keepGoing, FtpProgressFn progress) {
  return new FtpSession(std::move(server), std::move(keepGoing), std::move(progress));
}

// Same ownership as FtpOpen: the entry just after MailOpen in the table ends the session.
MailSession* MailOpen(MailServer server, std::function<bool()> keepGoing, std::function<void(int64_t)> onProgress) {
  return new MailSession(std::move(server), std::move(keepGoing), std::move(onProgress));
}

// The initialisers are matched to NetApi's members by position, so a new entry must take the same
// place in both. The lambdas capture nothing, which lets them convert to plain function pointers;
// each session method gets its object as the first argument. The parsed-mail entries release their
// result, leaving the caller to pass it to the entry that deletes a ParsedMail.
const NetApi kNet{
    &PerformHttpRequest,
    &FtpOpen,
    [](FtpSession* s) { delete s; },
    [](FtpSession* s, const std::string& folder, const std::string& mask, std::string& listing) {
      return s->List(folder, mask, listing);
    },
    [](FtpSession* s, const std::string& folder, const std::string& name, bool binary, fileio::AtomicFile& file) {
      return s->Download(folder, name, binary, file);
    },
    [](FtpSession* s, const std::string& folder, const std::string& name, bool binary, const std::string& local) {
      return s->Upload(folder, name, binary, local);
    },
    [](FtpSession* s, const std::string& folder, const std::vector<std::string>& commands) {
      return s->Commands(folder, commands);
    },
    &WriteMail,
    &MailOpen,
    [](MailSession* s) { delete s; },
    [](MailSession* s, const MailTransfer& transfer) { return s->Perform(transfer); },
    [](const MailSession* s) -> const MailReply& { return s->LastReply(); },
    [](const MailSession* s) { return s->HadReply(); },
    [](const MailSession* s) { return s->FirstRefusal(); },
    &ReplyLines,
    [](const std::string& path) { return ParsedMail::FromFile(path).release(); },
    [](std::string_view bytes) { return ParsedMail::FromBytes(bytes).release(); },
    [](ParsedMail* m) { delete m; },
    [](const ParsedMail* m, const MailPart& part, int fd) { return m->WriteContent(part, fd); },
    [](const ParsedMail* m, const MailPart& part) { return m->ContentOf(part); },
};

}  // namespace

TARNWICK_MODULE_ENTRY(NetApi, kNet)

}  // namespace tw::modules
