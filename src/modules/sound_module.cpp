// libtarnwick_sound.so: sound files and outputs behind their table.
#include "modules/module_side_host.h"
#include "modules/sound_api.h"

namespace tw::modules {

namespace {

// Gives up the unique_ptr so that a bare pointer can cross the table; CloseFile must later delete
// it. A failed open releases as nullptr, which the engine's side tests for.
sound::SoundFile* OpenFile(const std::string& path, std::string& error) {
  return sound::SoundFile::Open(path, error).release();
}
int64_t ReadFile(sound::SoundFile* file, int16_t* out, int64_t maxFrames) { return file->Read(out, maxFrames); }
void CloseFile(sound::SoundFile* file) { delete file; }

const SoundApi kSound{&OpenFile, &ReadFile, &CloseFile, &sound::OpenSoundOutput};

}  // namespace

TARNWICK_MODULE_ENTRY(SoundApi, kSound)

}  // namespace tw::modules
