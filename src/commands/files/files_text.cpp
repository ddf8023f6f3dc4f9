// Whole text files: read, append a line, join two files, comma-separated lines.
#include "commands/files/files_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "interp/text.h"

namespace tw::files {

namespace {

bool HasByteOrderMark(std::string_view b) {
  return b.substr(0, 3) == "\xEF\xBB\xBF" || b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF";
}

int WriteAll(int fd, std::string_view data) {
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

// Creates a new file beside `target` with the usual permissions (0666 less the umask); its
// name goes to `tmp`. The descriptor, or -1.
int CreateTempBeside(const std::string& target, std::string& tmp) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = folder + ".tw-append-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

ReadResult ReadFileBytes(const std::string& path) {
  ReadResult res;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = errno;
    bool dir = fd >= 0 && S_ISDIR(st.st_mode);
    if (fd >= 0) close(fd);
    res.status = (dir || err == ENOENT || err == ENOTDIR) ? ReadStatus::NoFile : ReadStatus::Error;
    res.error = err;
    return res;
  }
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxWholeFileBytes) {
    close(fd);
    res.status = ReadStatus::Error;
    res.error = EFBIG;
    return res;
  }
  // Files that report no size (/proc, devices) are read until their end or the limit.
  std::string& b = res.text;
  size_t chunk = 1 << 16;
  for (;;) {
    size_t have = b.size();
    if (have > kMaxWholeFileBytes) {
      res.status = ReadStatus::Error;
      res.error = EFBIG;
      break;
    }
    b.resize(have + chunk);
    ssize_t r = read(fd, b.data() + have, chunk);
    if (r < 0 && errno == EINTR) {
      b.resize(have);
      continue;
    }
    if (r <= 0) {
      b.resize(have);
      if (r < 0) {
        res.status = ReadStatus::Error;
        res.error = errno;
      }
      break;
    }
    b.resize(have + static_cast<size_t>(r));
    if (chunk < (1u << 24)) chunk *= 2;
  }
  close(fd);
  if (res.status != ReadStatus::Ok) b.clear();
  return res;
}

ReadResult ReadFileText(const std::string& path) {
  ReadResult res = ReadFileBytes(path);
  if (res.status != ReadStatus::Ok) return res;
  if (HasByteOrderMark(res.text)) {
    std::string out;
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
  if (res.status == ReadStatus::Ok) lines = SplitLines(DecodeTextFile(res.text));
  res.text.clear();
  return res;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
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
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

std::string WriteLine(const std::string& path, std::string_view text, bool unicode, bool noLineEnd) {
  // What the file starts with decides how it continues.
  unsigned char head[2] = {0, 0};
  bool le = false, be = false;
  int probe = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    if (read(probe, head, 2) == 2) {
      le = head[0] == 0xFF && head[1] == 0xFE;
      be = head[0] == 0xFE && head[1] == 0xFF;
    }
    close(probe);
  }
  if (unicode || le || be) {
    bool bigEndian = be && !le;
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return "-1";
    struct stat st;
    std::string data;
    if (fstat(fd, &st) == 0 && st.st_size == 0) data = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    data += Utf8ToUtf16(text, bigEndian);
    if (!noLineEnd) data += Utf8ToUtf16("\r\n", bigEndian);
    int err = WriteAll(fd, data);
    if (close(fd) != 0 && !err) err = errno;
    return err ? "-1" : "0";
  }
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::to_string(errno);
  std::string data(text);
  if (!noLineEnd) data += '\n';
  int err = WriteAll(fd, data);
  if (close(fd) != 0 && !err) err = errno;
  return std::to_string(err);
}

int64_t AppendFiles(const std::string& first, const std::string& second, const std::string& target) {
  if (!IsFile(first) || !IsFile(second) || target.empty()) return -1;
  std::string tmp;
  int out = CreateTempBeside(target, tmp);
  if (out < 0) return -1;
  int err = CopyInto(first, out);
  if (!err) err = CopyInto(second, out);
  struct stat st;
  if (!err && fstat(out, &st) != 0) err = errno;
  if (close(out) != 0 && !err) err = errno;
  if (!err && rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    unlink(tmp.c_str());
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

std::vector<std::string> ParseCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  size_t i = 0;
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
