// Handler of the sound command: playing a sound file to its end.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands/families.h"
#include "commands/sound/sound_file.h"
#include "commands/sound/sound_output.h"
#include "interp/engine.h"

namespace tw {

namespace {

constexpr int64_t kChunkFrames = 4096;
constexpr int kPumpMs = 20;

// A file that cannot be played is no script error; the log and standard error still say why,
// so a misspelt name is not a silent mystery.
void NoteNotPlayed(Engine& e, const std::string& path, const std::string& why) {
  const std::string text = "PlayWav " + path + ": not played: " + why;
  e.LogStep(text);
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

// PlayWav>file: plays the file and returns when the sound has finished, or at once when the
// script is stopped. A missing or unplayable file plays nothing and reports no error; no sound
// output at all is an error.
void vrPlayWav(Engine& e, const std::string& params) {
  const std::string path = e.GetVariable(params);
  std::string why;
  std::unique_ptr<sound::SoundFile> file = sound::SoundFile::Open(path, why);
  if (!file) {
    NoteNotPlayed(e, path, why);
    return;
  }

  auto lastPump = std::chrono::steady_clock::now();
  const sound::KeepGoing keepGoing = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump >= std::chrono::milliseconds(kPumpMs)) {
      lastPump = now;
      e.ProcessMessages();
    }
    return !e.StopRequested() && !(e.HasRun() && e.run0().Terminated);
  };

  std::string error;
  std::unique_ptr<sound::SoundOutput> out = sound::OpenSoundOutput(file->format(), keepGoing, error);
  if (!out) {
    if (!error.empty()) e.PerformError("No sound output: " + error);
    return;
  }
  std::vector<int16_t> samples(static_cast<size_t>(kChunkFrames * file->format().channels));
  for (;;) {
    const int64_t frames = file->Read(samples.data(), kChunkFrames);
    if (frames < 0) {
      NoteNotPlayed(e, path, "the file is damaged after its first part");
      break;
    }
    if (frames == 0) break;
    const sound::OutputStep step = out->Write(samples.data(), frames, keepGoing, error);
    if (step == sound::OutputStep::Stopped) return;
    if (step == sound::OutputStep::Failed) {
      e.PerformError("Sound output failed: " + error);
      return;
    }
  }
  if (out->Drain(keepGoing, error) == sound::OutputStep::Failed) e.PerformError("Sound output failed: " + error);
}

}  // namespace

void RegisterSoundHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrPlayWav", vrPlayWav},
  };
  r.Add(kHandlers);
}

}  // namespace tw
