#!/usr/bin/env bash
# Screen text on real screen layouts: the engine's GetTextInRect over the whole screen against
# the `tesseract` command on a capture of the same screen, words found and time.
#
#   bench/screen_text_layouts.sh [ENGINE]   ENGINE: the engine, or a build folder holding it
#                                           (default build-release/tarnwick)
# On a private Xvfb + openbox (tests/desktop/with_x.sh), one layout after another:
#   dark-desktop   a dark desktop with one light window, big bold text
#   dark-terminal  light text on a dark terminal, on a light desktop
#   framed         a light window with its frame and title bar, 11 pt text
#   small-ui       9-pixel text (7 pt), black on white
# For each: the words of the layout's text found (each word counted once, in any place) by the
# engine and by `tesseract SCREEN.png -` (its default page layout), and the seconds: the engine's
# own GetTextInRect (Timer around it, the reader loaded before) and the whole tesseract command.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build-release/tarnwick}
[ -d "$engine" ] && engine=$engine/tarnwick
engine=$(realpath "$engine")
command -v tesseract >/dev/null || { echo "tesseract is needed (apt-get install tesseract-ocr)" >&2; exit 1; }

if [ -z "${TW_LAYOUTS_IN_X:-}" ]; then
  TW_LAYOUTS_IN_X=1 exec "$here/../tests/desktop/with_x.sh" --wm openbox bash "$0" "$engine"
fi

work=$(mktemp -d)
xt=""
trap '[ -n "$xt" ] && kill "$xt" 2>/dev/null; rm -rf "$work"' EXIT

# layout NAME ROOT-COLOUR XTERM-OPTIONS... -- TEXT
layout() {
  local name=$1 root=$2; shift 2
  local opts=()
  while [ "$1" != "--" ]; do opts+=("$1"); shift; done
  shift
  local text=$1
  printf '%s\n' "$text" > "$work/$name.txt"
  xsetroot -solid "$root"
  xterm "${opts[@]}" -T "$name" -hold -e cat "$work/$name.txt" &
  xt=$!
  for _ in $(seq 1 100); do xdotool search --name "^$name\$" >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  cat > "$work/read.scp" <<SCRIPT
GetTextInit
GetScreenRes>sw,sh
ScreenCapture>0,0,{%sw%-1},{%sh%-1},$work/screen.png
Timer>start
GetTextInRect>0,0,%sw%,%sh%,all
Timer>end
Let>ms=%end%-%start%
SOWriteLn>ms %ms%
WriteLn>$work/engine.txt,r,%all%
SCRIPT
  rm -f "$work/engine.txt"
  local engine_seconds
  engine_seconds=$("$engine" run --unattended "$work/read.scp" 2>/dev/null | sed -n 's/^ms //p')
  local t0 t1
  t0=$(date +%s.%N)
  tesseract "$work/screen.png" - 2>/dev/null > "$work/tesseract.txt"
  t1=$(date +%s.%N)
  kill "$xt" 2>/dev/null; wait "$xt" 2>/dev/null || true; xt=""
  /usr/bin/python3 - "$name" "$work/$name.txt" "$work/engine.txt" "$work/tesseract.txt" "$engine_seconds" \
    "$(echo "$t1 - $t0" | bc -l)" <<'PY'
import sys
name, want_file, engine_file, tess_file, engine_s, tess_s = sys.argv[1:]
want = set(open(want_file, encoding="utf-8").read().split())
def found(path):
    try:
        got = set(open(path, encoding="utf-8", errors="replace").read().split())
    except FileNotFoundError:
        got = set()
    return len(want & got)
print("%-14s %5d %8d %8.2f %10d %8.2f" % (name, len(want), found(engine_file), float(engine_s or "nan") / 1000,
                                           found(tess_file), float(tess_s)))
PY
}

printf '%-14s %5s %8s %8s %10s %8s\n' layout words engine seconds tesseract seconds
layout dark-desktop "#1e1e2e" -geometry 24x2+500+400 -bg white -fg black -fa "DejaVu Sans:bold" -fs 44 \
  -- "TARNWICK 4096"
layout dark-terminal "#e0e0e0" -geometry 70x6+200+200 -bg black -fg white -fa "DejaVu Sans Mono" -fs 12 \
  -- "Connection established to server alpha
Transfer complete: 1024 files copied
Press any key to continue"
layout framed "#3a6ea5" -geometry 60x4+300+300 -bg white -fg black -fa "DejaVu Sans" -fs 11 \
  -- "Invoice number 48213 due on March 7
Save changes before closing?"
layout small-ui "#ffffff" -geometry 80x5+100+100 -bg white -fg black -fa "DejaVu Sans" -fs 7 \
  -- "File Edit View Insert Format Tools Window Help
Recent documents: quarterly report budget draft"
