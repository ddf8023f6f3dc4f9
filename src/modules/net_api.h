// The network library (libtarnwick_net.so): HTTP, FTP and mail through libcurl, messages through
// GMime.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/net/ftp_client.h"
#include "commands/net/http_client.h"
#include "commands/net/mail_compose.h"
#include "commands/net/mail_session.h"
#include "commands/net/mail_split.h"

namespace tw::modules {

// Each entry is the function of the same name in commands/net/ that the engine's commands call; sessions and parsed messages are
// the library's own objects, which only the library touches.
struct NetApi {
  // Carries calls from the engine's network classes to the library as plain function pointers.
  // Objects with a lifetime become pairs of functions, one that makes the object and one that
  // frees it, with the raw pointer passed to the calls between them. The loader compares the
  // table's size with the one the library was built with, but reordering entries or changing a
  // signature leaves that size unchanged, so there only the version string can tell builds apart.
  net::HttpOutcome (*performHttpRequest)(const net::HttpRequest& request, net::HttpBodySink& sink,
                                         const std::function<bool()>& keepGoing);

  // The caller owns the returned session and must give it back through ftpClose.
  net::FtpSession* (*ftpOpen)(net::FtpServer server, std::function<bool()> keepGoing, net::FtpProgressFn progress);
  void (*ftpClose)(net::FtpSession* session);
  net::FtpOutcome (*ftpList)(net::FtpSession* session, const std::string& folder, const std::string& mask,
                             std::string& listing);
  net::FtpOutcome (*ftpDownload)(net::FtpSession* session, const std::string& folder, const std::string& name,
                                 bool binary, fileio::AtomicFile& file);
  net::FtpOutcome (*ftpUpload)(net::FtpSession* session, const std::string& folder, const std::string& name,
                               bool binary, const std::string& localPath);
  net::FtpOutcome (*ftpCommands)(net::FtpSession* session, const std::string& folder,
                                 const std::vector<std::string>& commands);

  net::ComposedMail (*writeMail)(const net::OutgoingMail& mail, int fd);

  net::MailSession* (*mailOpen)(net::MailServer server, std::function<bool()> keepGoing,
                                std::function<void(int64_t)> onProgress);
  void (*mailClose)(net::MailSession* session);
  net::MailOutcome (*mailPerform)(net::MailSession* session, const net::MailTransfer& transfer);
  // The forwarder returns this reference directly to its own caller, so it must refer to something
  // that outlives the call.
  const net::MailReply& (*mailLastReply)(const net::MailSession* session);
  bool (*mailHadReply)(const net::MailSession* session);
  const net::MailReply* (*mailFirstRefusal)(const net::MailSession* session);
  std::string (*replyLines)(const net::MailReply& reply);

  // The forwarders take nullptr to mean that there is no message; any other result is owned by the
  // caller until freeParsed.
  net::ParsedMail* (*parseFile)(const std::string& path);
  net::ParsedMail* (*parseBytes)(std::string_view bytes);
  void (*freeParsed)(net::ParsedMail* mail);
  // `mail` must be the object that parseFile or parseBytes returned, not the engine's wrapper,
  // although both have the same type.
  bool (*writeContent)(const net::ParsedMail* mail, const net::MailPart& part, int fd);
  std::string (*contentOf)(const net::ParsedMail* mail, const net::MailPart& part);
};

}  // namespace tw::modules
