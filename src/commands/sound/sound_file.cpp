// Decoding sound files with libsndfile.
#include "commands/sound/sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tw::sound {

namespace {

// Beyond these the outputs have no channel layout or clock for the sound.
constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

}  // namespace

std::unique_ptr<SoundFile> SoundFile::Open(const std::string& path, std::string& error) {
  // Opened by descriptor, without blocking and refusing anything but a regular file: a named
  // pipe or a device would otherwise keep the script waiting for data that may never come.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = "not a regular file";
    return nullptr;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  if (!file) {
    error = sf_strerror(nullptr);
    close(fd);
    return nullptr;
  }
  if (info.frames <= 0) {
    sf_close(file);
    close(fd);
    error = "the file holds no sound";
    return nullptr;
  }
  if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate || info.samplerate > kMaxRate) {
    sf_close(file);
    close(fd);
    error = "unsupported layout: " + std::to_string(info.channels) + " channels at " +
            std::to_string(info.samplerate) + " Hz";
    return nullptr;
  }
  return std::unique_ptr<SoundFile>(new SoundFile(fd, file, SoundFormat{info.channels, info.samplerate}));
}

SoundFile::~SoundFile() {
  sf_close(static_cast<SNDFILE*>(m_decoder));
  close(m_fd);
}

int64_t SoundFile::Read(int16_t* out, int64_t maxFrames) {
  SNDFILE* file = static_cast<SNDFILE*>(m_decoder);
  const sf_count_t got = sf_readf_short(file, out, maxFrames);
  if (got > 0) return got;
  return sf_error(file) == SF_ERR_NO_ERROR ? 0 : -1;
}

}  // namespace tw::sound
