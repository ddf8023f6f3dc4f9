// Where a downloaded mailbox goes: MSGn.TXT for each message (n the first free number), its text
// parts as MSGn_BODYp.TXT and its attachments under their own names, made unique.
#pragma once

#include <string>
#include <vector>

#include "commands/net/mail_split.h"

namespace tw::net {

// `folder` and `name` joined by one "/".
std::string InFolder(const std::string& folder, const std::string& name);

// The smallest n >= `from` for which `folder`/MSGn.TXT does not exist.
int NextMessageNumber(const std::string& folder, int from);

// `folder`/MSGn_name, or, when that exists, MSGn_stem_k.ext with the smallest free k >= 1.
std::string AttachmentPath(const std::string& folder, int n, const std::string& name);

// Saves every text part and attachment of message n; returns the reasons of the parts that
// could not be written (the others are written all the same).
std::vector<std::string> SaveMailParts(const ParsedMail& mail, const std::string& folder, int n);

}  // namespace tw::net
