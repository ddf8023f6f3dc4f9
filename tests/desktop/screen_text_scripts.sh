#!/usr/bin/env bash
# The screen text commands end to end on a real X server: xterm windows show known text in two
# fonts and sizes (DejaVu Sans Mono 14 pt, DejaVu Serif 10 pt); a script reads it back by
# rectangle, by window, by pattern and at a point, and waits for a text that appears later.
# The word accuracy on the two windows is printed and must reach 90%. Run under with_x.sh:
#   tests/desktop/screen_text_scripts.sh TARNWICK
set -u
engine=$1
. "$(dirname "$0")/script_checks.sh" tw-ocr
for tool in xterm xdotool; do command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 2; }; done

mono='The quick brown fox jumps over the lazy dog
Invoice number 48213 due on March 7
Save changes before closing?'
serif='Connection established to server alpha
Transfer complete: 1024 files copied'
printf '%s\n' "$mono" > "$work/mono.txt"
printf '%s\n' "$serif" > "$work/serif.txt"
printf 'Ready to proceed\n' > "$work/later.txt"
show() {  # show TITLE FONT SIZE GEOMETRY FILE
  xterm -geometry "$4" -bg white -fg black -fa "$2" -fs "$3" -T "$1" -hold -e cat "$5" &
  pids+=($!)
}
show "Mono Text" "DejaVu Sans Mono" 14 60x5+50+50 "$work/mono.txt"
show "Serif Text" "DejaVu Serif" 10 60x4+50+400 "$work/serif.txt"
for _ in $(seq 1 100); do
  [ "$(xdotool search --name '^(Mono|Serif) Text$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
sleep 0.5
(sleep 2; xterm -geometry 40x3+1000+600 -bg white -fg black -fa "DejaVu Sans" -fs 12 -T "Later" -hold -e cat "$work/later.txt") &
pids+=($!)

cat > "$work/read.scp" <<'SCRIPT'
Let>IGNOREERRORS=1
GetTextAtPoint>100,100,t,p
SOWriteLn>[error] %LAST_ERROR%
Let>IGNOREERRORS=0
GetTextInit
GetWindowPos>Mono Text,x,y
GetWindowSize>Mono Text,w,h
GetTextInRect>x,y,{%x%+%w%},{%y%+%h%},mono
SOWriteLn>[mono]
SOWriteLn>%mono%
SOWriteLn>[serif]
GetActiveWindow>before,bx,by
GetWindowTextEx>Serif Text,serif
GetActiveWindow>after,ax,ay
SOWriteLn>%serif%
SOWriteLn>[end]
If>before=after
  SOWriteLn>foreground kept
EndIf
GetTextPos>fo+x,l,t,r,b
SOWriteLn>fox at %l% %t% %r% %b%
GetTextAtPoint>{%l%+3},{%t%+5},line,pos
SOWriteLn>at the fox: [%line%] %pos%
GetTextPos>no such words here,l,t,r,b
SOWriteLn>no match: %l% %t% %r% %b%
WaitScreenText>Ready to proceed
SOWriteLn>waited: %WST_RESULT%
Let>WST_TIMEOUT=0.5
WaitScreenText>Never shown anywhere
SOWriteLn>time-out: %WST_RESULT%
Position>Never,res,1,found
Length>res,n
If>n>20
  If>found=0
    SOWriteLn>res holds the screen
  EndIf
EndIf
SOWriteLn>[mono window] %x% %y% %w% %h%
SCRIPT
# The read before GetTextInit is a script error; on a display its box would wait for a person, so
# the script lets errors pass and prints the last one.
(cd "$work" && timeout 300 "$engine" run "$work/read.scp" > "$work/read.out" 2> "$work/read.err"; echo $? > "$work/read.code")
out=$work/read.out
[ "$(cat "$work/read.code")" = 0 ]; check "the script ran" $? "code $(cat "$work/read.code"): $(cat "$work/read.err")"
grep -qxF "[error] Unable to load Text Capture Library, try calling GetTextInit." "$work/read.out"
check "reading before GetTextInit is an error" $? "$(grep error "$work/read.out") $(cat "$work/read.err")"

# Word accuracy: the expected words found, in order, in the text read from each window.
accuracy=$(/usr/bin/python3 - "$out" "$mono" "$serif" <<'PY'
import difflib, sys
text = open(sys.argv[1], encoding="utf-8").read().replace("\r\n", "\n")
def section(name, nxt):
    return text.split("[" + name + "]\n", 1)[1].split("[" + nxt + "]", 1)[0]
total = found = 0
for got, want in ((section("mono", "serif"), sys.argv[2]), (section("serif", "end"), sys.argv[3])):
    w, g = want.split(), got.split()
    m = difflib.SequenceMatcher(a=w, b=g, autojunk=False)
    found += sum(b.size for b in m.get_matching_blocks())
    total += len(w)
    sys.stderr.write("expected: %s\nread:     %s\n" % (" ".join(w), " ".join(g)))
print("%d %d" % (found, total))
PY
)
read -r found total <<< "$accuracy"
echo "OCR word accuracy on the fixture: $found of $total words ($((found * 100 / total))%)"
[ $((found * 100)) -ge $((total * 90)) ]; check "at least 90% of the words are read exactly" $? "$found of $total"
grep -qx "foreground kept" "$out"; check "GetWindowTextEx gives the foreground back" $? "$(grep foreground "$out")"
fox=$(sed -n 's/^fox at //p' "$out")
read -r l t r b <<< "$fox"
read -r X Y WIDTH HEIGHT <<< "$(sed -n 's/^\[mono window\] //p' "$out")"
[ "$l" -ge "$X" ] && [ "$r" -le $((X + WIDTH)) ] && [ "$t" -ge "$Y" ] && [ "$b" -le $((Y + HEIGHT)) ] && [ $((r - l)) -gt 10 ] && [ $((r - l)) -lt 80 ]
check "GetTextPos finds the word inside its window" $? "fox at $fox, window at $X,$Y ${WIDTH}x$HEIGHT"
grep -qx "at the fox: \[The quick brown fox jumps over the lazy dog\] 16" "$out"
check "GetTextAtPoint gives the line and the word's position" $? "$(grep 'at the fox' "$out")"
grep -qx "no match: -1 -1 -1 -1" "$out"; check "GetTextPos without a match gives -1" $? "$(grep 'no match' "$out")"
grep -qx "waited: TRUE" "$out"; check "WaitScreenText ends when the text appears" $? "$(grep waited "$out")"
grep -qx "time-out: FALSE" "$out"; check "WaitScreenText times out" $? "$(grep time-out "$out")"
grep -qx "res holds the screen" "$out"; check "WaitScreenText leaves the screen's text in res" $? "$(grep 'res holds' "$out")"

# A dark desktop with one light window: the whole screen and a rectangle larger than the window
# read its text (the sparse layout alone found nothing there), and a wait for it ends.
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
xsetroot -solid "#1e1e2e"
xterm -geometry 20x2+600+400 -bg white -fg black -fa "DejaVu Sans" -fs 44 -T "Big Text" -hold -e sh -c 'printf "TARNWICK 4096"' &
pids+=($!)
for _ in $(seq 1 100); do xdotool search --name '^Big Text$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5
cat > "$work/dark.scp" <<'SCRIPT'
GetTextInit
GetScreenRes>sw,sh
GetTextInRect>0,0,%sw%,%sh%,all
Position>4096,%all%,1,p
SOWriteLn>whole screen: %p%
GetWindowPos>Big Text,x,y
GetWindowSize>Big Text,w,h
GetTextInRect>{%x%-100},{%y%-100},{%x%+%w%+100},{%y%+%h%+100},part
Position>4096,%part%,1,p
SOWriteLn>larger rectangle: %p%
Let>WST_TIMEOUT=20
WaitScreenText>4096
SOWriteLn>waited dark: %WST_RESULT%
SCRIPT
(cd "$work" && timeout 120 "$engine" run --unattended "$work/dark.scp" > "$work/dark.out" 2> "$work/dark.err")
! grep -qx "whole screen: 0" "$work/dark.out" && grep -q "^whole screen: " "$work/dark.out"
check "a dark screen with a light window: the whole screen reads its text" $? "$(cat "$work/dark.out" "$work/dark.err")"
! grep -qx "larger rectangle: 0" "$work/dark.out" && grep -q "^larger rectangle: " "$work/dark.out"
check "a dark screen: a rectangle larger than the window reads its text" $? "$(cat "$work/dark.out")"
grep -qx "waited dark: TRUE" "$work/dark.out"; check "a dark screen: WaitScreenText finds the text" $? "$(cat "$work/dark.out")"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
