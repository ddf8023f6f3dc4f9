// Fuzz target: splitting received mail into text parts and attachments. Whatever a message holds,
// every part gets the next position, attachments get names that are safe to create in the
// output folder, and every part's content can be written out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/net/mail_split.h"
#include "interp/text.h"
#include "line_checks.h"

namespace {

bool IsSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.size() > tw::net::kMaxPartNameBytes) return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  return tw::BytesToUtf8(name) == name;  // valid UTF-8
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string fromRaw = tw::net::SafePartName(input.substr(0, input.find('\n')));
  FUZZ_CHECK(fromRaw.empty() || IsSafeName(fromRaw));

  std::unique_ptr<tw::net::ParsedMail> mail = tw::net::ParsedMail::FromBytes(input);
  FUZZ_CHECK(mail != nullptr);
  int position = 0;
  for (const tw::net::MailPart& part : mail->parts()) {
    FUZZ_CHECK(part.position == ++position);
    if (part.kind == tw::net::MailPart::Kind::Attachment) FUZZ_CHECK(IsSafeName(part.fileName));
    else FUZZ_CHECK(part.fileName.empty());
    const std::string content = mail->ContentOf(part);
    FUZZ_CHECK(content.size() <= size * 4 + 1024);
  }
  return 0;
}
