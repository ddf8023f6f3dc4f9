// Reading one line of a text file by number, with remembered line positions.
#include "commands/files_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <vector>

#include "interp/text.h"

namespace tw::files {

namespace {

constexpr uint64_t kCheckpointSpacing = 16 << 10;
constexpr size_t kChunk = 64 << 10;
constexpr size_t kCachedFiles = 4;

enum class Encoding { Ansi, Utf8Bom, Utf16LE, Utf16BE };

struct FileKey {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  bool SameFile(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
  bool SameVersion(const FileKey& o) const {
    return SameFile(o) && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// Line `line` starts at byte `offset`.
struct LinePos {
  int64_t line = 1;
  uint64_t offset = 0;
};

struct IndexedFile {
  FileKey key;
  Encoding enc = Encoding::Ansi;
  unsigned unit = 1;             // bytes per code unit
  std::vector<LinePos> marks;    // checkpoints, ascending
  LinePos frontier;              // furthest line start found
  LinePos cursor;                // the line after the last one read
  bool complete = false;         // frontier is the end: the file has frontier.line - 1 lines
  bool recent = false;           // modified shortly before it was indexed: not kept
};

// File systems stamp times from a coarse clock (a few milliseconds, up to two seconds on some):
// a file changed again within the same tick keeps its time stamp. An index of a file whose
// modification time lies this close to the moment of indexing is used for one read only, so a
// rewrite in the same tick (even of a new file that reused the inode) is never missed.
constexpr int64_t kRecentNs = 3'000'000'000;

int64_t Ns(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Buffered reads at arbitrary offsets of an open file of known size.
class Reader {
 public:
  Reader(int fd, uint64_t size, const std::function<bool()>& stop)
      : m_fd(fd), m_size(size), m_stop(stop), m_buf(Buffer()) {}
  // Bytes available at `pos` (none at the end of the file, on an error or after a stop).
  const char* At(uint64_t pos, size_t& n) {
    if (pos >= m_size || m_error || m_stopped) {
      n = 0;
      return nullptr;
    }
    if (pos < m_start || pos >= m_start + m_len) {
      if (m_stop && m_stop()) {
        m_stopped = true;
        n = 0;
        return nullptr;
      }
      ssize_t r;
      do r = pread(m_fd, m_buf, kChunk, static_cast<off_t>(pos));
      while (r < 0 && errno == EINTR);
      m_len = 0;
      m_lfFrom = m_lfAt = 0;
      if (r <= 0) {
        m_error = r < 0 ? errno : 0;
        m_size = pos;  // the file ends here as far as this read goes
        n = 0;
        return nullptr;
      }
      m_len = static_cast<size_t>(r);
      m_start = pos;
    }
    n = static_cast<size_t>(m_start + m_len - pos);
    return m_buf + (pos - m_start);
  }
  // Offset of the first LF at or after `pos` in the buffer (the buffer's end when there is
  // none). Remembers the last answer, so a run of CR-only lines does not search the rest of the
  // buffer again for every line.
  uint64_t NextLf(uint64_t pos) {
    if (!(m_lfFrom <= pos && pos <= m_lfAt && m_lfAt > 0)) {
      const char* p = m_buf + (pos - m_start);
      const void* lf = memchr(p, '\n', static_cast<size_t>(m_start + m_len - pos));
      m_lfFrom = pos;
      m_lfAt = lf ? pos + static_cast<uint64_t>(static_cast<const char*>(lf) - p) : m_start + m_len;
    }
    return m_lfAt;
  }
  uint64_t size() const { return m_size; }
  int error() const { return m_error; }
  bool stopped() const { return m_stopped; }

 private:
  int m_fd;
  uint64_t m_size;
  const std::function<bool()>& m_stop;
  // One buffer for every read, kept for the engine's life: fresh 64 KiB for each line would
  // cost more than the line.
  static char* Buffer() {
    static std::unique_ptr<char[]> buf(new char[kChunk]);
    return buf.get();
  }
  char* m_buf;
  uint64_t m_start = 0;
  size_t m_len = 0;
  uint64_t m_lfFrom = 0, m_lfAt = 0;
  int m_error = 0;
  bool m_stopped = false;
};

inline unsigned UnitAt(const char* p, Encoding enc) {
  unsigned char a = static_cast<unsigned char>(p[0]);
  if (enc == Encoding::Ansi || enc == Encoding::Utf8Bom) return a;
  unsigned char b = static_cast<unsigned char>(p[1]);
  return enc == Encoding::Utf16LE ? (b << 8 | a) : (a << 8 | b);
}

// Moves `pos` from the start of a line to the start of the next one (or the end of the file),
// appending the line's bytes to `content` when given. False when the line is too long.
bool PassLine(const IndexedFile& f, Reader& r, uint64_t& pos, std::string* content) {
  const unsigned u = f.unit;
  for (;;) {
    size_t n;
    const char* p = r.At(pos, n);
    n -= n % u;
    if (n == 0) return true;
    size_t i = 0;
    if (u == 1) {
      size_t lim = static_cast<size_t>(r.NextLf(pos) - pos);
      const void* cr = memchr(p, '\r', lim);
      i = cr ? static_cast<size_t>(static_cast<const char*>(cr) - p) : lim;
    } else {
      while (i < n) {
        unsigned c = UnitAt(p + i, f.enc);
        if (c == '\n' || c == '\r') break;
        i += u;
      }
    }
    if (content) {
      if (content->size() + i > kMaxLineBytes) return false;
      content->append(p, i);
    }
    pos += i;
    if (i < n) {
      bool cr = UnitAt(p + i, f.enc) == '\r';
      pos += u;
      if (cr) {
        size_t m;
        const char* q = r.At(pos, m);
        if (m >= u && UnitAt(q, f.enc) == '\n') pos += u;
      }
      return true;
    }
  }
}

// Records that line `line` starts at `pos`, extending the frontier and the checkpoints.
void Learn(IndexedFile& f, int64_t line, uint64_t pos) {
  if (line <= f.frontier.line) return;
  f.frontier = {line, pos};
  if (pos - f.marks.back().offset >= kCheckpointSpacing) f.marks.push_back({line, pos});
}

Encoding DetectEncoding(int fd, uint64_t& dataStart) {
  unsigned char b[3] = {0, 0, 0};
  ssize_t n;
  do n = pread(fd, b, 3, 0);
  while (n < 0 && errno == EINTR);
  dataStart = 0;
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    dataStart = 3;
    return Encoding::Utf8Bom;
  }
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    dataStart = 2;
    return Encoding::Utf16LE;
  }
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    dataStart = 2;
    return Encoding::Utf16BE;
  }
  return Encoding::Ansi;
}

std::string DecodeLine(Encoding enc, const std::string& bytes) {
  switch (enc) {
    case Encoding::Utf16LE: return DecodeTextFile("\xFF\xFE" + bytes);
    case Encoding::Utf16BE: return DecodeTextFile("\xFE\xFF" + bytes);
    default: return BytesToUtf8(bytes);
  }
}

std::list<IndexedFile>& Cache() {
  static std::list<IndexedFile> cache;  // most recently used first
  return cache;
}

// The remembered entry for this file version, a fresh one when the file is new or changed.
IndexedFile& Lookup(const FileKey& key, int fd) {
  std::list<IndexedFile>& cache = Cache();
  auto it = std::find_if(cache.begin(), cache.end(),
                         [&](const IndexedFile& f) { return f.key.SameFile(key); });
  if (it != cache.end()) {
    cache.splice(cache.begin(), cache, it);
    if (cache.front().key.SameVersion(key) && !cache.front().recent) return cache.front();
    cache.pop_front();
  }
  IndexedFile f;
  f.key = key;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  f.recent = Ns(key.mtime) > Ns(now) - kRecentNs;
  uint64_t start = 0;
  f.enc = DetectEncoding(fd, start);
  f.unit = (f.enc == Encoding::Utf16LE || f.enc == Encoding::Utf16BE) ? 2 : 1;
  f.marks.push_back({1, start});
  f.frontier = f.cursor = {1, start};
  cache.push_front(std::move(f));
  if (cache.size() > kCachedFiles) cache.pop_back();
  return cache.front();
}

// The known line start nearest before or at `number`.
LinePos StartFor(const IndexedFile& f, int64_t number) {
  auto it = std::upper_bound(f.marks.begin(), f.marks.end(), number,
                             [](int64_t n, const LinePos& p) { return n < p.line; });
  LinePos best = *(it - 1);
  for (const LinePos& p : {f.cursor, f.frontier})
    if (p.line <= number && p.line > best.line) best = p;
  return best;
}

}  // namespace

void ClearLineCache() { Cache().clear(); }

LineResult ReadLine(const std::string& path, int64_t number, const std::function<bool()>& stopRequested) {
  LineResult res;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    res.error = errno;
    res.status = (errno == ENOENT || errno == ENOTDIR) ? LineStatus::NoFile : LineStatus::Error;
    return res;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    res.error = errno;
    res.status = S_ISDIR(st.st_mode) ? LineStatus::NoFile : LineStatus::Error;
    close(fd);
    return res;
  }
  FileKey key{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  IndexedFile& f = Lookup(key, fd);
  // Files that report no size (/proc and the like) are read to their end every time.
  const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
  if (!sized) {
    f.marks.resize(1);
    f.frontier = f.cursor = f.marks[0];
    f.complete = false;
  }
  Reader r(fd, sized ? static_cast<uint64_t>(st.st_size) : UINT64_MAX, stopRequested);
  auto finish = [&](LineStatus status) {
    close(fd);
    if (r.stopped()) {
      res.status = LineStatus::Stopped;
    } else if (r.error()) {
      res.status = LineStatus::Error;
      res.error = r.error();
      f.marks.resize(1);
      f.frontier = f.cursor = f.marks[0];
      f.complete = false;
    } else {
      res.status = status;
    }
    if (res.status != LineStatus::Ok) res.text.clear();
    return res;
  };

  if (f.complete && number >= f.frontier.line) return finish(LineStatus::Eof);
  LinePos at = StartFor(f, number);
  uint64_t pos = at.offset;
  int64_t line = at.line;
  auto lineStartsHere = [&] {
    size_t n;
    r.At(pos, n);
    return n >= f.unit;
  };
  while (line < number && lineStartsHere()) {
    PassLine(f, r, pos, nullptr);
    Learn(f, ++line, pos);
  }
  if (line < number || !lineStartsHere()) {
    if (!r.stopped() && !r.error()) f.complete = sized;
    return finish(LineStatus::Eof);
  }
  std::string bytes;
  if (!PassLine(f, r, pos, &bytes)) {
    res.error = EFBIG;
    return finish(LineStatus::Error);
  }
  Learn(f, line + 1, pos);
  f.cursor = {line + 1, pos};
  res.text = DecodeLine(f.enc, bytes);
  return finish(LineStatus::Ok);
}

}  // namespace tw::files
