// The sound library (libtarnwick_sound.so): files decoded with libsndfile, played through
// PulseAudio or ALSA.
#pragma once

#include <memory>
#include <string>

#include "commands/sound/sound_file.h"
#include "commands/sound/sound_output.h"

namespace tw::modules {

struct SoundApi {
  // sound::SoundFile::Open: the library's own file object, or nullptr with `error`.
  sound::SoundFile* (*openFile)(const std::string& path, std::string& error);
  int64_t (*readFile)(sound::SoundFile* file, int16_t* out, int64_t maxFrames);
  void (*closeFile)(sound::SoundFile* file);
  // sound::OpenSoundOutput
  std::unique_ptr<sound::SoundOutput> (*openOutput)(const sound::SoundFormat& format, const sound::KeepGoing& keepGoing,
                                                    std::string& error);
};

}  // namespace tw::modules
