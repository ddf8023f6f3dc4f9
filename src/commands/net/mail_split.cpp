// Splitting received mail with GMime.
#include "commands/net/mail_split.h"

#include <fcntl.h>
#include <gmime/gmime.h>

#include <memory>

#include "commands/net/mail_compose.h"
#include "interp/text.h"

namespace tw::net {

namespace {

// Parses a received message into a flat list of parts and writes out the decoded content of any
// one of them. FromFile and FromBytes both go through ParseStream, then Collect walks the MIME
// tree and fills the list. Each part holds a borrowed pointer into the tree owned by the
// ParsedMail, so it is usable only while that object lives. WriteContent and ContentOf differ only
// in their target and share WritePart.
struct GObjectDeleter {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

// Tells whether text can be written without conversion. A missing charset counts as UTF-8, and so
// does ASCII, whose bytes are the same in UTF-8.
bool IsUtf8Charset(const char* charset) {
  if (!charset) return true;
  const char* canon = g_mime_charset_canon_name(charset);
  return !canon || EqualsNoCase(canon, "utf-8") || EqualsNoCase(canon, "us-ascii") ||
         EqualsNoCase(canon, "ascii");
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(std::string_view s, size_t limit) {
  if (s.size() <= limit) return std::string(s);
  // `end` is the first byte to be dropped; while it is a continuation byte, the cut lies inside a
  // character and moves back. For "aé", 3 bytes long, a limit of 2 moves back to 1 and leaves "a".
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return std::string(s.substr(0, end));
}

// The caller owns the returned message and must release it; it is null when no message could be
// built.
GMimeMessage* ParseStream(GMimeStream* stream) {
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  return g_mime_parser_construct_message(parser.get(), nullptr);
}

}  // namespace

// Reduces a name from the mail to a plain file name: "C:\docs\a.txt" becomes "a.txt". The result
// can be empty, and Collect then makes up a name.
std::string SafePartName(std::string_view raw) {
  std::string name = BytesToUtf8(raw);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  name = std::string(TrimBlanks(name));
  // Tested after trimming, since blanks around ".." would otherwise hide it.
  if (name == "." || name == "..") name.clear();
  if (name.size() > kMaxPartNameBytes) {
    // An extension of up to 16 bytes, dot included, survives the shortening. With ".html" the stem
    // gets 5 bytes less than the limit, so the whole still fits.
    const size_t dot = name.rfind('.');
    std::string ext = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : std::string();
    name = CutUtf8(name, kMaxPartNameBytes - ext.size()) + ext;
  }
  return name;
}

// Null means the file could not be opened. A file that opens but does not parse gives an object
// without parts.
std::unique_ptr<ParsedMail> ParsedMail::FromFile(const std::string& path) {
  InitMime();
  GError* error = nullptr;
  GPtr<GMimeStream> stream(g_mime_stream_fs_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0, &error));
  if (!stream) {
    if (error) g_error_free(error);
    return nullptr;
  }
  std::unique_ptr<ParsedMail> mail(new ParsedMail());
  mail->m_message = ParseStream(stream.get());
  int position = 0;
  if (mail->m_message) mail->Collect(g_mime_message_get_mime_part(GMIME_MESSAGE(mail->m_message)), 0, position);
  return mail;
}

std::unique_ptr<ParsedMail> ParsedMail::FromBytes(std::string_view bytes) {
  InitMime();
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  std::unique_ptr<ParsedMail> mail(new ParsedMail());
  mail->m_message = ParseStream(stream.get());
  int position = 0;
  if (mail->m_message) mail->Collect(g_mime_message_get_mime_part(GMIME_MESSAGE(mail->m_message)), 0, position);
  return mail;
}

ParsedMail::~ParsedMail() {
  if (m_message) g_object_unref(m_message);
}

// Walks the tree depth first. Multiparts take no number themselves: a mixed part holding an
// alternative of two texts and then a PDF yields positions 1, 2 and 3. Anything nested deeper than
// the limit is left out, which bounds the recursion. An embedded message is not entered but listed
// as one attachment.
void ParsedMail::Collect(void* p, int depth, int& position) {
  GMimeObject* object = static_cast<GMimeObject*>(p);
  if (!object || depth > kMaxMailNesting) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int n = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < n; ++i) Collect(g_mime_multipart_get_part(multipart, i), depth + 1, position);
    return;
  }
  MailPart part;
  part.position = ++position;
  part.object = object;
  const char* name = nullptr;
  if (GMIME_IS_PART(object)) {
    name = g_mime_part_get_filename(GMIME_PART(object));
  } else {
    // An embedded message is not a GMimePart, so its name is looked up by hand, first in the
    // disposition and then in the content type.
    name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (!name) name = g_mime_object_get_content_type_parameter(object, "name");
  }
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  const bool attached = disposition && g_mime_content_disposition_is_attachment(disposition);
  // Only text with neither a file name nor an attachment disposition is body text; a named text
  // file is listed as an attachment.
  if (GMIME_IS_TEXT_PART(object) && !name && !attached) {
    part.kind = MailPart::Kind::Text;
  } else {
    part.kind = MailPart::Kind::Attachment;
    part.fileName = name ? SafePartName(name) : std::string();
    // The position keeps made-up names apart, as in "PART2.EML" and "PART3.BIN".
    if (part.fileName.empty())
      part.fileName = "PART" + std::to_string(part.position) + (GMIME_IS_MESSAGE_PART(object) ? ".EML" : ".BIN");
  }
  m_parts.push_back(std::move(part));
}

namespace {

// An embedded message is written whole, headers included; any other part is written with its
// transfer encoding undone. A part without content writes nothing and still counts as success.
bool WritePart(GMimeObject* object, GMimeStream* out) {
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner && g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out) < 0) return false;
    return g_mime_stream_flush(out) == 0;
  }
  if (!GMIME_IS_PART(object)) return true;
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
  if (!content) return true;
  GPtr<GMimeStream> filtered(g_mime_stream_filter_new(out));
  if (GMIME_IS_TEXT_PART(object)) {
    const char* charset = g_mime_text_part_get_charset(GMIME_TEXT_PART(object));
    if (!IsUtf8Charset(charset)) {
      // The filter receives bytes already decoded from base64 or quoted-printable. If no converter
      // exists for the charset, the text goes out unchanged.
      GPtr<GMimeFilter> convert(g_mime_filter_charset_new(charset, "UTF-8"));
      if (convert) g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), convert.get());
    }
  }
  if (g_mime_data_wrapper_write_to_stream(content, filtered.get()) < 0) return false;
  // The charset filter may still hold the end of the text, and this flush pushes it through to
  // `out`.
  return g_mime_stream_flush(filtered.get()) == 0;
}

}  // namespace

bool ParsedMail::WriteContent(const MailPart& part, int fd) const {
  GPtr<GMimeStream> out(g_mime_stream_fs_new(fd));
  // Leaves `fd` open for the caller when the stream is released.
  g_mime_stream_fs_set_owner(GMIME_STREAM_FS(out.get()), FALSE);
  return WritePart(static_cast<GMimeObject*>(part.object), out.get());
}

std::string ParsedMail::ContentOf(const MailPart& part) const {
  GPtr<GMimeStream> out(g_mime_stream_mem_new());
  WritePart(static_cast<GMimeObject*>(part.object), out.get());
  // The array belongs to the stream, so its bytes are copied before `out` goes away. The explicit
  // length keeps zero bytes in binary content.
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

}  // namespace tw::net
