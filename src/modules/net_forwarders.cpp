// The engine's side of the network clients: loads libtarnwick_net.so on the first transfer.
// Sessions and parsed messages here only hold the library's own objects.
#include <cstdio>

#include "modules/module_loader.h"
#include "modules/net_api.h"

namespace tw::net {

namespace {

// The library's table, or nullptr with `error` saying why the network commands cannot work.
const modules::NetApi* Api(std::string* error = nullptr) {
  // Implements the engine's network classes and functions by passing their calls to the network
  // library's table. Api gets that table from LoadModule, which remembers its answer, so asking
  // again for each call costs a locked lookup rather than another load. A session or message here
  // wraps a second object of the same class made by the library: the constructor or factory
  // obtains it, the methods pass it on, and the destructor hands it back. When the library is
  // unavailable, callers get an outcome with the reason, an empty value or nullptr.
  std::string why;
  auto api = static_cast<const modules::NetApi*>(modules::LoadModule("net", sizeof(modules::NetApi), why));
  if (!api && error) *error = "the network commands are not available: " + why;
  return api;
}

}  // namespace

HttpOutcome PerformHttpRequest(const HttpRequest& request, HttpBodySink& sink, const std::function<bool()>& keepGoing) {
  HttpOutcome outcome;
  // Api puts the reason into outcome.error when it finds no table, so the default outcome returned
  // below already carries it.
  if (const modules::NetApi* api = Api(&outcome.error)) return api->performHttpRequest(request, sink, keepGoing);
  return outcome;
}

struct FtpSession::State {
  // Owned by this session and freed only through ftpClose. It stays nullptr when the library is
  // unavailable, which sends each transfer method to NoSession.
  FtpSession* real = nullptr;
  std::string error;  // why there is no session
};

namespace {

FtpOutcome NoSession(const FtpSession::State& s) {
  FtpOutcome outcome;
  outcome.error = s.error;
  return outcome;
}

}  // namespace

FtpSession::FtpSession(FtpServer server, std::function<bool()> keepGoing, FtpProgressFn progress)
    : m_state(std::make_unique<State>()) {
  if (const modules::NetApi* api = Api(&m_state->error))
    m_state->real = api->ftpOpen(std::move(server), std::move(keepGoing), std::move(progress));
}

FtpSession::~FtpSession() {
  // The table needs no check here or in the methods: `real` is set only after the table was found,
  // and LoadModule gives the same answer every time.
  if (m_state->real) Api()->ftpClose(m_state->real);
}

FtpOutcome FtpSession::List(const std::string& folder, const std::string& mask, std::string& listing) {
  return m_state->real ? Api()->ftpList(m_state->real, folder, mask, listing) : NoSession(*m_state);
}

FtpOutcome FtpSession::Download(const std::string& folder, const std::string& name, bool binary,
                                fileio::AtomicFile& file) {
  return m_state->real ? Api()->ftpDownload(m_state->real, folder, name, binary, file) : NoSession(*m_state);
}

FtpOutcome FtpSession::Upload(const std::string& folder, const std::string& name, bool binary,
                              const std::string& localPath) {
  return m_state->real ? Api()->ftpUpload(m_state->real, folder, name, binary, localPath) : NoSession(*m_state);
}

FtpOutcome FtpSession::Commands(const std::string& folder, const std::vector<std::string>& commands) {
  return m_state->real ? Api()->ftpCommands(m_state->real, folder, commands) : NoSession(*m_state);
}

ComposedMail WriteMail(const OutgoingMail& mail, int fd) {
  ComposedMail composed;
  if (const modules::NetApi* api = Api(&composed.error)) return api->writeMail(mail, fd);
  return composed;
}

struct MailSession::State {
  MailSession* real = nullptr;
  std::string error;
  // LastReply returns a reference, so the empty reply has to live as long as the session rather
  // than be a temporary.
  MailReply none;  // the reply of a session that never was
};

MailSession::MailSession(MailServer server, std::function<bool()> keepGoing, std::function<void(int64_t)> onProgress)
    : m_state(std::make_unique<State>()) {
  if (const modules::NetApi* api = Api(&m_state->error))
    m_state->real = api->mailOpen(std::move(server), std::move(keepGoing), std::move(onProgress));
}

MailSession::~MailSession() {
  if (m_state->real) Api()->mailClose(m_state->real);
}

MailOutcome MailSession::Perform(const MailTransfer& transfer) {
  if (m_state->real) return Api()->mailPerform(m_state->real, transfer);
  MailOutcome outcome;
  // Without a session nothing was ever connected, so callers see a failed connection together with
  // the loader's reason.
  outcome.connectFailed = true;
  outcome.error = m_state->error;
  return outcome;
}

const MailReply& MailSession::LastReply() const {
  return m_state->real ? Api()->mailLastReply(m_state->real) : m_state->none;
}

// The null test comes first, so the table is not touched when there is no session.
bool MailSession::HadReply() const { return m_state->real && Api()->mailHadReply(m_state->real); }

const MailReply* MailSession::FirstRefusal() const {
  return m_state->real ? Api()->mailFirstRefusal(m_state->real) : nullptr;
}

std::string ReplyLines(const MailReply& reply) {
  // Takes no session that would prove the library is loaded, so the table is checked here; without
  // it the text is empty.
  const modules::NetApi* api = Api();
  return api ? api->replyLines(reply) : std::string();
}

namespace {

// The library's parse of a message, or nullptr (said on standard error when the library is missing).
template <class Parse>
ParsedMail* ParseInLibrary(const Parse& parse) {
  std::string error;
  const modules::NetApi* api = Api(&error);
  if (!api) std::fprintf(stderr, "tarnwick: %s\n", error.c_str());
  // Only a missing library is reported above; a nullptr from the parse itself passes to the caller
  // without a message.
  return api ? parse(*api) : nullptr;
}

}  // namespace

std::unique_ptr<ParsedMail> ParsedMail::FromFile(const std::string& path) {
  ParsedMail* real = ParseInLibrary([&](const modules::NetApi& api) { return api.parseFile(path); });
  if (!real) return nullptr;
  std::unique_ptr<ParsedMail> mail(new ParsedMail());
  // The wrapper keeps the library's ParsedMail in its own message pointer; the destructor and the
  // content methods cast it back to that type.
  mail->m_message = real;
  mail->m_parts = real->parts();
  return mail;
}

std::unique_ptr<ParsedMail> ParsedMail::FromBytes(std::string_view bytes) {
  ParsedMail* real = ParseInLibrary([&](const modules::NetApi& api) { return api.parseBytes(bytes); });
  if (!real) return nullptr;
  std::unique_ptr<ParsedMail> mail(new ParsedMail());
  mail->m_message = real;
  mail->m_parts = real->parts();
  return mail;
}

ParsedMail::~ParsedMail() {
  // The library frees the object it made; deleting the wrapper alone would leave that object
  // behind.
  if (m_message) Api()->freeParsed(static_cast<ParsedMail*>(m_message));
}

bool ParsedMail::WriteContent(const MailPart& part, int fd) const {
  // FromFile and FromBytes hand out a mail only after setting m_message, so the table is known to
  // exist by now.
  return Api()->writeContent(static_cast<const ParsedMail*>(m_message), part, fd);
}

std::string ParsedMail::ContentOf(const MailPart& part) const {
  return Api()->contentOf(static_cast<const ParsedMail*>(m_message), part);
}

}  // namespace tw::net
