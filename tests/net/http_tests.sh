#!/usr/bin/env bash
# HTTPRequest and IsConnectedToInternet end to end: scripts run by `tarnwick run` against our
# HTTP/HTTPS test server (http_test_server.py) and tinyproxy, all on free ports of 127.0.0.1,
# stopped by PID at the end.
#   tests/net/http_tests.sh TARNWICK
set -u
engine=$(realpath "$1")
work=$(mktemp -d /tmp/tw-http.XXXXXX)
. "$(dirname "$0")/net_servers.sh"
cleanup() { stop_servers; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
run_script() {  # run_script NAME TEXT: output in $work/NAME.out, standard error in NAME.err
  printf '%s\n' "$2" > "$work/$1.scp"
  (cd "$work" && timeout 60 "$engine" run "$work/$1.scp" > "$work/$1.out" 2> "$work/$1.err"; echo $? > "$work/$1.code")
}
expect_lines() {  # expect_lines NAME: every "label|expected line" from stdin is in NAME.out
  local label line
  while IFS='|' read -r label line; do
    [ -z "$label" ] && continue
    grep -qxF -- "$line" "$work/$1.out"; check "$label" $? "no line '$line' in: $(cat "$work/$1.out")"
  done
}

start_http_server with-tls || exit 1
start_proxy puser 'pp4ss' || exit 1
H=http://127.0.0.1:$HTTP_PORT
S=https://127.0.0.1:$HTTPS_PORT
closed=$(free_port)  # nothing listens there

# Results in variables: pages, status texts, failures, decoding.
run_script results "HTTPRequest>$H/hello,,GET,,r
SOWriteLn>get: %r%
Let>r=untouched
HTTPRequest>,,GET,,r
SOWriteLn>empty url: %r%
HTTPRequest>$H/missing,,GET,,r
SOWriteLn>404: %r%
HTTPRequest>http://127.0.0.1:$closed/hello,,GET,,r
SOWriteLn>closed port: %r%
HTTPRequest>$H/redirect,,GET,,r
SOWriteLn>redirect followed: %r%
Let>HTTP_REDIRECTS=0
HTTPRequest>$H/redirect,,GET,,r
SOWriteLn>redirect kept: %r%
Let>HTTP_REDIRECTS=1
HTTPRequest>$H/redirect-loop,,GET,,r
SOWriteLn>redirect loop: %r%
HTTPRequest>$H/latin1,,GET,,r
SOWriteLn>latin1: %r%
HTTPRequest>$H/utf8,,GET,,r
SOWriteLn>utf8: %r%
HTTPRequest>$H/plain-latin9,,GET,,r
SOWriteLn>no charset: %r%
Let>HTTP_CHARSET=ISO-8859-15
HTTPRequest>$H/plain-latin9,,GET,,r
SOWriteLn>charset set: %r%
Let>HTTP_USERAGENT=TestAgent/2.0
HTTPRequest>$H/headers,,GET,,r
SOWriteLn>%r%
Let>HTTP_TIMEOUT=1
HTTPRequest>$H/slow?s=6,,GET,,r
SOWriteLn>timeout: %r%
Let>HTTP_TIMEOUT=2
HTTPRequest>$H/trickle?count=6&gap=0.5,,GET,,r
SOWriteLn>trickle: %r%
Let>HTTP_TOTAL_TIMEOUT=2
HTTPRequest>$H/trickle?count=20&gap=0.5,,GET,,r
SOWriteLn>total: %r%
Let>HTTP_TOTAL_TIMEOUT=0
HTTPRequest>$H/redirect-to?url=file:///etc/passwd,,GET,,r
SOWriteLn>to file: %r%
HTTPRequest>$H/redirect-to?url=gopher://127.0.0.1/,,GET,,r
SOWriteLn>to gopher: %r%
HTTPRequest>$H/big-header,,GET,,r
SOWriteLn>big header: %r%
SOWriteLn>done"
expect_lines results <<'CASES'
GET into a variable|get: Hello from the test server
an empty URL does nothing|empty url: untouched
404 gives code, blank, status line|404: 404 HTTP/1.1 404 Not Found
a closed port gives the connection failure|closed port: 404 Error connecting to host
redirects are followed by default|redirect followed: Hello from the test server
HTTP_REDIRECTS=0 gives the redirect's status|redirect kept: 302 HTTP/1.1 302 Found
a redirect loop ends with the last status|redirect loop: 302 HTTP/1.1 302 Found
the response's charset decodes the body|latin1: Grüße, café
UTF-8 stays as it is|utf8: Grüße, €uro
without a charset, other bytes read as Windows-1252|no charset: Preis: 5 ¤
HTTP_CHARSET overrides|charset set: Preis: 5 €
HTTP_USERAGENT is sent|user-agent=TestAgent/2.0
HTTP_TIMEOUT ends a silent server|timeout: 404 Error connecting to host
HTTP_TIMEOUT counts from the last byte, not the start|trickle: xxxxxx
HTTP_TOTAL_TIMEOUT ends a body that never stops coming|total: 404 Error connecting to host
a redirect to a file is not followed|to file: 302 HTTP/1.1 302 Found
a redirect to gopher is not followed|to gopher: 302 HTTP/1.1 302 Found
a 20 MB header is refused|big header: 404 Error connecting to host
the run goes on after failures|done
CASES
for why in "HTTP_TOTAL_TIMEOUT" "redirects followed" "file.*not supported\|disabled" "gopher.*not supported\|disabled" "headers are too large"; do
  grep -q "$why" "$work/results.err"; check "standard error says why: $why" $? "$(cat "$work/results.err")"
done

# Methods and bodies: "GET" exactly is a GET; anything else, lower-case "get" too, a POST.
head -c 300000 /dev/urandom > "$work/upload.bin"
printf -- '--boundary\r\nnot a boundary\r\n\r\n' >> "$work/upload.bin"
printf '\x89PNG\r\n\x1a\n' > "$work/image.png"; head -c 1000 /dev/urandom >> "$work/image.png"
run_script posts "HTTPRequest>$H/echo,,GET,,r
SOWriteLn>%r%
HTTPRequest>$H/echo,,get,,r
SOWriteLn>%r%
Let>data=a=1&b=two words&c=x+y
HTTPRequest>$H/echo,,POST,%data%,r
SOWriteLn>%r%
Let>HTTP_POSTFILES=doc=$work/upload.bin&pic=$work/image.png&gone=$work/no-such-file
HTTPRequest>$H/echo,,POST,name=Tarnwick&lang=de,r
SOWriteLn>%r%"
upload_sha=$(sha256sum "$work/upload.bin" | cut -d' ' -f1)
image_sha=$(sha256sum "$work/image.png" | cut -d' ' -f1)
expect_lines posts <<CASES
GET is a GET|method=GET
lower-case get is a POST|method=POST
form data goes unchanged with the form content type|body=a=1&b=two words&c=x+y
|content-type=application/x-www-form-urlencoded
multipart carries the post data as fields|field name=Tarnwick
|field lang=de
an uploaded file arrives byte for byte|file doc name=upload.bin type=application/octet-stream size=$(stat -c %s "$work/upload.bin") sha256=$upload_sha
a file's type comes from its name|file pic name=image.png type=image/png size=1008 sha256=$image_sha
CASES
! grep -q "gone" "$work/posts.out"; check "a missing upload file is left out" $? "$(cat "$work/posts.out")"

# Basic authentication from the URL: sent, and taken out of the URL; never in messages.
run_script auth "HTTPRequest>http://alice:s3cr:et@x@127.0.0.1:$HTTP_PORT/secret,,GET,,r
SOWriteLn>right: %r%
HTTPRequest>http://alice:wrong-pw@127.0.0.1:$HTTP_PORT/secret,,GET,,r
SOWriteLn>wrong: %r%
HTTPRequest>http://alice:s3cr:et@x@127.0.0.1:$HTTP_PORT/headers,,GET,,r
SOWriteLn>%r%
HTTPRequest>$H/headers?mail=a@b.example,,GET,,r
SOWriteLn>%r%
HTTPRequest>http://alice:s3cr:et@x@127.0.0.1:$closed/secret,,GET,,r
SOWriteLn>closed: %r%"
expect_lines auth <<CASES
credentials from the URL authenticate|right: Welcome, alice
a wrong password gives the 401 status|wrong: 401 HTTP/1.1 401 Unauthorized
the credentials are removed from the URL|path=/headers
an @ in the query is no credential|path=/headers?mail=a@b.example
|authorization=None
|closed: 404 Error connecting to host
CASES
grep -qx 'authorization=Basic YWxpY2U6czNjcjpldEB4' "$work/auth.out"; check "basic authentication header" $? "$(cat "$work/auth.out")"
! grep -q 'wrong-pw\|s3cr' "$work/auth.err"; check "passwords stay out of messages" $? "$(cat "$work/auth.err")"
grep -q "127.0.0.1:$closed" "$work/auth.err"; check "a failure is reported on standard error" $? "$(cat "$work/auth.err")"

# Saving to a file: byte for byte, atomically; a dropped connection leaves nothing behind.
mkdir "$work/dl"
printf 'old content' > "$work/dl/kept.bin"
run_script files "Let>r=untouched
HTTPRequest>$H/bytes?n=3000000,$work/dl/whole.bin,GET,,r
SOWriteLn>saved: %r%
HTTPRequest>$H/drop,$work/dl/kept.bin,GET,,r
SOWriteLn>drop over a file: %r%
HTTPRequest>$H/drop,$work/dl/new.bin,GET,,r
SOWriteLn>drop: %r%
HTTPRequest>$H/missing,$work/dl/missing.bin,GET,,r
SOWriteLn>missing: %r%
HTTPRequest>$H/hello,$work/no-such-folder/x.txt,GET,,r
SOWriteLn>unsavable: %r%
Let>HTTP_TIMEOUT=1
HTTPRequest>$H/trickle?count=3&gap=0.1&stall=8,$work/dl/stalled.bin,GET,,r
SOWriteLn>stalled: %r%"
expect_lines files <<CASES
a saved download leaves the result alone|saved: untouched
a dropped connection is a failure|drop over a file: 404 Error connecting to host
|drop: 404 Error connecting to host
an error page is not saved|missing: 404 HTTP/1.1 404 Not Found
an unsavable file says so|unsavable: Error. Cannot save to $work/no-such-folder/x.txt
a download that stalls past the time-out fails|stalled: 404 Error connecting to host
CASES
/usr/bin/python3 -c 'import sys; p=bytes(range(256))*4096; sys.stdout.buffer.write((p*3)[:3000000])' > "$work/expected.bin"
cmp -s "$work/expected.bin" "$work/dl/whole.bin"; check "the download is byte for byte" $? "$(ls -l "$work/dl")"
[ "$(cat "$work/dl/kept.bin")" = "old content" ]; check "a dropped download keeps the old file" $? "$(head -c 100 "$work/dl/kept.bin")"
[ "$(ls -A "$work/dl" | sort | tr '\n' ' ')" = "kept.bin whole.bin " ]; check "no partial or temporary file remains" $? "$(ls -A "$work/dl")"

# TLS: verified against the system's roots by default, or SSL_ROOT_CERT; TLS_VERIFY=0 skips it.
run_script tls "HTTPRequest>$S/hello,,GET,,r
SOWriteLn>unknown issuer: %r%
Let>TLS_VERIFY=0
HTTPRequest>https://localhost:$HTTPS_PORT/hello,,GET,,r
SOWriteLn>not verified: %r%
Let>TLS_VERIFY=1
Let>SSL_ROOT_CERT=$CERT
HTTPRequest>$S/hello,,GET,,r
SOWriteLn>trusted root: %r%
HTTPRequest>https://localhost:$HTTPS_PORT/hello,,GET,,r
SOWriteLn>wrong host name: %r%
Let>HTTP_SSL=1
HTTPRequest>127.0.0.1:$HTTPS_PORT/hello,,GET,,r
SOWriteLn>HTTP_SSL without a scheme: %r%"
expect_lines tls <<'CASES'
a self-signed certificate fails by default|unknown issuer: 404 Error connecting to host
SSL_ROOT_CERT makes it trusted|trusted root: Hello from the test server
the host name is checked|wrong host name: 404 Error connecting to host
HTTP_SSL=1 makes a URL without scheme HTTPS|HTTP_SSL without a scheme: Hello from the test server
TLS_VERIFY=0 connects anyway|not verified: Hello from the test server
CASES
grep -qi 'certificate' "$work/tls.err"; check "a certificate failure says why" $? "$(cat "$work/tls.err")"

# Through tinyproxy with basic proxy authentication.
run_script proxy "HTTPRequest>$H/headers,,GET,,r,127.0.0.1,$PROXY_PORT,puser,pp4ss
SOWriteLn>%r%
HTTPRequest>$H/headers,,GET,,r,127.0.0.1,$PROXY_PORT,puser,bad-proxy-pw
SOWriteLn>bad: %r%
HTTPRequest>$H/echo,,POST,k=v,r,127.0.0.1,$PROXY_PORT,puser,pp4ss
SOWriteLn>%r%"
grep -q '^via=.*tinyproxy' "$work/proxy.out"; check "the request went through the proxy" $? "$(cat "$work/proxy.out")"
# tinyproxy answers a failed proxy login with 401 rather than 407.
grep -qx 'bad: 40\([17]\) HTTP/1.[01] 40\1 [A-Za-z ]*' "$work/proxy.out"; check "a refused proxy login gives its status" $? "$(cat "$work/proxy.out")"
grep -qx 'body=k=v' "$work/proxy.out"; check "a POST through the proxy" $? "$(cat "$work/proxy.out")"
! grep -q 'pp4ss\|bad-proxy-pw' "$work/proxy.err"; check "proxy passwords stay out of messages" $? "$(cat "$work/proxy.err")"

# Ctrl+C ends a download from a slow server and leaves no file behind.
mkdir "$work/stopped"
printf '%s\n' "SOWriteLn>ready" "HTTPRequest>$H/trickle?count=60&gap=0.5,$work/stopped/page.txt,GET,,r" "SOWriteLn>after" > "$work/stop.scp"
start=$SECONDS
(cd "$work" && exec timeout 60 "$engine" run "$work/stop.scp" > "$work/stop.out" 2>&1) &
p=$!
for _ in $(seq 1 200); do grep -qx ready "$work/stop.out" 2>/dev/null && break; sleep 0.05; done
sleep 0.5
kill -INT "$p"  # timeout passes the signal on to the engine
wait "$p"
took=$((SECONDS - start))
[ "$took" -lt 20 ] && ! grep -q after "$work/stop.out"; check "Ctrl+C ends a request" $? "took ${took}s: $(cat "$work/stop.out")"
[ -z "$(ls -A "$work/stopped")" ]; check "a stopped download leaves no file" $? "$(ls -A "$work/stopped")"

# The connection test answers from the routing table.
run_script isc "IsConnectedToInternet>online
SOWriteLn>%online%"
expected=$(/usr/bin/python3 - <<'PY'
v4 = [l.split() for l in open("/proc/net/route").read().splitlines()[1:]]
up4 = any(f[0] != "lo" and f[1] == "00000000" and f[7] == "00000000" and int(f[3], 16) & 1 for f in v4 if len(f) > 7)
try:
    v6 = [l.split() for l in open("/proc/net/ipv6_route").read().splitlines()]
except OSError:
    v6 = []
up6 = any(f[9] != "lo" and f[0] == "0" * 32 and f[1] == "00" and int(f[8], 16) & 1 and not int(f[8], 16) & 0x200
          for f in v6 if len(f) > 9)
print("True" if up4 or up6 else "False")
PY
)
grep -qx "$expected" "$work/isc.out"; check "IsConnectedToInternet" $? "expected $expected: $(cat "$work/isc.out")"

[ "$failures" -eq 0 ] && echo "all network checks passed"
exit $((failures > 0))
