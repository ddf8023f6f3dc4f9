// Where played sound goes: a sound server or the sound card, behind one small interface so the
// player does not care which.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "commands/sound/sound_file.h"

namespace tw::sound {

// Asked at least every 20 ms while an output waits; false ends the wait (the stop key).
using KeepGoing = std::function<bool()>;

enum class OutputStep { Done, Stopped, Failed };

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Hands `frames` interleaved frames to the output, waiting while its buffer is full.
  // Failed sets `error`.
  virtual OutputStep Write(const int16_t* samples, int64_t frames, const KeepGoing& keepGoing,
                           std::string& error) = 0;
  // Waits until everything written has been played. Destroying the output without draining
  // drops what is still buffered, which is how a stopped sound ends at once.
  virtual OutputStep Drain(const KeepGoing& keepGoing, std::string& error) = 0;
};

// The sound server (PulseAudio, or PipeWire's PulseAudio service), else ALSA's default device.
// Connecting takes at most a few seconds; when neither can be opened `error` names both reasons,
// and nullptr with an empty `error` means the wait was stopped.
std::unique_ptr<SoundOutput> OpenSoundOutput(const SoundFormat& format, const KeepGoing& keepGoing,
                                             std::string& error);

}  // namespace tw::sound
