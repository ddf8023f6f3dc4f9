#!/usr/bin/env bash
# RegEx over a 10 MB text against grep -P and python3 re doing the same matching, in one run.
#
#   bench/regex_vs_grep.sh [ENGINE]      ENGINE defaults to build/tarnwick (use a release build)
#
# Three jobs, each timed as a whole process run (best of $RUNS):
#   find    - every date (\d{4}-\d\d-\d\d) in the text: RegEx storing the match array, grep -oP
#             printing every match, python3 re.findall
#   caseless - every "error code <digits>" in any case: RegEx, grep -oiP, re.findall with IGNORECASE
#   replace - "user@host.example" turned into "host: user" all over the text: RegEx with the
#             replace flag, python3 re.sub (grep cannot replace)
# The engine's time includes its start and ReadFile of the text; "load" is a run that only reads
# the text, so "net" = time - load is the matching alone. Ratios compare the whole runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build/tarnwick}
RUNS=${RUNS:-3}
if [ ! -x "$engine" ]; then
  echo "no engine at $engine (build it, or pass its path)" >&2
  exit 1
fi
for tool in grep python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text="$work/text.txt"

# A deterministic 10 MB log-like text: ASCII and some accented words, a date on every 8th line,
# a mail address on every 5th line, an error code on every 20th in mixed case.
"$py" - "$text" <<'EOF'
import random, sys
rnd = random.Random(42)
words = ("alpha beta gamma delta request response cache token queue worker thread socket "
         "Grüße café naïve über straße resumé").split()
out, size, n = [], 0, 0
while size < 10 * 1024 * 1024:
    parts = [rnd.choice(words) for _ in range(rnd.randint(6, 12))]
    if n % 8 == 0:
        parts.insert(2, "%04d-%02d-%02d" % (rnd.randint(1990, 2030), rnd.randint(1, 12), rnd.randint(1, 28)))
    if n % 5 == 0:
        parts.append("%s@%s.example" % (rnd.choice(words[:12]), rnd.choice(words[:12])))
    if n % 20 == 0:
        parts.append(rnd.choice(["error code", "ERROR Code", "Error CODE"]) + " %d" % rnd.randint(1, 9999))
    line = " ".join(parts) + "\n"
    out.append(line)
    size += len(line.encode())
    n += 1
open(sys.argv[1], "w", encoding="utf-8").write("".join(out))
EOF

find_re='\d{4}-\d\d-\d\d'
case_re='error code \d+'
repl_re='(\w+)@(\w+)\.example'

cat > "$work/load.scp" <<EOF
ReadFile>$text,text
EOF
cat > "$work/find.scp" <<EOF
ReadFile>$text,text
RegEx>$find_re,text,0,m,n,0
SOWriteLn>%n%
EOF
cat > "$work/caseless.scp" <<EOF
ReadFile>$text,text
RegEx>$case_re,text,0,m,n,0
SOWriteLn>%n%
EOF
cat > "$work/replace.scp" <<EOF
ReadFile>$text,text
RegEx>$repl_re,text,0,m,n,1,\$2: \$1,res
WriteLn>$work/replaced.tw,r,res
SOWriteLn>%n%
EOF

# best wall-clock seconds of $RUNS runs of a command; its standard output goes to $work/last
best() {
  local b="" t s e
  for _ in $(seq "$RUNS"); do
    s=$(date +%s.%N)
    "$@" > "$work/last"
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  printf '%.3f' "$b"
}

tw() { env -u DISPLAY "$engine" run "$work/$1.scp"; }
grep_count() { LC_ALL=C.UTF-8 grep "$@" "$text" | wc -l; }
py_find() { "$py" -c 'import re,sys; t=open(sys.argv[1],encoding="utf-8").read(); print(len(re.findall(sys.argv[2], t, re.S | (re.I if sys.argv[3]=="i" else 0))))' "$text" "$1" "$2"; }
py_sub() { "$py" -c 'import re,sys; t=open(sys.argv[1],encoding="utf-8").read(); r,n=re.subn(sys.argv[2], r"\2: \1", t, flags=re.S|re.I); open(sys.argv[3],"w",encoding="utf-8").write(r); print(n)' "$text" "$repl_re" "$work/replaced.py"; }

ratio() { echo "scale=2; $1 / $2" | bc -l | sed 's/^\./0./'; }

echo "text: $(wc -c < "$text") bytes, $(wc -l < "$text") lines; engine: $engine; best of $RUNS"
load=$(best tw load)
echo "engine start + ReadFile only: ${load}s"
printf '%-9s %10s %10s %10s %10s %10s %8s %8s\n' job matches tarnwick net grep-P python3 tw/grep tw/py

check() {  # job, expected count, engine count
  if [ "$2" != "$3" ]; then echo "MISMATCH in $1: tools found $2, engine $3" >&2; exit 1; fi
}

t_tw=$(best tw find); n_tw=$(cat "$work/last")
t_grep=$(best grep_count -oP "$find_re"); n_grep=$(tr -d ' ' < "$work/last")
t_py=$(best py_find "$find_re" ""); n_py=$(cat "$work/last")
check find "$n_grep" "$n_tw"; check find "$n_py" "$n_tw"
printf '%-9s %10s %10s %10s %10s %10s %8s %8s\n' find "$n_tw" "$t_tw" "$(echo "$t_tw - $load" | bc -l | xargs printf '%.3f')" \
  "$t_grep" "$t_py" "$(ratio "$t_tw" "$t_grep")" "$(ratio "$t_tw" "$t_py")"

t_tw=$(best tw caseless); n_tw=$(cat "$work/last")
t_grep=$(best grep_count -oiP "$case_re"); n_grep=$(tr -d ' ' < "$work/last")
t_py=$(best py_find "$case_re" i); n_py=$(cat "$work/last")
check caseless "$n_grep" "$n_tw"; check caseless "$n_py" "$n_tw"
printf '%-9s %10s %10s %10s %10s %10s %8s %8s\n' caseless "$n_tw" "$t_tw" "$(echo "$t_tw - $load" | bc -l | xargs printf '%.3f')" \
  "$t_grep" "$t_py" "$(ratio "$t_tw" "$t_grep")" "$(ratio "$t_tw" "$t_py")"

t_tw=$(best tw replace); n_tw=$(cat "$work/last")
t_py=$(best py_sub); n_py=$(cat "$work/last")
check replace "$n_py" "$n_tw"
# WriteLn adds a line end of its own
if ! cmp -s <(head -c "$(wc -c < "$work/replaced.py")" "$work/replaced.tw") "$work/replaced.py"; then
  echo "MISMATCH in replace: the replaced texts differ" >&2; exit 1
fi
printf '%-9s %10s %10s %10s %10s %10s %8s %8s\n' replace "$n_tw" "$t_tw" "$(echo "$t_tw - $load" | bc -l | xargs printf '%.3f')" \
  "-" "$t_py" "-" "$(ratio "$t_tw" "$t_py")"
