// Reading one line of a text file by number, with remembered line positions.
#include "commands/files/files_lines.h"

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

// File systems stamp times from a coarse clock (a tick of up to 10 ms; whole seconds, or two,
// on file systems that keep no fractions): a file changed again within the same tick keeps its
// time stamp. What is learnt about a file whose modification time lies this close to the moment
// of reading serves that read only, so a rewrite in the same tick (even of a new file that
// reused the inode) is never missed.
constexpr int64_t kRecentNs = 100'000'000;
constexpr int64_t kRecentWholeSecondsNs = 3'000'000'000;

int64_t Ns(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

enum class Encoding { Unknown, Ansi, Utf8Bom, Utf16LE, Utf16BE };

struct FileKey {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime = 0;  // nanoseconds
  int64_t ctime = 0;
  static FileKey Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, Ns(st.st_mtim), Ns(st.st_ctim)};
  }
  bool SameFile(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
  bool SameVersion(const FileKey& o) const {
    return SameFile(o) && size == o.size && mtime == o.mtime && ctime == o.ctime;
  }
};

// Line `line` starts at byte `offset`.
struct LinePos {
  int64_t line = 1;
  uint64_t offset = 0;
};

struct IndexedFile {
  FileKey key;
  bool keep = false;             // settled and sized: may serve later reads
  Encoding enc = Encoding::Unknown;
  unsigned unit = 1;             // bytes per code unit
  std::vector<LinePos> marks;    // checkpoints, ascending; the first is line 1
  LinePos frontier;              // furthest line start found
  LinePos cursor;                // the line after the last one read
  bool complete = false;         // frontier is the end: the file has frontier.line - 1 lines

  void Restart(uint64_t dataStart) {
    marks.assign(1, {1, dataStart});
    frontier = cursor = marks[0];
    complete = false;
  }
};

// The last 64 KiB read, kept between reads of the same file version.
struct SharedBuffer {
  std::unique_ptr<char[]> data{new char[kChunk]};
  bool valid = false;
  FileKey key;
  uint64_t start = 0;
  size_t len = 0;
};

SharedBuffer& Buffer() {
  static SharedBuffer buffer;
  return buffer;
}

