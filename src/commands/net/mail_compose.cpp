// Building outgoing mail with GMime.
#include "commands/net/mail_compose.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "interp/text.h"

namespace tw::net {

namespace {

// Turns an OutgoingMail into a MIME message on a file descriptor and gathers the envelope
// recipients beside it. WriteMail sets the headers, collects the recipients through AddressesOf,
// puts the text part under the message, alone or with the attachments in a multipart, and streams
// the tree out. GMime objects are reference counted: a parent takes its own reference to what is
// added to it, so the GPtr holders give up just theirs on every return path. Both WriteMail and
// AddressesOf go through InitMime before they touch GMime.
struct GObjectDeleter {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

struct GFreeDeleter {
  void operator()(char* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

// The content type of an attachment, from its extension; anything unknown is plain bytes.
std::pair<const char*, const char*> TypeOfFile(const std::string& name) {
  static const struct {
    const char* ext;
    const char* type;
    const char* subtype;
  } kTypes[] = {
      {"txt", "text", "plain"},        {"csv", "text", "csv"},
      {"htm", "text", "html"},         {"html", "text", "html"},
      {"xml", "text", "xml"},          {"json", "application", "json"},
      {"pdf", "application", "pdf"},   {"zip", "application", "zip"},
      {"gz", "application", "gzip"},   {"png", "image", "png"},
      {"jpg", "image", "jpeg"},        {"jpeg", "image", "jpeg"},
      {"gif", "image", "gif"},         {"bmp", "image", "bmp"},
      {"svg", "image", "svg+xml"},     {"doc", "application", "msword"},
      {"xls", "application", "vnd.ms-excel"},
      {"docx", "application", "vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application", "vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"odt", "application", "vnd.oasis.opendocument.text"},
      {"ods", "application", "vnd.oasis.opendocument.spreadsheet"},
      {"eml", "message", "rfc822"},
  };
  // The last dot decides, so "backup.tar.gz" is looked up as "gz" and becomes application/gzip. A
  // name without a dot, or ending in one, matches no entry and falls through to the default.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    const std::string ext = LowerAscii(name.substr(dot + 1));
    for (const auto& t : kTypes)
      if (ext == t.ext) return {t.type, t.subtype};
  }
  return {"application", "octet-stream"};
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flattens the list in order, descending into groups so that their members become plain addresses.
// Duplicates are kept and mailboxes with an empty address are skipped. The null check covers a
// list that did not parse.
void CollectAddresses(InternetAddressList* list, std::vector<std::string>& out) {
  if (!list) return;
  const int n = internet_address_list_length(list);
  for (int i = 0; i < n; ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
      if (addr && *addr) out.emplace_back(addr);
    } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
      CollectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
    }
  }
}

// Adds the addresses of a list to a header of the message.
void AddList(GMimeMessage* message, GMimeAddressType type, const std::string& text) {
  if (TrimBlanks(text).empty()) return;
  GPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, text.c_str()));
  // The list got from the message is borrowed and stays the message's own; the parsed one is
  // released here after its entries are appended. Text that does not parse adds nothing to the
  // header.
  if (parsed) internet_address_list_append(g_mime_message_get_addresses(message, type), parsed.get());
}

std::string DomainOf(const std::string& address) {
  const size_t at = address.rfind('@');
  if (at != std::string::npos && at + 1 < address.size()) return address.substr(at + 1);
  char host[256] = {};
  // One byte less than the buffer is offered, so the zero-filled last byte still ends the string
  // when the host name is cut.
  if (::gethostname(host, sizeof host - 1) == 0 && host[0]) return host;
  return "localhost";
}

}  // namespace

void InitMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

std::vector<std::string> AddressesOf(const std::string& list) {
  InitMime();
  std::vector<std::string> out;
  if (TrimBlanks(list).empty()) return out;
  GPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, list.c_str()));
  CollectAddresses(parsed.get(), out);
  return out;
}

