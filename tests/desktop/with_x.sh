#!/usr/bin/env bash
# Runs a command on a private X server with a window manager: Xvfb on a free display number and
# a window manager, all started here and ended by their PIDs when the command ends.
#   tests/desktop/with_x.sh [--tray] [--wm openbox|xfwm4|none] [--load] COMMAND [ARGS...]
# --wm chooses the window manager (default: $TW_TEST_WM, else openbox), so a whole test run can
#   be repeated under another one. Both managers focus a window when it is clicked. xfwm4 (XFCE's)
#   runs without its compositor, on a D-Bus session bus of its own for its settings daemon.
# --tray also starts a system tray (trayer, an XEmbed tray) and waits until it holds the tray
#   selection.
# --load keeps the processors and the disk busy beside the command (stress-ng: two CPU workers,
#   one calling sync(), one writing files here), as on a loaded machine.
# The command sees DISPLAY, TW_WM (the window manager running), TW_LOAD_PID (with --load) and
# XDG_RUNTIME_DIR (a private folder when none was set); its exit code is this script's.
set -u
with_tray=""
with_load=""
wm=${TW_TEST_WM:-openbox}
while [ $# -gt 0 ]; do
  case "$1" in
    --tray) with_tray=1; shift ;;
    --load) with_load=1; shift ;;
    --wm) [ $# -ge 2 ] || { echo "with_x.sh: --wm needs a value (openbox, xfwm4 or none)" >&2; exit 2; }
          wm=$2; shift 2 ;;
    --wm=*) wm=${1#--wm=}; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with_x.sh [--tray] [--wm openbox|xfwm4|none] [--load] COMMAND [ARGS...]" >&2; exit 2; }
case "$wm" in
  openbox) needed="openbox:openbox" ;;
  xfwm4) needed="xfwm4:xfwm4 dbus-daemon:dbus-daemon" ;;
  none) needed="" ;;
  *) echo "with_x.sh: unknown window manager '$wm' (openbox, xfwm4 or none)" >&2; exit 2 ;;
esac
needed="Xvfb:xvfb xprop:x11-utils $needed"
[ -n "$with_tray" ] && needed="$needed trayer:trayer"
[ -n "$with_load" ] && needed="$needed stress-ng:stress-ng"
for pair in $needed; do
  command -v "${pair%%:*}" >/dev/null ||
    { echo "with_x.sh: ${pair%%:*} is missing (install ${pair#*:})" >&2; exit 2; }
done
# An engine on a display loads Qt for its first box; Qt's fontconfig and D-Bus caches live until
# the process ends and are not leaks of ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/boxes/lsan_qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d /tmp/tw-x.XXXXXX)
xvfb_pid=""; wm_pid=""; bus_pid=""; tray_pid=""; load_pid=""
stop() {  # stop PID: ends one process of ours and reaps it
  [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null
  return 0
}
cleanup() {
  stop "$load_pid"
  stop "$tray_pid"
  stop "$wm_pid"
  stop "$bus_pid"   # xfwm4's settings daemon leaves with its bus
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Qt warns on every start without a runtime folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 0700 "$work/runtime"
  export XDG_RUNTIME_DIR=$work/runtime
fi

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

# openbox spends a lot of CPU on every keymap change unless its compose file is empty. Its
# configuration is an empty but valid rc.xml: the built-in bindings (a click focuses and raises a
# window) and nothing from the system's or the user's files. An unreadable one (/dev/null) opens
# an "Openbox Syntax Error" window, which becomes the active window and takes the keys.
: >"$work/compose"
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"></openbox_config>
XML
start_wm() {
  case "$wm" in
    openbox)
      XCOMPOSEFILE="$work/compose" openbox --config-file "$work/rc.xml" >"$work/wm.log" 2>&1 &
      wm_pid=$! ;;
    xfwm4)
      # Without a session bus GLib would autolaunch one (with an accessibility bus and xfconfd)
      # that outlives this script; this one ends here, and its settings land in the work folder.
      if [ -z "$bus_pid" ]; then
        dbus-daemon --session --nofork --address="unix:path=$work/bus" --print-address=4 \
          4>"$work/bus.address" >"$work/bus.log" 2>&1 &
        bus_pid=$!
        for _ in $(seq 1 100); do
          grep -q . "$work/bus.address" 2>/dev/null && break
          kill -0 "$bus_pid" 2>/dev/null || break
          sleep 0.05
        done
        grep -q . "$work/bus.address" ||
          { echo "with_x.sh: the D-Bus session for xfwm4 did not start" >&2; cat "$work/bus.log" >&2; exit 2; }
      fi
      mkdir -p "$work/xdg/config" "$work/xdg/cache" "$work/xdg/data"
      DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address") NO_AT_BRIDGE=1 \
        XDG_CONFIG_HOME="$work/xdg/config" XDG_CACHE_HOME="$work/xdg/cache" \
        XDG_DATA_HOME="$work/xdg/data" XCOMPOSEFILE="$work/compose" \
        xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 &
      wm_pid=$! ;;
  esac
}
# On a busy machine a window manager may fail to connect at its first starts; it gets a few more
# chances.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if [ "$wm" != none ]; then
  for attempt in 1 2 3 4 5; do
    start_wm
    for _ in $(seq 1 100); do
      wm_running && break
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.05
    done
    wm_running && break
    stop "$wm_pid"; wm_pid=""
    sleep 0.5
  done
  wm_running || { echo "with_x.sh: $wm did not start" >&2; cat "$work/wm.log" >&2; exit 2; }
fi
export TW_WM=$wm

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

if [ -n "$with_load" ]; then
  # The time-out only matters if this script is killed before its clean-up.
  mkdir "$work/load"
  stress-ng --cpu 2 --io 1 --hdd 1 --hdd-bytes 64M --temp-path "$work/load" --timeout 2h \
    >"$work/load.log" 2>&1 &
  load_pid=$!
  sleep 0.2
  kill -0 "$load_pid" 2>/dev/null || { echo "with_x.sh: stress-ng did not start" >&2; cat "$work/load.log" >&2; exit 2; }
  export TW_LOAD_PID=$load_pid
fi

"$@"
