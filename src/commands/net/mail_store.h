// Where a downloaded mailbox goes: MSGn.TXT for each message (n the first free number), its text
// parts as MSGn_BODYp.TXT and its attachments under their own names, made unique.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "commands/net/mail_split.h"

namespace tw::net {

// `folder` and `name` joined by one "/".
std::string InFolder(const std::string& folder, const std::string& name);

// The smallest n >= `from` for which `folder`/MSGn.TXT does not exist.
int NextMessageNumber(const std::string& folder, int from);

// `folder`/MSGn_name, or, when that exists or is in `reserved`, MSGn_stem_k.ext with the
// smallest k >= 1 that is free and not reserved.
std::string AttachmentPath(const std::string& folder, int n, const std::string& name,
                           const std::set<std::string>& reserved = {});

// The file of text part `position` of message n: MSGn_BODYposition.TXT.
std::string TextPartPath(const std::string& folder, int n, int position);

// Saves every text part and attachment of message n; returns the reasons of the parts that
// could not be written (the others are written all the same). The names of the message's text
// parts are the engine's: an attachment whose own name is one of them gets a counter, so that
// no part takes another's file.
std::vector<std::string> SaveMailParts(const ParsedMail& mail, const std::string& folder, int n);

}  // namespace tw::net
