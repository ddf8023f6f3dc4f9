// Saving downloaded messages' parts, each file written whole or not at all.
#include "commands/net/mail_store.h"

#include <sys/stat.h>

#include <cstring>

#include "fileio/atomic_file.h"

namespace tw::net {

namespace {

bool Exists(const std::string& path) {
  // lstat does not follow links, so a dangling symbolic link also counts as an existing name.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

int NextMessageNumber(const std::string& folder, int from) {
  // A start below 1 becomes 1. With MSG1.TXT and MSG2.TXT present, the result is 3; nothing is
  // created, so the number is not held for the caller.
  int n = from < 1 ? 1 : from;
  while (Exists(InFolder(folder, "MSG" + std::to_string(n) + ".TXT"))) ++n;
  return n;
}

std::string AttachmentPath(const std::string& folder, int n, const std::string& name,
                           const std::set<std::string>& reserved) {
  const std::string prefix = "MSG" + std::to_string(n) + "_";
  // Reserved entries are compared as whole paths, so they must be built with the same folder
  // string.
  auto free = [&](const std::string& path) { return !reserved.count(path) && !Exists(path); };
  std::string path = InFolder(folder, prefix + name);
  if (free(path)) return path;
  // The counter goes before the last dot: for message 3, "a.tar.gz" becomes MSG3_a.tar_1.gz.
  // Without a dot it goes at the end.
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (int k = 1;; ++k) {
    path = InFolder(folder, prefix + stem + "_" + std::to_string(k) + ext);
    if (free(path)) return path;
  }
}

std::string TextPartPath(const std::string& folder, int n, int position) {
  return InFolder(folder, "MSG" + std::to_string(n) + "_BODY" + std::to_string(position) + ".TXT");
}

std::vector<std::string> SaveMailParts(const ParsedMail& mail, const std::string& folder, int n) {
  std::vector<std::string> failures;
  fileio::AtomicWriteOptions options;
  options.newFileMode = 0666;
  options.applyUmask = true;
  // Collected before anything is written, because an attachment may precede the text part whose
  // name it would take. In message 3 with a text part at position 2, an attachment "BODY2.TXT" is
  // saved as MSG3_BODY2_1.TXT.
  std::set<std::string> textPaths;
  for (const MailPart& part : mail.parts())
    if (part.kind == MailPart::Kind::Text) textPaths.insert(TextPartPath(folder, n, part.position));
  for (const MailPart& part : mail.parts()) {
    const std::string path = part.kind == MailPart::Kind::Text ? TextPartPath(folder, n, part.position)
                                                               : AttachmentPath(folder, n, part.fileName, textPaths);
    fileio::AtomicStart start = fileio::AtomicFile::Begin(path, options);
    if (!start.ok() || !start.file) {
      failures.push_back("cannot create " + path);
      continue;
    }
    // Commit runs only when the whole content was written. It comes before the next part's path is
    // chosen, so a second attachment of the same name finds the first on disk and gets a counter.
    if (!mail.WriteContent(part, start.file->fd()) || !start.file->Commit().ok())
      failures.push_back("cannot write " + path);
  }
  return failures;
}

}  // namespace tw::net
