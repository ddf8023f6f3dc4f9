// Choosing the sound output: the sound server first, the sound card when no server answers.
#include "commands/sound/sound_output.h"

#include "commands/sound/alsa_output.h"
#include "commands/sound/pulse_output.h"

namespace tw::sound {

std::unique_ptr<SoundOutput> OpenSoundOutput(const SoundFormat& format, const KeepGoing& keepGoing,
                                             std::string& error) {
  std::string pulseError;
  if (std::unique_ptr<SoundOutput> out = OpenPulseOutput(format, keepGoing, pulseError)) return out;
  if (pulseError.empty()) return nullptr;  // stopped while connecting
  std::string alsaError;
  if (std::unique_ptr<SoundOutput> out = OpenAlsaOutput(format, alsaError)) return out;
  error = "sound server: " + pulseError + "; ALSA: " + alsaError;
  return nullptr;
}

}  // namespace tw::sound
