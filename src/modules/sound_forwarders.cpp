// The engine's side of sound: loads libtarnwick_sound.so on the first sound played.
#include "modules/module_loader.h"
#include "modules/sound_api.h"

namespace tw::sound {

namespace {

const modules::SoundApi* Api(std::string& error) {
  std::string why;
  auto api = static_cast<const modules::SoundApi*>(modules::LoadModule("sound", sizeof(modules::SoundApi), why));
  if (!api) error = "sound cannot be played here: " + why;
  return api;
}

}  // namespace

// Failure has two stages, both giving nullptr: the library does not load, with the reason put in
// error by Api, or its openFile refuses the path.
std::unique_ptr<SoundFile> SoundFile::Open(const std::string& path, std::string& error) {
  const modules::SoundApi* api = Api(error);
  if (!api) return nullptr;
  SoundFile* real = api->openFile(path, error);
  if (!real) return nullptr;
  // This object is only a shell: the library's file goes in as the decoder pointer, and the format
  // is taken from it so that callers can ask the shell.
  return std::unique_ptr<SoundFile>(new SoundFile(-1, real, real->format()));
}

// Only Open makes these, always with the library's file inside.
SoundFile::~SoundFile() {
  // The inner file was allocated by the library, so the library's closeFile deletes it; the text
  // in error is dropped.
  std::string error;
  Api(error)->closeFile(static_cast<SoundFile*>(m_decoder));
}

int64_t SoundFile::Read(int16_t* out, int64_t maxFrames) {
  std::string error;
  return Api(error)->readFile(static_cast<SoundFile*>(m_decoder), out, maxFrames);
}

std::unique_ptr<SoundOutput> OpenSoundOutput(const SoundFormat& format, const KeepGoing& keepGoing,
                                             std::string& error) {
  const modules::SoundApi* api = Api(error);
  // Without the library the caller gets an empty pointer, and error already holds the reason from
  // Api.
  return api ? api->openOutput(format, keepGoing, error) : nullptr;
}

}  // namespace tw::sound
