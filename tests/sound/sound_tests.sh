#!/usr/bin/env bash
# PlayWav end to end: sounds played through a private PulseAudio server with a null sink (its
# monitor recorded with parec), through ALSA's null device, damaged and missing files, no sound
# output at all, and Ctrl+C during a long sound. The server runs in a temporary folder and is
# stopped by PID.
#   tests/sound/sound_tests.sh TARNWICK
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tw-sound.XXXXXX)
pulse_pid=""
parec_pid=""
cleanup() {
  [ -n "$parec_pid" ] && kill "$parec_pid" 2>/dev/null && wait "$parec_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
run_script() {  # run_script NAME TEXT [ENV=VALUE ...]: output in $work/NAME.out, NAME.err, NAME.code
  local name=$1 text=$2
  shift 2
  printf '%s\n' "$text" > "$work/$name.scp"
  (cd "$work/sounds" && env "$@" timeout 60 "$engine" run "$work/$name.scp" > "$work/$name.out" 2> "$work/$name.err"
   echo $? > "$work/$name.code")
}

mkdir -p "$work/home" "$work/run" "$work/sounds"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
unset DISPLAY
/usr/bin/python3 "$here/make_sounds.py" "$work/sounds" || { echo "FAILED: cannot write the test sounds"; exit 1; }

# The private server: one null sink, one socket, no idle exit.
export PULSE_SERVER=unix:$work/pulse.sock
pulseaudio --daemonize=no -n --disable-shm=yes --exit-idle-time=-1 \
  --load="module-null-sink sink_name=testsink rate=48000" \
  --load="module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" > "$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
pactl info > /dev/null 2>&1 || { echo "FAILED: the PulseAudio server did not start: $(tail -5 "$work/pulse.log")"; exit 1; }

# Every format plays for about its length (0.5 s each): generous bounds, never exact times.
parec -d testsink.monitor --latency-msec=20 --raw --format=s16le --channels=1 --rate=8000 > "$work/monitor.raw" 2> /dev/null &
parec_pid=$!
sounds="mono16 mono8 stereo44 stereo48 mono24 float32"
text=""
for s in $sounds; do
  text+="Timer>t0
PlayWav>$s.wav
Timer>t1
Let>d=t1-t0
SOWriteLn>$s %d%
"
done
run_script formats "$text"
kill "$parec_pid"; wait "$parec_pid" 2>/dev/null; parec_pid=""
for s in $sounds; do
  ms=$(sed -n "s/^$s \([0-9]*\)\$/\1/p" "$work/formats.out")
  [ -n "$ms" ] && [ "$ms" -ge 400 ] && [ "$ms" -le 4000 ]
  check "$s.wav plays for about its length" $? "took '${ms}' ms; out: $(cat "$work/formats.out") err: $(cat "$work/formats.err")"
done
[ "$(cat "$work/formats.code")" = 0 ] && ! grep -q "rror" "$work/formats.err"
check "playing raises no error" $? "$(cat "$work/formats.err")"
# The sink's monitor heard the tones: the loudest recorded sample is far above silence.
peak=$(/usr/bin/python3 -c "
import array, sys
a = array.array('h'); a.frombytes(open(sys.argv[1], 'rb').read()[: (1 << 24) & ~1])
print(max((abs(x) for x in a), default=0))" "$work/monitor.raw")
[ "$peak" -gt 2000 ]
check "the sound reached the sink" $? "loudest sample on the monitor: $peak"

# Missing and damaged files: nothing played, no script error, the run goes on, the reason on
# standard error.
text=""
for f in no-such-file.wav truncated_header.wav random.wav empty.wav header_only.wav text.wav . ; do
  text+="Timer>t0
PlayWav>$f
Timer>t1
Let>d=t1-t0
SOWriteLn>$f %d% [%LAST_ERROR%]
"
done
run_script damaged "$text
SOWriteLn>run went on"
while read -r f; do
  line=$(grep -F "$f " "$work/damaged.out" | head -1)
  ms=$(echo "$line" | cut -d' ' -f2)
  [ "$line" = "$f $ms [%LAST_ERROR%]" ] && [ "$ms" -lt 1000 ]
  check "$f: nothing played, no error" $? "line '$line'"
  grep -qF "PlayWav $f: not played" "$work/damaged.err"
  check "$f: the reason goes to standard error" $? "$(cat "$work/damaged.err")"
done <<'FILES'
no-such-file.wav
truncated_header.wav
random.wav
empty.wav
header_only.wav
text.wav
.
FILES
grep -qx "run went on" "$work/damaged.out"; check "the run goes on after unplayable files" $? "$(cat "$work/damaged.out")"

# ALSA's null device when no server answers; and nothing at all: one clear error, quickly.
printf 'pcm.!default {\n  type null\n}\n' > "$work/alsa-null.conf"
: > "$work/alsa-empty.conf"
no_server=unix:$work/no-such.sock
run_script alsa_null "PlayWav>mono16.wav
SOWriteLn>after [%LAST_ERROR%]" PULSE_SERVER="$no_server" ALSA_CONFIG_PATH="$work/alsa-null.conf"
grep -qxF "after [%LAST_ERROR%]" "$work/alsa_null.out"
check "without a server, ALSA's default device plays" $? "$(cat "$work/alsa_null.out" "$work/alsa_null.err")"
start=$(date +%s%N)
run_script no_output "PlayWav>mono16.wav
SOWriteLn>after [%LAST_ERROR%]" PULSE_SERVER="$no_server" ALSA_CONFIG_PATH="$work/alsa-empty.conf"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
grep -qxF "after [No sound output: sound server: Connection refused; ALSA: cannot open the default device: No such file or directory]" "$work/no_output.out"
check "no server and no ALSA device give one clear error" $? "$(cat "$work/no_output.out" "$work/no_output.err")"
[ "$elapsed" -lt 15000 ]; check "no sound output is no hang" $? "took $elapsed ms"

# A server that takes the connection and never answers: given up after its deadline.
/usr/bin/python3 -c "
import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(4)
held = []
while True:
    held.append(s.accept()[0])" "$work/silent.sock" &
silent_pid=$!
for _ in $(seq 50); do [ -S "$work/silent.sock" ] && break; sleep 0.1; done
start=$(date +%s%N)
run_script silent "PlayWav>mono16.wav
SOWriteLn>after [%LAST_ERROR%]" PULSE_SERVER="unix:$work/silent.sock" ALSA_CONFIG_PATH="$work/alsa-empty.conf"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
kill "$silent_pid"; wait "$silent_pid" 2>/dev/null
grep -qF "after [No sound output: sound server: the server did not answer within 3 seconds; ALSA:" "$work/silent.out"
check "a server that never answers is given up" $? "$(cat "$work/silent.out" "$work/silent.err")"
[ "$elapsed" -lt 15000 ]; check "a silent server is no hang" $? "took $elapsed ms"

# Ctrl+C during a 30-second sound ends it; the line after it does not run.
printf 'PlayWav>long.wav\nSOWriteLn>not reached\n' > "$work/long.scp"
start=$(date +%s%N)
(cd "$work/sounds" && exec "$engine" run "$work/long.scp" > "$work/long.out" 2> "$work/long.err") &
long_pid=$!
for _ in $(seq 100); do pactl list short sink-inputs 2>/dev/null | grep -q . && break; sleep 0.1; done
pactl list short sink-inputs | grep -q .; check "the long sound is playing" $? "no stream on the server"
kill -INT "$long_pid"
for _ in $(seq 100); do kill -0 "$long_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$long_pid" 2>/dev/null && { kill -KILL "$long_pid"; echo "FAILED: Ctrl+C did not end the sound"; failures=$((failures + 1)); }
wait "$long_pid" 2>/dev/null
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -lt 20000 ] && ! grep -q "not reached" "$work/long.out"
check "Ctrl+C ends a long sound" $? "took $elapsed ms; out: $(cat "$work/long.out")"
sleep 0.3
[ -z "$(pactl list short sink-inputs)" ]; check "the stopped sound left no stream behind" $? "$(pactl list short sink-inputs)"

! grep -l "Sanitizer" "$work"/*.err > /dev/null 2>&1
check "no run reported a sanitizer finding" $? "$(grep -l Sanitizer "$work"/*.err)"

[ "$failures" -eq 0 ] || { echo "$failures failure(s); work folder: $work"; exit 1; }
echo "all sound tests passed"
