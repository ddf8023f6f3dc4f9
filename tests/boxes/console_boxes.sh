#!/usr/bin/env bash
# The engine's boxes without a display: their text on standard error, Input and Ask answered
# from standard input (a pipe, a file), the unattended answers when nothing can be read.
#   tests/boxes/console_boxes.sh TARNWICK
set -u
engine=$(realpath "$1")
work=$(mktemp -d /tmp/tw-boxes.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
cat > "$work/boxes.scp" <<'SCP'
Let>who=Ann
Message>Hello %who%, one, two
MessageModal>Modal text
Input>name,Your name?,Bob
SOWriteLn>name=[%name%]
Ask>Go on?,answer
SOWriteLn>answer=[%answer%]
Input>second,Second?
SOWriteLn>second=[%second%]
Ask>Again?,again
SOWriteLn>again=[%again%]
SCP
# run NAME: standard input from the caller; output in NAME.out and NAME.err
run() { (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$engine" run boxes.scp > "$work/$1.out" 2> "$work/$1.err"); }
expect() {  # expect NAME FILE LINE...
  local name=$1 file=$2; shift 2
  for line in "$@"; do
    grep -qxF -- "$line" "$work/$file"; check "$name: $line" $? "not in $file: $(cat "$work/$file")"
  done
}

# Answers through a pipe: a typed text, an empty Enter for Yes, the default kept, a No.
printf 'Carol\n\n\nno\n' | run piped
expect piped piped.err "Hello Ann, one, two" "Modal text" "Your name? [Bob]" "Go on? [Y/n]" "Second?"
expect piped piped.out "name=[Carol]" "answer=[YES]" "second=[]" "again=[NO]"

# Answers from a file; the input ends before the last two questions: Cancel and No.
printf 'Dave\ny\n' > "$work/answers.txt"
run file < "$work/answers.txt"
expect file file.out "name=[Dave]" "answer=[YES]" "second=[]" "again=[NO]"

# Nothing to read from: Input keeps its default, Ask answers No.
run none < /dev/null
expect none none.out "name=[Bob]" "answer=[NO]" "second=[]" "again=[NO]"

# The time-outs: Input as cancelled, Ask as Yes, while the pipe stays open without an answer.
cat > "$work/boxes.scp" <<'SCP'
Let>INPUT_TIMEOUT=300
Input>name,Your name?,Bob
SOWriteLn>name=[%name%]
Let>ASK_TIMEOUT=200
Ask>Go on?,answer
SOWriteLn>answer=[%answer%]
SCP
# A pipe that stays open however slow the machine is, closed by PID once the run has ended.
exec 3< <(sleep 120)
holder=$!
run timeout <&3
exec 3<&-
kill "$holder" 2>/dev/null
expect timeout timeout.out "name=[]" "answer=[YES]"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
