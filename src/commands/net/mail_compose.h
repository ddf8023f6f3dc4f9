// Outgoing mail messages built with GMime: the text as a UTF-8 part, files as attachments, names
// and subjects with characters beyond ASCII encoded as mail headers need them.
#pragma once

#include <string>
#include <vector>

namespace tw::net {

struct OutgoingMail {
  std::string fromAddress;
  std::string fromName;
  // Address lists separated by ","; "Name <address>" forms are understood.
  std::string to, cc, bcc;
  std::string subject;
  std::string body;
  std::vector<std::string> attachments;  // paths of existing files
  bool receipt = false;  // ask for a disposition notification to `receiptName` <fromAddress>
  std::string receiptName;
  std::string mailer;    // the X-Mailer header
};

struct ComposedMail {
  // Every address of to, cc and bcc, for the envelope (bcc appears in no header).
  std::vector<std::string> recipients;
  bool ok = false;
  std::string error;  // why the message could not be written
};

// Writes the message, lines ended by CR LF, to `fd` from its current offset.
ComposedMail WriteMail(const OutgoingMail& mail, int fd);

// The addresses of an address list, as an envelope needs them.
std::vector<std::string> AddressesOf(const std::string& list);

// Makes sure GMime is ready; every user calls it first.
void InitMime();

}  // namespace tw::net
