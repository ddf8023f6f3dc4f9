// Playing through PulseAudio with its own main loop, driven from the engine's thread: the
// blocking simple API can neither time out a connect nor give up a wait for the stop key.
#include "commands/sound/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>

namespace tw::sound {

namespace {

// Plays frames through a PulseAudio stream by turning the client library's main loop by hand.
// OpenPulseOutput builds the object and runs Connect, which must end in Done before Write or Drain
// is called, because both rely on m_stream and m_frameBytes. The waits combine a look at the
// connection, stream or operation state, a call of keepGoing and one Turn. The server's messages
// are handled inside Turn, so a loop that skipped it would see the same state forever.
constexpr int kTurnMs = 20;                // longest sleep between two looks at the stop key
constexpr pa_usec_t kLatencyUsec = 200000;  // the server's buffer: how late a stop is heard

class PulseOutput final : public SoundOutput {
 public:
  PulseOutput() : m_loop(pa_mainloop_new()) {}
  // The stream refers to the context and the context to the loop, so they are released in that
  // order. The null checks cover a Connect that gave up halfway.
  ~PulseOutput() override {
    if (m_stream) {
      pa_stream_disconnect(m_stream);
      pa_stream_unref(m_stream);
    }
    if (m_context) {
      pa_context_disconnect(m_context);
      pa_context_unref(m_context);
    }
    if (m_loop) pa_mainloop_free(m_loop);
  }

  OutputStep Connect(const SoundFormat& format, const KeepGoing& keepGoing, std::string& error) {
    if (!m_loop) return Fail("cannot create the main loop", error);
    m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Tarnwick");
    if (!m_context) return Fail("cannot create the connection", error);
    // This call only begins the connection; the loop below learns the outcome from the context's
    // state.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return Fail(ContextError(), error);
    // One deadline serves both waits: when the connection takes 2 of the 3 seconds, the stream has
    // 1 left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPulseConnectSeconds);
    auto overdue = [&] { return std::chrono::steady_clock::now() >= deadline; };
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(m_context);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return Fail(ContextError(), error);
      if (overdue()) return Fail("the server did not answer within " + std::to_string(kPulseConnectSeconds) + " seconds", error);
      // Stopped leaves `error` empty, which is how OpenSoundOutput tells a stop from a failure and
      // does not go on to ALSA.
      if (!keepGoing()) return OutputStep::Stopped;
      if (!Turn()) return Fail("the main loop failed", error);
    }

    // Two bytes per sample, so a stereo frame is 4 bytes.
    m_frameBytes = static_cast<size_t>(format.channels) * sizeof(int16_t);
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(format.rate), static_cast<uint8_t>(format.channels)};
    pa_channel_map map;
    if (!pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT))
      return Fail("no channel layout for " + std::to_string(format.channels) + " channels", error);
    m_stream = pa_stream_new(m_context, "PlayWav", &spec, &map);
    if (!m_stream) return Fail(ContextError(), error);
    pa_buffer_attr attr;
    // The largest 32-bit value leaves a field to the server's default; tlength is the one chosen
    // here. At 48000 Hz in stereo, 200 ms come to 38400 bytes.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kLatencyUsec, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
      return Fail(ContextError(), error);
    for (;;) {
      const pa_stream_state_t state = pa_stream_get_state(m_stream);
      if (state == PA_STREAM_READY) return OutputStep::Done;
      if (!PA_STREAM_IS_GOOD(state)) return Fail(ContextError(), error);
      if (overdue()) return Fail("the server did not open the stream within " + std::to_string(kPulseConnectSeconds) + " seconds", error);
      if (!keepGoing()) return OutputStep::Stopped;
      if (!Turn()) return Fail("the main loop failed", error);
    }
  }

  OutputStep Write(const int16_t* samples, int64_t frames, const KeepGoing& keepGoing, std::string& error) override {
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
    size_t left = static_cast<size_t>(frames) * m_frameBytes;
    while (left > 0) {
      if (!keepGoing()) return OutputStep::Stopped;
      if (pa_stream_get_state(m_stream) != PA_STREAM_READY) return Fail(ContextError(), error);
      size_t room = pa_stream_writable_size(m_stream);
      if (room == static_cast<size_t>(-1)) return Fail(ContextError(), error);
      // The library takes whole frames, so with 4-byte frames a room of 1023 bytes counts as 1020.
      room -= room % m_frameBytes;
      if (room == 0) {
        if (!Turn()) return Fail("the main loop failed", error);
        continue;
      }
      const size_t n = std::min(room, left);
      // Without a free callback the library copies the data, so the caller may refill `samples`
      // after the return.
      if (pa_stream_write(m_stream, bytes, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return Fail(ContextError(), error);
      bytes += n;
      left -= n;
    }
    return OutputStep::Done;
  }

  OutputStep Drain(const KeepGoing& keepGoing, std::string& error) override {
    pa_operation* op = pa_stream_drain(m_stream, nullptr, nullptr);
    if (!op) return Fail(ContextError(), error);
    OutputStep step = OutputStep::Done;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
      if (!keepGoing()) {
        step = OutputStep::Stopped;
        break;
      }
      if (pa_stream_get_state(m_stream) != PA_STREAM_READY || !Turn()) {
        step = Fail(ContextError(), error);
        break;
      }
    }
    // After a stop or a failure the drain is still pending and is cancelled; the reference is
    // given back either way.
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    return step;
  }

 private:
  // One turn of the main loop: sleeps until the server says something or kTurnMs pass.
  bool Turn() {
    // The timeout is in microseconds. Prepare, poll and dispatch have to follow each other in this
    // order.
    if (pa_mainloop_prepare(m_loop, kTurnMs * 1000) < 0) return false;
    if (pa_mainloop_poll(m_loop) < 0) return false;
    return pa_mainloop_dispatch(m_loop) >= 0;
  }
  std::string ContextError() const {
    // A failure can be noticed while the context holds no error code; "unknown" then replaces a
    // misleading "OK".
    const int code = m_context ? pa_context_errno(m_context) : PA_ERR_UNKNOWN;
    return pa_strerror(code == PA_OK ? PA_ERR_UNKNOWN : code);
  }
  static OutputStep Fail(std::string why, std::string& error) {
    error = std::move(why);
    return OutputStep::Failed;
  }

  pa_mainloop* m_loop = nullptr;
  pa_context* m_context = nullptr;
  pa_stream* m_stream = nullptr;
  size_t m_frameBytes = 0;
};

}  // namespace

std::unique_ptr<SoundOutput> OpenPulseOutput(const SoundFormat& format, const KeepGoing& keepGoing,
                                             std::string& error) {
  auto out = std::make_unique<PulseOutput>();
  // On any other outcome the destructor releases whatever Connect had already created.
  if (out->Connect(format, keepGoing, error) != OutputStep::Done) return nullptr;
  return out;
}

}  // namespace tw::sound
