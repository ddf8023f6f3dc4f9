#!/usr/bin/env bash
# RegEx over a 10 MB text against grep -P and python3 re doing the same matching, in one run.
#
#   bench/regex_vs_grep.sh [ENGINE]      ENGINE defaults to build/tarnwick (use a release build)
#
# Three jobs (best of $RUNS runs each; match counts and the replaced text are checked):
#   find     - every date (\d{4}-\d\d-\d\d): RegEx storing the match array, grep -oP printing
#              every match, python3 re.findall
#   caseless - every "error code <digits>" in any case: RegEx, grep -oiP, re.findall with IGNORECASE
#   replace  - "user@host.example" turned into "host: user" all over the text: RegEx with the
#              replace flag, python3 re.subn (grep cannot replace)
# Two tables: whole process runs (the engine's includes its start and ReadFile of the text, shown
# on its own first), and the matching alone (the engine's Timer around the RegEx line against
# time.perf_counter around the re call).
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

# Each engine script prints the match count and the milliseconds of the RegEx line alone.
cat > "$work/load.scp" <<EOF
ReadFile>$text,text
EOF
for job in find caseless replace; do
  case $job in
    find) line="RegEx>$find_re,text,0,m,n,0" ;;
    caseless) line="RegEx>$case_re,text,0,m,n,0" ;;
    replace) line="RegEx>$repl_re,text,0,m,n,1,\$2: \$1,res" ;;
  esac
  {
    echo "ReadFile>$text,text"
    echo "Timer>t0"
    echo "$line"
    echo "Timer>t1"
    echo "Let>ms=t1-t0"
    if [ $job = replace ]; then echo "WriteLn>$work/replaced.tw,r,res"; fi
    echo "SOWriteLn>%n% %ms%"
  } > "$work/$job.scp"
done

source "$here/lib/timing.sh"
best() { printf '%.3f' "$(best_of "$RUNS" "$@")"; }

tw() { env -u DISPLAY "$engine" run "$work/$1.scp"; }
grep_count() { LC_ALL=C.UTF-8 grep "$@" "$text" | wc -l; }
# python3 prints the match count and the milliseconds of the matching alone
py_find() {
  "$py" -c 'import re,sys,time
t=open(sys.argv[1],encoding="utf-8").read()
s=time.perf_counter(); n=len(re.findall(sys.argv[2], t, re.S | (re.I if sys.argv[3]=="i" else 0))); e=time.perf_counter()
print(n, round((e-s)*1000))' "$text" "$1" "$2"
}
py_sub() {
  "$py" -c 'import re,sys,time
t=open(sys.argv[1],encoding="utf-8").read()
s=time.perf_counter(); r,n=re.subn(sys.argv[2], r"\2: \1", t, flags=re.S|re.I); e=time.perf_counter()
open(sys.argv[3],"w",encoding="utf-8").write(r); print(n, round((e-s)*1000))' "$text" "$repl_re" "$work/replaced.py"
}

ratio() { echo "scale=2; $1 / $2" | bc -l | sed 's/^\./0./'; }
field() { cut -d' ' -f"$1" < "$work/best"; }
check() {  # job, count of a tool, count of the engine
  if [ "$2" != "$3" ]; then echo "MISMATCH in $1: tool found $2, engine $3" >&2; exit 1; fi
}

echo "text: $(wc -c < "$text") bytes, $(wc -l < "$text") lines; engine: $engine; best of $RUNS"
echo "engine start + ReadFile of the text: $(best tw load)s"
echo
echo "whole runs, seconds (engine: start, ReadFile, RegEx; tools: start, read, match):"
printf '  %-9s %8s %9s %8s %8s %9s %9s\n' job matches tarnwick grep-P python3 tw/grep tw/python
declare -A tw_ms py_ms
for job in find caseless replace; do
  t_tw=$(best tw $job); n_tw=$(field 1); tw_ms[$job]=$(field 2)
  t_grep=-; r_grep=-
  if [ $job = replace ]; then
    t_py=$(best py_sub); check $job "$(field 1)" "$n_tw"; py_ms[$job]=$(field 2)
    # WriteLn adds a line end of its own
    if ! cmp -s <(head -c "$(wc -c < "$work/replaced.py")" "$work/replaced.tw") "$work/replaced.py"; then
      echo "MISMATCH in replace: the replaced texts differ" >&2; exit 1
    fi
  else
    re=$find_re; opt=-oP; flag=""
    if [ $job = caseless ]; then re=$case_re; opt=-oiP; flag=i; fi
    t_grep=$(best grep_count $opt "$re"); check "$job (grep)" "$(tr -d ' ' < "$work/best")" "$n_tw"
    r_grep=$(ratio "$t_tw" "$t_grep")
    t_py=$(best py_find "$re" "$flag"); check "$job (python3)" "$(field 1)" "$n_tw"; py_ms[$job]=$(field 2)
  fi
  printf '  %-9s %8s %9s %8s %8s %9s %9s\n' $job "$n_tw" "$t_tw" "$t_grep" "$t_py" "$r_grep" "$(ratio "$t_tw" "$t_py")"
done
echo
echo "matching alone, milliseconds (the RegEx line with storing its results; the re call):"
printf '  %-9s %9s %9s %9s\n' job RegEx re tw/python
for job in find caseless replace; do
  p=${py_ms[$job]}; [ "$p" -gt 0 ] || p=1
  printf '  %-9s %9s %9s %9s\n' $job "${tw_ms[$job]}" "${py_ms[$job]}" "$(ratio "${tw_ms[$job]}" "$p")"
done
