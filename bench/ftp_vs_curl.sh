#!/usr/bin/env bash
# FTPGetFile against the curl command line, both downloading one file from pure-ftpd on
# 127.0.0.1 in passive binary mode, in one run.
#
#   bench/ftp_vs_curl.sh [ENGINE]      ENGINE defaults to build/tarnwick (use a release build)
#
# The file is $MB MiB (default 200) of random bytes, saved to disk; best of $RUNS runs each (the
# downloads are compared byte for byte). One `tarnwick run` of one FTPGetFile line against one
# `curl -s -o`. The ratio is curl's time over the engine's: 1 means as fast, above 1 faster
# (target 0.9 or better). The engine flushes the file to disk before renaming it into place,
# so a second line compares with curl followed by the same flush.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build/tarnwick}
RUNS=${RUNS:-3}
MB=${MB:-200}
if [ ! -x "$engine" ]; then
  echo "no engine at $engine (build it, or pass its path)" >&2
  exit 1
fi
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }
command -v pure-ftpd >/dev/null || { echo "pure-ftpd is needed" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"
. "$here/../tests/net/net_servers.sh"
. "$here/../tests/net/ftp_servers.sh"
trap 'stop_servers; rm -rf "$work"' EXIT
. "$here/lib/timing.sh"
start_ftp_server
head -c $((MB * 1024 * 1024)) /dev/urandom > "$FTP_ROOT/big.bin"
[ "$(id -u)" -eq 0 ] && chown nobody "$FTP_ROOT/big.bin"
mkdir "$work/out"

printf '%s\n' "Let>FTP_PASSIVE=1" "Let>FTP_STATUS=0" \
  "FTPGetFile>127.0.0.1,$FTP_USER,$FTP_PASS,$FTP_PORT,$work/out/engine.bin,,big.bin,I" > "$work/download.scp"
t_engine=$(best_of "$RUNS" "$engine" run "$work/download.scp")
t_curl=$(best_of "$RUNS" curl -s --user "$FTP_USER:$FTP_PASS" -o "$work/out/curl.bin" "ftp://127.0.0.1:$FTP_PORT/big.bin")
# The engine flushes a download to disk before it renames it into place; curl does not. The
# second line adds that flush (sync FILE) to curl's run.
curl_synced() {
  curl -s --user "$FTP_USER:$FTP_PASS" -o "$work/out/curl.bin" "ftp://127.0.0.1:$FTP_PORT/big.bin" && sync "$work/out/curl.bin"
}
t_synced=$(best_of "$RUNS" curl_synced)
cmp -s "$work/out/engine.bin" "$FTP_ROOT/big.bin" || { echo "the engine's download differs" >&2; exit 1; }
cmp -s "$work/out/curl.bin" "$FTP_ROOT/big.bin" || { echo "curl's download differs" >&2; exit 1; }

printf '%-34s %10s %10s %8s\n' job "engine s" "curl s" ratio
printf '%-34s %10.3f %10.3f %8.2f\n' "FTP download $MB MiB to a file" "$t_engine" "$t_curl" "$(echo "$t_curl / $t_engine" | bc -l)"
printf '%-34s %10.3f %10.3f %8.2f\n' "  the same, curl's file flushed" "$t_engine" "$t_synced" "$(echo "$t_synced / $t_engine" | bc -l)"
