// Reading one line of a text file by number, without reading the whole file each time.
//
// The reader keeps, for the last few files it read, where their lines start: a checkpoint every
// 16 KiB of file, the furthest line found so far and the line after the last one read. Reading
// lines 1, 2, 3 ... in a loop therefore costs one pass over the file, and any other line costs
// at most a 16 KiB scan from its checkpoint. An entry is keyed by the file's device and inode
// and is dropped as soon as the file's size, modification or change time differ, so a file that
// is written between reads is read afresh. Used from the interpreter thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tw::files {

// Longest line (in file bytes) handed out; longer lines are an EFBIG error.
constexpr uint64_t kMaxLineBytes = 256ull << 20;

enum class LineStatus {
  Ok,       // `text` holds the line
  NoFile,   // the file does not exist (or is a folder)
  Eof,      // the file has fewer lines
  Error,    // `error` holds the system error number
  Stopped,  // the stop request ended the search
};

struct LineResult {
  LineStatus status = LineStatus::Ok;
  std::string text;  // UTF-8
  int error = 0;
};

// Line `number` (1-based, at least 1) of the file at `path`. A file starting with a UTF-8 or
// UTF-16 byte-order mark is read in that encoding, any other as UTF-8 whose invalid bytes are
// Windows-1252. Lines end at CR LF, CR or LF; a final line end does not make an extra line.
// `stopRequested` is polled between reads of the file.
LineResult ReadLine(const std::string& path, int64_t number,
                    const std::function<bool()>& stopRequested = {});

// Forgets every remembered file.
void ClearLineCache();

}  // namespace tw::files
