#!/usr/bin/env bash
# The test desktop itself (with_x.sh) and the logging clients of tests/desktop/clients/: each
# window manager starts without a window of its own (no configuration error box taking the
# keys) and focuses a window on a click; the Tk, Qt and GTK clients log the clicks and keys they
# get; the load runs beside the command; and nothing started for a run outlives it.
#   tests/desktop/with_x_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
with_x=$here/with_x.sh
py=/usr/bin/python3
failures=0
check() {  # check NAME STATUS [DETAIL]
  if [ "$2" = 0 ]; then echo "ok: $1"; else echo "FAILED: $1${3:+: $3}"; failures=$((failures + 1)); fi
}

if [ "${1:-}" = --inside ]; then
  # On the private X server: $2 the window manager expected, $3 1 when a load was asked for.
  want_wm=$2 want_load=$3
  work=$(mktemp -d)
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
  wait_for() {  # wait_for FILE PATTERN
    for _ in $(seq 1 300); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
    return 1
  }
  [ "${TW_WM:-}" = "$want_wm" ]; check "$want_wm: TW_WM names it" $? "TW_WM=${TW_WM:-}"
  [ -d "${XDG_RUNTIME_DIR:-}" ] && [ "$(stat -c %a "$XDG_RUNTIME_DIR")" = 700 ]
  check "$want_wm: a private runtime folder" $? "XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-}"
  # Nothing of ours may be missing: the processes of the run carry its mark.
  marked=$(grep -lz "^TW_WITH_X_MARK=$TW_WITH_X_MARK\$" /proc/[0-9]*/environ 2>/dev/null | wc -l)
  [ "$marked" -gt 1 ]; check "$want_wm: the run's processes carry its mark" $? "$marked found"

  if [ "$want_wm" = none ]; then
    ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
    check "none: no window manager runs" $?
  else
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; check "$want_wm: runs" $?
    tree=$(xwininfo -root -tree)
    ! grep -qi 'error' <<<"$tree"; check "$want_wm: shows no error window" $? "$(grep -i error <<<"$tree")"
    clients=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*')
    [ -z "$clients" ]; check "$want_wm: manages no window before the test's" $? "$clients"
    # A click focuses a window that does nothing about focus itself.
    xmessage -title left -geometry +100+100 left >/dev/null 2>&1 & pids+=($!)
    xmessage -title right -geometry +700+100 right >/dev/null 2>&1 & pids+=($!)
    window() { for _ in $(seq 1 100); do xdotool search --name "^$1\$" 2>/dev/null && return; sleep 0.05; done; }
    left=$(window left) right=$(window right)
    active() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | head -n1)"; }
    for target in left right left; do
      x=130; [ $target = right ] && x=730
      xdotool mousemove "$x" 130 click 1
      for _ in $(seq 1 100); do [ "$(active)" = "${!target}" ] && break; sleep 0.05; done
      [ "$(active)" = "${!target}" ]; check "$want_wm: a click on the $target window focuses it" $?
    done
    for p in "${pids[@]}"; do kill "$p"; wait "$p" 2>/dev/null; done; pids=()
  fi

  if [ "$want_load" = 1 ]; then
    kill -0 "${TW_LOAD_PID:-0}" 2>/dev/null && [ "$(ps -o pid= --ppid "$TW_LOAD_PID" | wc -l)" -ge 3 ]
    check "$want_wm: the load runs" $?
  else
    [ -z "${TW_LOAD_PID:-}" ]; check "$want_wm: no load unless asked" $?
  fi

  # The loggers: a click where it was made, each key as the character typed, in that order.
  for logger in tk qt; do
    log=$work/$logger.log
    "$py" "$here/clients/${logger}_logger.py" "$log" --geometry 800x500+60+200 2>"$work/$logger.err" &
    pids+=($!)
    wait_for "$log" '^ready' || { check "$want_wm: the $logger logger starts" 1 "$(cat "$work/$logger.err")"; continue; }
    xdotool mousemove 300 400 click 1 type --delay 20 'a,Z %'
    xdotool mousemove 500 450 click 3
    wait_for "$log" '^release 3' || true
    got=$(sed -n '/^ready/,$p' "$log" | grep -v '^focus' | tail -n +2 | tr '\n' '|')
    want='press 1 300 400|release 1 300 400|key U+0061|key U+002C|key U+005A|key U+0020|key U+0025|press 3 500 450|release 3 500 450|'
    [ "$got" = "$want" ]; check "$want_wm: the $logger logger logs clicks and keys" $? "$got"
    kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null; unset 'pids[-1]'
  done

  # The form: the entries' places in its ready line, their text after every change.
  form=$work/form.log
  "$py" "$here/clients/gtk_form.py" "$form" 2>"$work/form.err" & pids+=($!)
  if wait_for "$form" '^ready'; then
    read -r _ first second < <(grep '^ready' "$form")
    first=${first#first=} second=${second#second=}
    xdotool mousemove "${second%,*}" "${second#*,}" click 1 type --delay 20 'x,y z'
    xdotool mousemove "${first%,*}" "${first#*,}" click 1 type --delay 20 'q'
    wait_for "$form" '^first=q second=x,y z$'
    check "$want_wm: the form's fields take what was typed where it was clicked" $? "$(tail -n1 "$form")"
    kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null; unset 'pids[-1]'
    [ "$(tail -n1 "$form")" = "first=q second=x,y z" ]; check "$want_wm: the form writes its fields at its end" $?
  else
    check "$want_wm: the form starts" 1 "$(cat "$work/form.err")"
  fi
  exit $((failures > 0))
fi

for tool in xdotool xmessage xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing"; exit 1; }
done
# options | TW_TEST_WM | the window manager that must run | load
while IFS='|' read -r options env_wm want_wm load; do
  mark=$RANDOM$RANDOM
  (unset XDG_RUNTIME_DIR; export TW_WITH_X_MARK=$mark TW_TEST_WM=$env_wm
   [ -z "$env_wm" ] && unset TW_TEST_WM
   # shellcheck disable=SC2086
   "$with_x" $options "$0" --inside "$want_wm" "$load")
  check "with_x.sh $options (TW_TEST_WM=${env_wm:-unset}) passes its checks" $?
  sleep 0.5
  left=$(grep -lz "^TW_WITH_X_MARK=$mark\$" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 |
         xargs -r ps -o pid=,comm= -p)
  [ -z "$left" ]; check "with_x.sh $options: nothing of the run is left" $? "$left"
done <<'TABLE'
||openbox|0
--load|xfwm4|xfwm4|1
--wm=none|xfwm4|none|0
--wm xfwm4||xfwm4|0
TABLE

"$with_x" --wm none sh -c 'exit 7'
check "with_x.sh passes on the command's exit code" $(( $? != 7 ))
out=$("$with_x" --wm twm true 2>&1); rc=$?
[ $rc = 2 ] && grep -q "unknown window manager" <<<"$out"
check "with_x.sh refuses a window manager it does not know" $? "$rc: $out"

[ $failures = 0 ] && echo "all passed" || echo "$failures failed"
exit $((failures > 0))
