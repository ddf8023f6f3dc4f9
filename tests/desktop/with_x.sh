#!/usr/bin/env bash
# Runs a command on a private X server with a window manager: Xvfb on a free display number and
# openbox, both started here and ended by their PIDs when the command ends.
#   tests/desktop/with_x.sh [--tray] COMMAND [ARGS...]
# --tray also starts a system tray (trayer, an XEmbed tray) and waits until it holds the tray
# selection. The command sees DISPLAY; its exit code is this script's.
set -u
with_tray=""
if [ "${1:-}" = "--tray" ]; then
  with_tray=1; shift
  command -v trayer >/dev/null || { echo "with_x.sh: trayer is missing (install trayer)" >&2; exit 2; }
fi
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with_x.sh: $tool is missing (install xvfb openbox x11-utils)" >&2; exit 2; }
done
# An engine on a display loads Qt for its first box; Qt's fontconfig and D-Bus caches live until
# the process ends and are not leaks of ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/boxes/lsan_qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d /tmp/tw-x.XXXXXX)
xvfb_pid=""; wm_pid=""; tray_pid=""
cleanup() {
  [ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null && wait "$tray_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display number itself and writes it once it accepts clients (probing
# numbers from here raced with other servers starting at the same moment).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
started=""
for _ in $(seq 1 200); do
  if grep -q . "$work/display" 2>/dev/null && [ "$(tail -c1 "$work/display" | od -An -c | tr -d ' ')" = '\n' ]; then
    started=":$(head -n1 "$work/display")"; break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$started" ] || { echo "with_x.sh: could not start Xvfb" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=$started
# The server must answer clients before the window manager starts.
for _ in $(seq 1 100); do
  xprop -root >/dev/null 2>&1 && break
  sleep 0.05
done

# openbox spends a lot of CPU on every keymap change unless its compose file is empty. On a busy
# machine it may fail to connect at its first starts; it gets a few more chances.
: >"$work/compose"
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for attempt in 1 2 3 4 5; do
  XCOMPOSEFILE="$work/compose" openbox --config-file /dev/null >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 100); do
    wm_running && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  wm_running && break
  kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; wm_pid=""
  sleep 0.5
done
wm_running || { echo "with_x.sh: openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 2; }

if [ -n "$with_tray" ]; then
  trayer --edge top --align right --widthtype pixel --width 200 --height 32 --SetDockType true \
    --transparent false >"$work/trayer.log" 2>&1 &
  tray_pid=$!
  for _ in $(seq 1 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '("trayer" "Trayer")' && break
    kill -0 "$tray_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$tray_pid" 2>/dev/null || { echo "with_x.sh: trayer did not start" >&2; cat "$work/trayer.log" >&2; exit 2; }
  sleep 0.3  # the panel comes first, the tray selection right after it
  export TW_TRAY_PID=$tray_pid
fi

"$@"
