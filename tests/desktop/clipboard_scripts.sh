#!/usr/bin/env bash
# The clipboard end to end on a real X server, against xclip: text put by the engine is read by
# xclip after the script has ended, text and HTML put by xclip are read by the engine, Unicode and
# a 10 MB text survive both ways byte for byte, and the engine's clipboard server ends when
# another program takes the clipboard. Run under with_x.sh:
#   tests/desktop/with_x.sh tests/desktop/clipboard_scripts.sh TARNWICK
set -u
engine=$1
. "$(dirname "$0")/script_checks.sh" tw-clipboard
command -v xclip >/dev/null || { echo "xclip is missing (install xclip)"; exit 2; }

run_script() {  # run_script NAME: runs $work/NAME.scp, output in $work/NAME.out
  (cd "$work" && timeout 60 "$engine" run --fail-on-error "$work/$1.scp" > "$work/$1.out" 2> "$work/$1.err")
}
# The engine's clipboard servers on this display (they run in sessions of their own).
servers() {
  for p in $(pgrep -f '^tarnwick-clipboard$'); do
    tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$p"
  done
}
# xclip in the foreground, serving standard input, so that this script can end it by its PID.
offer() {  # offer TARGET FILE
  xclip -quiet -selection clipboard -t "$1" -i "$2" > /dev/null 2>&1 &
  pids+=($!)
  xclip_pid=$!
  for _ in $(seq 1 100); do xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx "$1" && return; sleep 0.05; done
}
stop_offer() { kill "$xclip_pid" 2>/dev/null; wait "$xclip_pid" 2>/dev/null; }

# 1. Text put by a script stays on the clipboard after the script ends.
printf 'Grüße, Ünïcödé ✓ and "quotes"' > "$work/unicode.txt"
cat > "$work/put.scp" <<'SCRIPT'
Let>who=Ünïcödé ✓
PutClipBoard>Grüße, %who% and "quotes"
SCRIPT
run_script put; check "PutClipBoard runs" $? "$(cat "$work/put.err")"
xclip -selection clipboard -o > "$work/put.read" 2>&1
cmp -s "$work/put.read" "$work/unicode.txt"; check "xclip reads the text after the script ended" $? "read: $(cat "$work/put.read")"
xclip -selection clipboard -o -t STRING | od -An -c | tr -s ' ' > "$work/put.latin1"
grep -q 'G r 374 337' "$work/put.latin1"; check "STRING gives the text in Latin-1" $? "$(head -c 80 "$work/put.latin1")"
[ "$(servers | wc -l)" = 1 ]; check "one clipboard server serves it" $? "servers: $(servers | tr '\n' ' ')"

# 2. A second put replaces the first server; the clipboard has the new text.
printf 'PutClipBoard>second\n' > "$work/second.scp"
run_script second
[ "$(xclip -selection clipboard -o)" = second ]; check "a second put replaces the text" $? "$(xclip -selection clipboard -o)"
for _ in $(seq 1 100); do [ "$(servers | wc -l)" = 1 ] && break; sleep 0.05; done
[ "$(servers | wc -l)" = 1 ]; check "the first server ended when the second took over" $? "servers: $(servers | tr '\n' ' ')"

# 3. Text and HTML offered by another program.
printf 'Ünï ✓\nsecond line' > "$work/offered.txt"
offer UTF8_STRING "$work/offered.txt"
for _ in $(seq 1 100); do [ -z "$(servers)" ] && break; sleep 0.05; done
[ -z "$(servers)" ]; check "the engine's server ends when another program takes the clipboard" $? "servers: $(servers | tr '\n' ' ')"
cat > "$work/get.scp" <<'SCRIPT'
GetClipBoard>got
SOWrite>%got%
SCRIPT
run_script get
cmp -s "$work/get.out" "$work/offered.txt"; check "GetClipBoard reads another program's Unicode text" $? "got: $(cat "$work/get.out") $(cat "$work/get.err")"
stop_offer

printf '<p>caf\xc3\xa9 <b>menu</b></p>' > "$work/offered.html"
offer text/html "$work/offered.html"
cat > "$work/html.scp" <<'SCRIPT'
Let>text=unchanged
GetClipBoard>text
GetClipBoard>html,1
SOWriteLn>text: %text%
SOWrite>%html%
SCRIPT
run_script html
head -n1 "$work/html.out" | grep -qx "text: unchanged"; check "format 0 leaves the variable when only HTML is offered" $? "$(head -n1 "$work/html.out")"
tail -n +2 "$work/html.out" | cmp -s - "$work/offered.html"; check "format 1 reads the HTML" $? "$(cat "$work/html.out") $(cat "$work/html.err")"
stop_offer

# 4. 10 MB both ways (pieces of the transfer go through INCR).
python3 -c "
import random
random.seed(7)
words = ['alpha', 'Grüße', '✓', 'línea', '日本語', 'x' * 40]
out = []
size = 0
while size < 10 * 1024 * 1024:
    w = random.choice(words) + random.choice([' ', '\n'])
    out.append(w); size += len(w.encode())
open('$work/big.txt', 'w', encoding='utf-8', newline='').write(''.join(out))
"
cat > "$work/bigput.scp" <<SCRIPT
ReadFile>$work/big.txt,big
PutClipBoard>%big%
SCRIPT
run_script bigput; check "putting 10 MB runs" $? "$(cat "$work/bigput.err")"
xclip -selection clipboard -o > "$work/big.read"
cmp -s "$work/big.read" "$work/big.txt"; check "xclip reads the 10 MB text exactly" $? "$(wc -c < "$work/big.read") bytes read"
offer UTF8_STRING "$work/big.txt"
printf 'GetClipBoard>got\nSOWrite>%%got%%\n' > "$work/bigget.scp"
run_script bigget
cmp -s "$work/bigget.out" "$work/big.txt"; check "GetClipBoard reads a 10 MB text exactly" $? "$(wc -c < "$work/bigget.out") bytes read: $(cat "$work/bigget.err")"
stop_offer

# An owner that stopped answering costs one time-out (3 s), not one for every target tried.
printf 'plain' > "$work/frozen.txt"
offer UTF8_STRING "$work/frozen.txt"
kill -STOP "$xclip_pid"
printf 'Let>got=before\nGetClipBoard>got\nSOWriteLn>[%%got%%]\n' > "$work/frozen.scp"
start=$(date +%s%N)
run_script frozen
took=$(( ($(date +%s%N) - start) / 1000000 ))
kill -CONT "$xclip_pid"
stop_offer
[ "$took" -lt 7000 ] && grep -qx '\[before\]' "$work/frozen.out"
check "a frozen owner offers nothing after one time-out" $? "took ${took} ms: $(cat "$work/frozen.out")"

# The last server is ended with the X server by with_x.sh; none of ours may be left before that.
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
