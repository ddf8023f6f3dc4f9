// Sound output through a PulseAudio server (PipeWire's PulseAudio service included).
#pragma once

#include "commands/sound/sound_output.h"

namespace tw::sound {

// Connects to the server the environment names (PULSE_SERVER, the user's runtime folder ...);
// never starts one. Gives up after kPulseConnectSeconds.
constexpr int kPulseConnectSeconds = 3;
std::unique_ptr<SoundOutput> OpenPulseOutput(const SoundFormat& format, const KeepGoing& keepGoing,
                                             std::string& error);

}  // namespace tw::sound
