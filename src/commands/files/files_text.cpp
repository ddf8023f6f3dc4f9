// Whole text files: read, append a line, join two files, comma-separated lines.
#include "commands/files/files_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/atomic_file.h"
#include "fileio/whole_file.h"
#include "interp/text.h"

namespace tw::files {

namespace {

// Reads whole files into memory, appends lines, joins two files and splits comma-separated lines,
// handing failures back as result values. ReadFileBytes does the reading for both ReadFileText and
// ReadFileLines, which differ in how they decode and return what it delivers. Writing goes through
// WriteAll: WriteLine looks at the first two bytes of the target to choose the encoding, then
// appends one prepared buffer and undoes a partial write, while AppendFiles fills a replacement
// file that takes the target's place on commit. No state is kept between calls.
bool HasByteOrderMark(std::string_view b) {
  return b.substr(0, 3) == "\xEF\xBB\xBF" || b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF";
}

int WriteAll(int fd, std::string_view data) {
  // write may take fewer bytes than offered, so each pass drops what was accepted and offers the
  // rest.
  while (!data.empty()) {
    ssize_t w = write(fd, data.data(), data.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(w));
  }
  return 0;
}

// Appends the whole content of `path` to `out` (a file descriptor). 0 or errno.
int CopyInto(const std::string& path, int out) {
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  char buf[1 << 16];
  int err = 0;
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (r == 0) break;
    if ((err = WriteAll(out, std::string_view(buf, static_cast<size_t>(r)))) != 0) break;
  }
  close(in);
  return err;
}

// Only regular files are joined: a device such as /dev/zero would never end.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ReadResult ReadFileBytes(const std::string& path) {
  // Devices and pipes are read too (until their end or the limit): scripts read /proc entries
  // and named pipes this way.
  fileio::ReadResult r = fileio::ReadWholeFile(path, kMaxWholeFileBytes, fileio::FileKinds::AnyReadable);
  ReadResult res;
  res.text = std::move(r.bytes);
  if (r.ok()) return res;
  // A folder, or a path that runs through something that is not a folder, counts as a missing
  // file; the error code is stored in either case.
  bool missing = r.failure == fileio::IoFailure::NotFound || r.failure == fileio::IoFailure::IsFolder ||
                 r.code == ENOTDIR;
  res.status = missing ? ReadStatus::NoFile : ReadStatus::Error;
  res.error = r.code;
  return res;
}

ReadResult ReadFileText(const std::string& path) {
  ReadResult res = ReadFileBytes(path);
  if (res.status != ReadStatus::Ok) return res;
  if (HasByteOrderMark(res.text)) {
    std::string out;
    // Line ends are made uniform here: a marked file holding "a", LF, "b" comes back as "a", CR
    // LF, "b", CR LF, without the mark.
    for (const std::string& line : SplitLines(DecodeTextFile(res.text))) {
      out += line;
      out += "\r\n";
    }
    res.text = std::move(out);
  } else {
    res.text = BytesToUtf8(res.text);
  }
  return res;
}

ReadResult ReadFileLines(const std::string& path, std::vector<std::string>& lines) {
  ReadResult res = ReadFileBytes(path);
  // On a failed read the caller's `lines` keep their old content, so the status must be checked
  // first.
  if (res.status == ReadStatus::Ok) lines = SplitLines(DecodeTextFile(res.text));
  res.text.clear();
  return res;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
  // The decoding loop below trusts each lead byte and reads the following bytes without a bounds
  // check, so it depends on this conversion to valid UTF-8.
  std::string valid = BytesToUtf8(text);
  std::string out;
  out.reserve(valid.size() * 2);
  auto put = [&](uint32_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (size_t i = 0; i < valid.size();) {
    unsigned char c = static_cast<unsigned char>(valid[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if (c < 0xE0) { cp = c & 0x1F; len = 2; }
    else if (c < 0xF0) { cp = c & 0x0F; len = 3; }
    else { cp = c & 0x07; len = 4; }
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      // Code points beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, whose upper
      // bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

namespace {

// Opens `path` for appending, creating it when missing; `created` tells which happened.
int OpenForAppend(const std::string& path, bool& created) {
  for (;;) {
    // O_EXCL makes the open fail when the file exists, so success proves that this call created
    // it. WriteLine relies on that before it removes a file after a failed write.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) {
      created = false;
      return fd;
    }
    // Removed between the two opens: try again.
  }
}

}  // namespace

std::string WriteLine(const std::string& path, std::string_view text, bool unicode, bool noLineEnd) {
  // What the file starts with decides how it continues.
  unsigned char head[2] = {0, 0};
  bool le = false, be = false;
  // The append descriptor is write-only, hence a separate one for looking. O_NONBLOCK keeps the
  // open from waiting for a writer when the path is a named pipe.
  int probe = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (probe >= 0) {
    struct stat st;
    if (fstat(probe, &st) == 0 && S_ISREG(st.st_mode) && read(probe, head, 2) == 2) {
      le = head[0] == 0xFF && head[1] == 0xFE;
      be = head[0] == 0xFE && head[1] == 0xFF;
    }
    close(probe);
  }
  bool created = false;
  int fd = OpenForAppend(path, created);
  if (fd < 0) return std::to_string(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return std::to_string(err);
  }
  const off_t before = st.st_size;
  std::string data;
  if (unicode || le || be) {
    bool bigEndian = be && !le;
    // The mark belongs at offset 0, so it is added just for an empty regular file, whether new or
    // already there.
    if (before == 0 && S_ISREG(st.st_mode)) data = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    data += Utf8ToUtf16(text, bigEndian);
    if (!noLineEnd) data += Utf8ToUtf16("\r\n", bigEndian);
  } else {
    data = text;
    if (!noLineEnd) data += '\n';
  }
  int err = WriteAll(fd, data);
  if (err && S_ISREG(st.st_mode)) {
    // The whole line or nothing: a full disk must not leave half a line, nor a new empty file.
    if (created)
      unlink(path.c_str());
    else if (ftruncate(fd, before) != 0) {
    }
  }
  // An earlier write error takes precedence over one reported by close.
  if (close(fd) != 0 && !err) err = errno;
  return std::to_string(err);
}

int64_t AppendFiles(const std::string& first, const std::string& second, const std::string& target) {
  if (!IsFile(first) || !IsFile(second) || target.empty()) return -1;
  fileio::AtomicWriteOptions options;
  options.links = fileio::Links::ReplaceLink;
  options.newFileMode = 0666;
  options.applyUmask = true;
  fileio::AtomicStart out = fileio::AtomicFile::Begin(target, options);
  if (!out.ok()) return -1;
  int err = CopyInto(first, out.file->fd());
  if (!err) err = CopyInto(second, out.file->fd());
  struct stat st;
  // The size is taken from the open descriptor before the commit. Any error up to here returns
  // without committing, so the target is not replaced by a partial join.
  if (!err && fstat(out.file->fd(), &st) != 0) err = errno;
  if (err || !out.file->Commit().ok()) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::vector<std::string> ParseCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  size_t i = 0;
  // Each pass reads one field and its comma. The line "a,""b""",c, gives three fields: a,"b" then
  // c then an empty one. A quote that is not closed runs to the end of the line.
  for (;;) {
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
    }
    while (i < line.size() && line[i] != ',') field += line[i++];
    fields.push_back(std::move(field));
    if (i >= line.size()) break;
    ++i;  // the comma; a line ending in a comma has a last empty field
    if (i == line.size()) {
      fields.emplace_back();
      break;
    }
  }
  return fields;
}

}  // namespace tw::files
