#!/usr/bin/env bash
# The event watcher's cost while a script waits: CPU time of a 10-second Wait with ten
# registrations that do not fire (every kind that watches the desktop, files, processes and the
# clock), against the same Wait without registrations, and with an eleventh, CUSTOM, whose check
# subroutine runs on a timer. On a private Xvfb + openbox. Target: below 1% of a core.
#
#   bench/event_watcher_idle.sh [ENGINE]   ENGINE defaults to build-release/tarnwick
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build-release/tarnwick}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=10
mkdir "$work/inbox"
ten="OnEvent>WINDOW_OPEN,No Such Window*,1,Handler
OnEvent>WINDOW_NEWACTIVE,,,Handler
OnEvent>KEY_DOWN,VK27,7,Handler
OnEvent>MOUSE_POS,1,1,Handler
OnEvent>FILE_EXISTS,$work/inbox/*.job,,Handler
OnEvent>FILE_NOTEXISTS,$work/inbox,,Handler
OnEvent>PROCESS_EXISTS,no-such-program,,Handler
OnEvent>PIXEL_COLOR,5:5,12345,Handler
OnEvent>DATE,19990101,,Handler
OnEvent>TIME,2500,,Handler"
printf '%s\n' "Wait>$seconds" > "$work/none.scp"
printf '%s\n' "$ten" "Wait>$seconds" "SRT>Handler" "SOWriteLn>fired" "END>Handler" > "$work/ten.scp"
printf '%s\n' "$ten" "OnEvent>CUSTOM,Check,result,Handler" "Wait>$seconds" "SRT>Handler" "SOWriteLn>fired" \
  "END>Handler" "SRT>Check" "Let>result=FALSE" "END>Check" > "$work/custom.scp"
cat > "$work/measure.sh" <<INNER
set -eu
cpu() {  # cpu SCRIPT: the run's user + system CPU seconds
  /usr/bin/time -f '%U %S' -o "$work/time" "$engine" run "\$1" > "$work/out"
  ! grep -q fired "$work/out" || { echo "a registration fired" >&2; exit 1; }
  awk '{print \$1 + \$2}' "$work/time"
}
none=\$(cpu "$work/none.scp")
ten=\$(cpu "$work/ten.scp")
custom=\$(cpu "$work/custom.scp")
for row in "no registrations:\$none" "ten registrations:\$ten" "ten + CUSTOM:\$custom"; do
  name=\${row%%:*}; s=\${row##*:}
  printf '%-18s %5.2f s CPU in ${seconds} s = %5.2f%% of a core\n' "\$name" "\$s" "\$(echo "\$s * 100 / $seconds" | bc -l)"
done
INNER
bash "$here/../tests/desktop/with_x.sh" bash "$work/measure.sh"
