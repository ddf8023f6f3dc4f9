// Splitting a received mail message into its text parts and attachments (GMime), with names that
// are safe to create in a folder whatever the message claims.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::net {

struct MailPart {
  enum class Kind { Text, Attachment };
  Kind kind = Kind::Text;
  int position = 0;      // 1-based among all parts of the message, in the order they appear
  std::string fileName;  // attachments: a plain file name (no "/", no control characters)
  void* object = nullptr;  // the part inside the parsed message
};

// Containers nested deeper than this are not looked into.
constexpr int kMaxMailNesting = 64;
// Longest attachment name kept (bytes), so that prefixes and counters still fit a file name.
constexpr size_t kMaxPartNameBytes = 200;

class ParsedMail {
 public:
  // Parses the message in the file at `path`; the file is read while parts are written, so it
  // must stay in place. Null when the file cannot be opened.
  static std::unique_ptr<ParsedMail> FromFile(const std::string& path);
  static std::unique_ptr<ParsedMail> FromBytes(std::string_view bytes);
  ~ParsedMail();
  ParsedMail(const ParsedMail&) = delete;
  ParsedMail& operator=(const ParsedMail&) = delete;

  // Leaf parts of every multipart container, and attached messages as a whole. A message of
  // one text part has that part. Text parts without a file name are text; everything with a
  // file name, marked as attachment, or not text is an attachment.
  const std::vector<MailPart>& parts() const { return m_parts; }

  // Writes a part's content, decoded from its transfer encoding; text parts in UTF-8 (from the
  // charset they name, when it is known). False when writing failed.
  bool WriteContent(const MailPart& part, int fd) const;
  std::string ContentOf(const MailPart& part) const;

 private:
  ParsedMail() = default;
  void Collect(void* object, int depth, int& position);
  void* m_message = nullptr;
  std::vector<MailPart> m_parts;
};

// A name from a message made safe for a file: only its last path component, control
// characters replaced, invalid UTF-8 read as Windows-1252, at most kMaxPartNameBytes (keeping the
// extension). Empty when nothing usable is left.
std::string SafePartName(std::string_view name);

}  // namespace tw::net
