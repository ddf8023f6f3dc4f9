// Playing through ALSA's default device in non-blocking mode, so every wait can look at the
// stop key.
#include "commands/sound/alsa_output.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tw::sound {

namespace {

constexpr int kTurnMs = 20;
constexpr unsigned kLatencyUsec = 200000;

// The library prints its own complaints on standard error; the engine reports the failure once,
// in its own words.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput final : public SoundOutput {
 public:
  explicit AlsaOutput(snd_pcm_t* pcm, int channels) : m_pcm(pcm), m_channels(channels) {}
  ~AlsaOutput() override {
    snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
  }

  OutputStep Write(const int16_t* samples, int64_t frames, const KeepGoing& keepGoing, std::string& error) override {
    while (frames > 0) {
      if (!keepGoing()) return OutputStep::Stopped;
      snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, samples, static_cast<snd_pcm_uframes_t>(frames));
      if (n == -EAGAIN) {
        snd_pcm_wait(m_pcm, kTurnMs);
        continue;
      }
      if (n < 0) {
        const int rc = snd_pcm_recover(m_pcm, static_cast<int>(n), 1);
        if (rc < 0) {
          error = snd_strerror(rc);
          return OutputStep::Failed;
        }
        continue;
      }
      samples += n * m_channels;
      frames -= n;
    }
    return OutputStep::Done;
  }

  OutputStep Drain(const KeepGoing& keepGoing, std::string& error) override {
    // Without blocking, drain only starts draining; the state says when it has finished.
    const int rc = snd_pcm_drain(m_pcm);
    if (rc < 0 && rc != -EAGAIN) {
      error = snd_strerror(rc);
      return OutputStep::Failed;
    }
    while (snd_pcm_state(m_pcm) == SND_PCM_STATE_DRAINING) {
      if (!keepGoing()) return OutputStep::Stopped;
      std::this_thread::sleep_for(std::chrono::milliseconds(kTurnMs / 2));
    }
    return OutputStep::Done;
  }

 private:
  snd_pcm_t* m_pcm;
  int m_channels;
};

}  // namespace

std::unique_ptr<SoundOutput> OpenAlsaOutput(const SoundFormat& format, std::string& error) {
  snd_lib_error_set_handler(Quiet);
  snd_pcm_t* pcm = nullptr;
  int rc = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc < 0) {
    error = std::string("cannot open the default device: ") + snd_strerror(rc);
    return nullptr;
  }
  rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                          static_cast<unsigned>(format.rate), 1, kLatencyUsec);
  if (rc < 0) {
    error = std::string("the default device refuses the sound's format: ") + snd_strerror(rc);
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaOutput>(pcm, format.channels);
}

}  // namespace tw::sound