// The recipients are filled in before the attachments are opened, so only `ok` tells whether a
// message was written. An unreadable attachment returns before anything reaches `fd`; a failed
// write can leave part of a message there.
ComposedMail WriteMail(const OutgoingMail& mail, int fd) {
  InitMime();
  ComposedMail result;
  GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, mail.fromName.c_str(),
                             mail.fromAddress.c_str());
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_REPLY_TO, nullptr, mail.fromAddress.c_str());
  AddList(message.get(), GMIME_ADDRESS_TYPE_TO, mail.to);
  AddList(message.get(), GMIME_ADDRESS_TYPE_CC, mail.cc);
  g_mime_message_set_subject(message.get(), mail.subject.c_str(), "UTF-8");
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message.get(), now);
  // A GDateTime is not a GObject, so GPtr cannot hold it; the message keeps its own reference.
  g_date_time_unref(now);
  GText id(g_mime_utils_generate_message_id(DomainOf(mail.fromAddress).c_str()));
  g_mime_message_set_message_id(message.get(), id.get());
  GMimeObject* top = GMIME_OBJECT(message.get());
  if (!mail.mailer.empty()) g_mime_object_set_header(top, "X-Mailer", mail.mailer.c_str(), "UTF-8");
  if (mail.receipt) {
    GPtr<InternetAddress> to(internet_address_mailbox_new(mail.receiptName.c_str(), mail.fromAddress.c_str()));
    GText value(internet_address_to_string(to.get(), nullptr, TRUE));
    g_mime_object_set_header(top, "Disposition-Notification-To", value.get(), "UTF-8");
  }

  // An address given in both to and cc appears twice in the envelope, since nothing removes
  // duplicates here.
  for (const std::string& a : AddressesOf(mail.to)) result.recipients.push_back(a);
  for (const std::string& a : AddressesOf(mail.cc)) result.recipients.push_back(a);
  for (const std::string& a : AddressesOf(mail.bcc)) result.recipients.push_back(a);

  // The text goes in as it is, in UTF-8 (GMime's own setter would recode it to the narrowest
  // charset that holds it).
  GPtr<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
  g_mime_text_part_set_charset(text.get(), "UTF-8");
  GPtr<GMimeStream> bodyStream(g_mime_stream_mem_new_with_buffer(mail.body.data(), mail.body.size()));
  GPtr<GMimeDataWrapper> bodyContent(g_mime_data_wrapper_new_with_stream(bodyStream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  GMimePart* textPart = GMIME_PART(text.get());
  g_mime_part_set_content(textPart, bodyContent.get());
  // This must follow the setting of the content, because GMime scans the content to choose. The
  // 7-bit constraint has a body with characters beyond ASCII encoded as quoted-printable or
  // base64, so it passes servers that accept only 7-bit data.
  g_mime_part_set_content_encoding(
      textPart, g_mime_part_get_best_content_encoding(textPart, GMIME_ENCODING_CONSTRAINT_7BIT));

  if (mail.attachments.empty()) {
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(text.get()));
  } else {
    GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));
    for (const std::string& path : mail.attachments) {
      GError* error = nullptr;
      // Opening each file while the tree is being built means a missing one is found before the
      // output starts. The content object keeps the stream alive until the message is written.
      GPtr<GMimeStream> stream(g_mime_stream_fs_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0, &error));
      if (!stream) {
        result.error = "cannot read " + path + (error ? std::string(": ") + error->message : std::string());
        if (error) g_error_free(error);
        return result;
      }
      const std::string name = BaseName(path);
      const auto [type, subtype] = TypeOfFile(name);
      GPtr<GMimePart> part(g_mime_part_new_with_type(type, subtype));
      GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
      g_mime_part_set_content(part.get(), content.get());
      g_mime_part_set_filename(part.get(), name.c_str());
      // Base64 keeps the file's bytes exact: the CR LF conversion chosen for the output touches
      // only the encoded lines, not the data inside them.
      g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
      g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
    }
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  }

  GMimeFormatOptions* format = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
  GPtr<GMimeStream> out(g_mime_stream_fs_new(fd));
  // Without this the stream would close `fd` when it is released, although the descriptor belongs
  // to the caller.
  g_mime_stream_fs_set_owner(GMIME_STREAM_FS(out.get()), FALSE);
  const ssize_t written = g_mime_object_write_to_stream(top, format, out.get());
  // A write can succeed into a buffer and still fail on the way out, so success needs the flush as
  // well.
  const bool flushed = g_mime_stream_flush(out.get()) == 0;
  g_mime_format_options_free(format);
  if (written < 0 || !flushed) {
    result.error = std::string("cannot write the message: ") + std::strerror(errno);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace tw::net
