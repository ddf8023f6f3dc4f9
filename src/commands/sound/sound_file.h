// A sound file opened for playing: decoded with libsndfile into 16-bit interleaved frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tw::sound {

// The layout of the frames a file delivers and an output must take.
struct SoundFormat {
  int channels = 0;
  int rate = 0;  // frames per second
};

class SoundFile {
 public:
  // Opens `path` and checks that it holds playable sound; on failure `error` says why
  // ("No such file or directory", "the file holds no sound", libsndfile's reason ...).
  static std::unique_ptr<SoundFile> Open(const std::string& path, std::string& error);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  const SoundFormat& format() const { return m_format; }
  // Fills `out` with up to `maxFrames` frames (channels samples each); 0 at the end, -1 on a
  // read error of the file (a truncated or damaged body).
  int64_t Read(int16_t* out, int64_t maxFrames);

 private:
  SoundFile(int fd, void* decoder, SoundFormat format) : m_fd(fd), m_decoder(decoder), m_format(format) {}
  int m_fd;
  void* m_decoder;  // libsndfile's SNDFILE (in the engine: the sound library's own SoundFile)
  SoundFormat m_format;
};

}  // namespace tw::sound
