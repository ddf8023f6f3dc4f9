// Sound output through ALSA's default device, for systems without a sound server.
#pragma once

#include "commands/sound/sound_output.h"

namespace tw::sound {

// Opens the "default" device without blocking, so a busy card is an error, not a wait.
std::unique_ptr<SoundOutput> OpenAlsaOutput(const SoundFormat& format, std::string& error);

}  // namespace tw::sound
