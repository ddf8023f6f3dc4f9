#!/usr/bin/env bash
# The engine's boxes as real windows on an X server with a window manager: a message that the
# script goes on from and that the window commands find, a modal message that waits for OK, the
# input box typed into, cancelled and timed out, Ask answered both ways, and a script error box.
# Keys come from xdotool as a person's would. Run under with_x.sh:
#   tests/desktop/with_x.sh tests/desktop/box_scripts.sh TARNWICK
set -u
engine=$(realpath "$1")
. "$(dirname "$0")/script_checks.sh" tw-boxes
command -v xdotool >/dev/null || { echo "xdotool is missing (install xdotool)"; exit 2; }
# Qt reaches fontconfig, which keeps its caches until the engine ends.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/boxes/lsan_qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

press() {  # press TITLE-REGEX KEY [TEXT]: types TEXT into the window and presses KEY
  local id
  id=$(find_window "$1") || { echo "no window $1"; return 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  sleep 0.2
  [ -n "${3:-}" ] && xdotool type --delay 20 "$3"
  xdotool key "$2"
}
expect() {  # expect NAME LINE...
  local name=$1; shift
  for line in "$@"; do
    grep -qxF -- "$line" "$work/$name.out"; check "$name: $line" $? "not in output: $(cat "$work/$name.out" "$work/$name.err")"
  done
}

# 1. Message: the script goes on at once, and the window commands find the window by title.
cat > "$work/message.scp" <<'SCP'
Message>First, with commas
SOWriteLn>went on
Message>Second text
Let>MSG_MULTI=1
Message>Own window
WaitWindowOpen>Tarnwick Message
IfWindowOpen>Tarnwick Message
  SOWriteLn>found
EndIf
SCP
start_script message
finish_script
expect message "went on" "found"

# The script's waits serve the window: it answers Enter and closes while the script still waits.
printf 'Message>Close me\nWait>8\nSOWriteLn>waited\n' > "$work/responsive.scp"
start_script responsive
press "^Tarnwick Message$" Return
gone=1
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name "^Tarnwick Message$" > /dev/null 2>&1 || { gone=0; break; }
  sleep 0.1
done
kill -0 "$script_pid" 2>/dev/null
check "message: closes while the script waits" $((gone + $?)) "the window stayed or the script ended"
finish_script
expect responsive "waited"

# 2. MessageModal waits until OK (Enter) is pressed.
printf 'MessageModal>Press OK\nSOWriteLn>closed\n' > "$work/modal.scp"
start_script modal
find_window "^Tarnwick Message$" > /dev/null
sleep 0.5
[ ! -s "$work/modal.out" ]
check "modal: waits while the window is up" $? "the script went on: $(cat "$work/modal.out")"
press "^Tarnwick Message$" Return
finish_script
expect modal "closed"

# 3. Input: typed text with Enter, Cancel with Esc, the default kept, the time-out.
cat > "$work/typed.scp" <<'SCP'
Input>name,Your name?
SOWriteLn>name=[%name%]
Input>second,Again?,keep
SOWriteLn>second=[%second%]
Input>third,Once more?,kept
SOWriteLn>third=[%third%]
Let>INPUT_TIMEOUT=500
Let>fourth=untouched
Input>fourth,Nobody answers
SOWriteLn>fourth=[%fourth%]
SCP
start_script typed
press "^Tarnwick Input$" Return "Ann Lee"
sleep 0.5
press "^Tarnwick Input$" Escape
sleep 0.5
press "^Tarnwick Input$" Return
finish_script
expect typed "name=[Ann Lee]" "second=[]" "third=[kept]" "fourth=[]"

# 4. Ask: Enter answers Yes, Esc No.
cat > "$work/ask.scp" <<'SCP'
Ask>Go on?,first
SOWriteLn>first=[%first%]
Ask>Really?,second
SOWriteLn>second=[%second%]
SCP
start_script ask
press "^Tarnwick$" Return
sleep 0.5
press "^Tarnwick$" Escape
finish_script
expect ask "first=[YES]" "second=[NO]"

# 5. A script error shows the engine's box; OK lets the script go on.
cat > "$work/error.scp" <<'SCP'
Let>APP_TITLE=Boxes Test
Add>x,notanumber
SOWriteLn>after error
SCP
start_script error
press "^Boxes Test$" Return
finish_script
expect error "after error"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