// Reads of one file version at arbitrary offsets. The file is opened on the first read that
// the shared buffer cannot answer, and must then still be the version `key` describes.
class Reader {
 public:
  Reader(const std::string& path, const IndexedFile& f, const std::function<bool()>& stop)
      : m_path(path), m_key(f.key), m_size(f.keep ? static_cast<uint64_t>(f.key.size) : UINT64_MAX),
        m_stop(stop), m_buf(Buffer()) {
    if (!f.keep || !m_buf.key.SameVersion(m_key)) m_buf.valid = false;
  }
  ~Reader() {
    if (m_fd >= 0) close(m_fd);
    if (m_error) m_buf.valid = false;
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Bytes available at `pos` (none at the end of the file, on an error or after a stop).
  const char* At(uint64_t pos, size_t& n) {
    n = 0;
    if (pos >= m_size || m_error || m_stopped) return nullptr;
    if (!m_buf.valid || pos < m_buf.start || pos >= m_buf.start + m_buf.len) {
      if (m_stop && m_stop()) {
        m_stopped = true;
        return nullptr;
      }
      if (!Fill(pos)) return nullptr;
    }
    n = static_cast<size_t>(m_buf.start + m_buf.len - pos);
    return m_buf.data.get() + (pos - m_buf.start);
  }
  // Offset of the first LF at or after `pos` (inside the buffered bytes that At gave for `pos`),
  // or the end of those bytes. Remembers its last answer, so a run of CR-only lines does not
  // search the rest of the buffer again for every line.
  uint64_t NextLf(uint64_t pos) {
    if (!(m_lfFrom <= pos && pos <= m_lfAt && m_lfBufStart == m_buf.start && m_lfAt > 0)) {
      const char* p = m_buf.data.get() + (pos - m_buf.start);
      uint64_t end = m_buf.start + m_buf.len;
      const void* lf = memchr(p, '\n', static_cast<size_t>(end - pos));
      m_lfFrom = pos;
      m_lfBufStart = m_buf.start;
      m_lfAt = lf ? pos + static_cast<uint64_t>(static_cast<const char*>(lf) - p) : end;
    }
    return m_lfAt;
  }
  int error() const { return m_error; }
  bool stopped() const { return m_stopped; }
  bool changed() const { return m_changed; }

 private:
  bool Fill(uint64_t pos) {
    m_buf.valid = false;
    if (m_fd < 0) {
      m_fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st;
      if (m_fd < 0 || fstat(m_fd, &st) != 0) {
        m_error = errno;
        return false;
      }
      if (!FileKey::Of(st).SameVersion(m_key)) {  // replaced or written since it was looked at
        m_changed = true;
        m_error = EAGAIN;
        return false;
      }
    }
    ssize_t r;
    do r = pread(m_fd, m_buf.data.get(), kChunk, static_cast<off_t>(pos));
    while (r < 0 && errno == EINTR);
    if (r <= 0) {
      m_error = r < 0 ? errno : 0;
      m_size = pos;  // the file ends here as far as this read goes
      return false;
    }
    m_buf.valid = true;
    m_buf.key = m_key;
    m_buf.start = pos;
    m_buf.len = static_cast<size_t>(r);
    return true;
  }

  const std::string& m_path;
  FileKey m_key;
  uint64_t m_size;
  const std::function<bool()>& m_stop;
  SharedBuffer& m_buf;
  int m_fd = -1;
  uint64_t m_lfFrom = 0, m_lfAt = 0, m_lfBufStart = 0;
  int m_error = 0;
  bool m_stopped = false;
  bool m_changed = false;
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

// Reads the byte-order mark (if any) and prepares the index. False on a read error.
bool DetectEncoding(IndexedFile& f, Reader& r) {
  size_t n;
  const char* p = r.At(0, n);
  if (r.error() || r.stopped()) return false;
  std::string_view head(p ? p : "", std::min<size_t>(n, 3));
  uint64_t start = 0;
  f.enc = Encoding::Ansi;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    f.enc = Encoding::Utf8Bom;
    start = 3;
  } else if (head.substr(0, 2) == "\xFF\xFE") {
    f.enc = Encoding::Utf16LE;
    start = 2;
  } else if (head.substr(0, 2) == "\xFE\xFF") {
    f.enc = Encoding::Utf16BE;
    start = 2;
  }
  f.unit = (f.enc == Encoding::Utf16LE || f.enc == Encoding::Utf16BE) ? 2 : 1;
  f.Restart(start);
  return true;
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

// The remembered entry for this file version, or a fresh one when the file is new, changed or
// not to be kept.
IndexedFile& Lookup(const struct stat& st) {
  FileKey key = FileKey::Of(st);
  std::list<IndexedFile>& cache = Cache();
  auto it = std::find_if(cache.begin(), cache.end(),
                         [&](const IndexedFile& f) { return f.key.SameFile(key); });
  if (it != cache.end()) {
    cache.splice(cache.begin(), cache, it);
    if (cache.front().keep && cache.front().key.SameVersion(key)) return cache.front();
    cache.pop_front();
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  IndexedFile f;
  f.key = key;
  // Files that report no size (/proc and the like) are read to their end every time.
  int64_t recent = key.mtime % 1'000'000'000 == 0 ? kRecentWholeSecondsNs : kRecentNs;
  f.keep = S_ISREG(st.st_mode) && st.st_size > 0 && key.mtime <= Ns(now) - recent;
  cache.push_front(std::move(f));
  if (cache.size() > kCachedFiles) cache.pop_back();
  return cache.front();
}

LineResult ReadLineOnce(const std::string& path, int64_t number, const std::function<bool()>& stop,
                        bool& changed) {
  LineResult res;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    bool missing = errno == ENOENT || errno == ENOTDIR;
    res.status = missing ? LineStatus::NoFile : LineStatus::Error;
    res.error = missing ? 0 : errno;
    return res;
  }
  if (S_ISDIR(st.st_mode)) {
    res.status = LineStatus::NoFile;
    return res;
  }
  IndexedFile& f = Lookup(st);
  Reader r(path, f, stop);
  auto finish = [&](LineStatus status) {
    changed = r.changed();
    if (r.stopped()) {
      res.status = LineStatus::Stopped;
    } else if (r.error()) {
      res.status = LineStatus::Error;
      res.error = r.error();
      f.enc = Encoding::Unknown;
    } else {
      res.status = status;
    }
    if (res.status != LineStatus::Ok) res.text.clear();
    return res;
  };

  if (f.enc == Encoding::Unknown && !DetectEncoding(f, r)) return finish(LineStatus::Error);
  if (f.complete && number >= f.frontier.line) return finish(LineStatus::Eof);
  // Start at the nearest known line start before the line: a checkpoint, the line after the
  // last one read, or the furthest line found.
  auto it = std::upper_bound(f.marks.begin(), f.marks.end(), number,
                             [](int64_t n, const LinePos& p) { return n < p.line; });
  LinePos at = *(it - 1);
  for (const LinePos& p : {f.cursor, f.frontier})
    if (p.line <= number && p.line > at.line) at = p;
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
    if (!r.stopped() && !r.error()) f.complete = f.keep;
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

}  // namespace

void ClearLineCache() {
  Cache().clear();
  Buffer().valid = false;
}

LineResult ReadLine(const std::string& path, int64_t number, const std::function<bool()>& stopRequested) {
  // A file replaced or written between its look-up and its opening is looked at again.
  for (int attempt = 0;; ++attempt) {
    bool changed = false;
    LineResult r = ReadLineOnce(path, number, stopRequested, changed);
    if (!changed || attempt == 2) return r;
  }
}

}  // namespace tw::files
