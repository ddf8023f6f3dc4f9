#!/usr/bin/env bash
# Clipboard round trips: the engine's PutClipBoard/GetClipBoard against xclip, on a private X
# server, in one run. A round trip puts a short text on the CLIPBOARD selection and reads it back;
# the engine does N of them in one script (its start-up included), xclip in N pairs of processes
# as a shell script would. Then one 10 MB text, put and read back by each.
#
#   bench/clipboard_vs_xclip.sh [ENGINE]    ENGINE defaults to build-release/tarnwick
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=$(realpath "${1:-$here/../build-release/tarnwick}")
command -v xclip >/dev/null || { echo "xclip is needed (apt-get install xclip)" >&2; exit 1; }
if [ -z "${TW_BENCH_IN_X:-}" ]; then
  TW_BENCH_IN_X=1 exec "$here/../tests/desktop/with_x.sh" "$0" "$engine"
fi
N=${N:-200}
work=$(mktemp -d)
xclip_pids=()
cleanup() {
  for p in "${xclip_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
now() { date +%s.%N; }
secs() { echo "$2 - $1" | bc -l; }

# The engine: N round trips in one script, each checked.
cat > "$work/small.scp" <<SCP
Let>i=0
Let>bad=0
Repeat>i
  Let>i=i+1
  PutClipBoard>item number %i%
  GetClipBoard>got
  If>got<>item number %i%
    Let>bad=bad+1
  EndIf
Until>i=$N
SOWriteLn>%bad%
SCP
t0=$(now)
bad=$(cd "$work" && "$engine" run small.scp)
t1=$(now)
engine_small=$(secs "$t0" "$t1")
[ "$bad" = 0 ] || { echo "the engine read back $bad wrong texts" >&2; exit 1; }

# xclip: a process that serves the text (it ends when the next one takes the clipboard), and one
# that reads it back.
bad=0
t0=$(now)
for i in $(seq 1 "$N"); do
  printf 'item number %s' "$i" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  xclip_pids+=($!)
  got=""
  for _ in $(seq 1 200); do got=$(xclip -selection clipboard -o 2>/dev/null) && [ "$got" = "item number $i" ] && break; done
  [ "$got" = "item number $i" ] || bad=$((bad + 1))
done
t1=$(now)
xclip_small=$(secs "$t0" "$t1")
[ "$bad" = 0 ] || { echo "xclip read back $bad wrong texts" >&2; exit 1; }

# One 10 MB text each way.
python3 -c "import random; r=random.Random(5); open('$work/big.txt','w').write(''.join(r.choice('abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.') for _ in range(10*1024*1024)))"
cat > "$work/big.scp" <<'SCP'
ReadFile>big.txt,text
PutClipBoard>%text%
GetClipBoard>back
WriteLn>back.txt,r,%back%
SCP
t0=$(now)
(cd "$work" && "$engine" run big.scp)
t1=$(now)
engine_big=$(secs "$t0" "$t1")
# WriteLn adds a line end.
python3 -c "import sys; a=open(sys.argv[1],'rb').read(); b=open(sys.argv[2],'rb').read().rstrip(b'\r\n'); sys.exit(a != b)" \
  "$work/big.txt" "$work/back.txt" || echo "note: the engine's 10 MB text did not come back byte for byte" >&2
t0=$(now)
xclip -quiet -selection clipboard -i "$work/big.txt" >/dev/null 2>&1 &
xclip_pids+=($!)
for _ in $(seq 1 500); do xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -q UTF8_STRING && break; sleep 0.01; done
xclip -selection clipboard -o > "$work/xback.txt"
t1=$(now)
xclip_big=$(secs "$t0" "$t1")
cmp -s "$work/xback.txt" "$work/big.txt" || echo "note: xclip's 10 MB text did not come back byte for byte" >&2

printf '%-28s %10s %10s %8s\n' case engine_s xclip_s ratio
printf '%-28s %10.3f %10.3f %7.2fx\n' "$N short round trips" "$engine_small" "$xclip_small" "$(echo "$xclip_small / $engine_small" | bc -l)"
printf '%-28s %10.3f %10.3f %7.2fx\n' "one 10 MB round trip" "$engine_big" "$xclip_big" "$(echo "$xclip_big / $engine_big" | bc -l)"
echo "ratio: xclip's time over the engine's (above 1: the engine is faster)"
