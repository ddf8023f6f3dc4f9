#!/usr/bin/env bash
# HTTPRequest against the curl command line, both fetching from our test server on 127.0.0.1,
# in one run.
#
#   bench/http_vs_curl.sh [ENGINE]      ENGINE defaults to build/tarnwick (use a release build)
#
# Two jobs (best of $RUNS runs each; the downloads are compared byte for byte):
#   download - a file of $MB MiB (default 200) saved to disk: one `tarnwick run` of one
#              HTTPRequest line against one `curl -s -o`
#   small    - $REQUESTS (default 500) small pages fetched one after the other: a script loop of
#              HTTPRequest into a variable against a shell loop of `curl -s`
# The ratio is curl's time over the engine's: 1 means as fast, above 1 faster (target 0.9 or better).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build/tarnwick}
RUNS=${RUNS:-3}
MB=${MB:-200}
REQUESTS=${REQUESTS:-500}
if [ ! -x "$engine" ]; then
  echo "no engine at $engine (build it, or pass its path)" >&2
  exit 1
fi
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

work=$(mktemp -d)
. "$here/../tests/net/net_servers.sh"
trap 'stop_servers; rm -rf "$work"' EXIT
. "$here/lib/timing.sh"
start_http_server
url="http://127.0.0.1:$HTTP_PORT"
bytes=$((MB * 1024 * 1024))

echo "HTTPRequest>$url/bytes?n=$bytes,$work/engine.bin,GET,,r" > "$work/download.scp"
t_engine=$(best_of "$RUNS" "$engine" run "$work/download.scp")
t_curl=$(best_of "$RUNS" curl -s -o "$work/curl.bin" "$url/bytes?n=$bytes")
cmp -s "$work/engine.bin" "$work/curl.bin" || { echo "the downloads differ" >&2; exit 1; }
rm -f "$work/engine.bin" "$work/curl.bin"

cat > "$work/small.scp" <<SCP
Let>i=0
Label>top
Add>i,1
HTTPRequest>$url/hello,,GET,,page
If>i=$REQUESTS,done
Goto>top
Label>done
SOWriteLn>%page%
SCP
curl_loop() {
  local i
  for ((i = 0; i < REQUESTS; i++)); do curl -s "$url/hello" > /dev/null; done
  curl -s "$url/hello"; echo
}
s_engine=$(best_of "$RUNS" "$engine" run "$work/small.scp")
[ "$(cat "$work/best")" = "Hello from the test server" ] || { echo "the script loop failed: $(cat "$work/best")" >&2; exit 1; }
s_curl=$(best_of "$RUNS" curl_loop)

printf '%-34s %10s %10s %8s\n' job "engine s" "curl s" ratio
printf '%-34s %10.3f %10.3f %8.2f\n' "download $MB MiB to a file" "$t_engine" "$t_curl" "$(echo "$t_curl / $t_engine" | bc -l)"
printf '%-34s %10.3f %10.3f %8.2f\n' "$REQUESTS small requests in a loop" "$s_engine" "$s_curl" "$(echo "$s_curl / $s_engine" | bc -l)"
