#!/usr/bin/env bash
# The telnet commands end to end: scripts run by `tarnwick run` against a telnet test device
# (telnet_test_server.py) that negotiates options, on a free port of 127.0.0.1, stopped by PID.
#   tests/net/telnet_tests.sh TARNWICK
set -u
engine=$(realpath "$1")
work=$(mktemp -d /tmp/tw-telnet.XXXXXX)
here=$(dirname "$0")
. "$here/net_servers.sh"
. "$here/telnet_servers.sh"
cleanup() { stop_servers; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
. "$here/script_runs.sh"

start_telnet_server || exit 1
closed=$(free_port)
T="127.0.0.1,$TELNET_PORT"

run_script session "TelnetConnect>$T,t1
SOWriteLn>first: %t1%
TelnetWaitFor>%t1%,login: ,5,banner
SOWriteLn>banner: %banner%
TelnetSend>%t1%,operator%CRLF%
TelnetWaitFor>%t1%,Password: ,5,r
TelnetSend>%t1%,pw-Telnet1%CRLF%
TelnetWaitFor>%t1%,device> ,5,r
TelnetSend>%t1%,ttype%CRLF%
TelnetWaitFor>%t1%,device> ,5,r
SOWriteLn>ttype: %r%
TelnetSend>%t1%,echo a, b,c%CRLF%
TelnetWaitFor>%t1%,device> ,5,r
SOWriteLn>commas: %r%
TelnetSend>%t1%,echo hello%CRLF%
TelnetWaitFor>%t1%,hello,5,r
SOWriteLn>first bytes: %r%
TelnetWaitFor>%t1%,device> ,5,r
SOWriteLn>after it: [%r%]
TelnetWaitFor>%t1%,never sent,1,r
SOWriteLn>nothing: %r%
TelnetSend>%t1%,latin1%CRLF%
TelnetWaitFor>%t1%,device> ,5,r
SOWriteLn>latin1: %r%
TelnetSend>%t1%,slow%CRLF%
TelnetWaitFor>%t1%,late,1,r
SOWriteLn>too soon: %r%
TelnetWaitFor>%t1%,device> ,10,r
SOWriteLn>later: %r%
TelnetConnect>$T,t2
SOWriteLn>second: %t2%
TelnetConnect>127.0.0.1,$closed,t3
SOWriteLn>refused: %t3%
TelnetConnect>nosuch.invalid,23,t4
SOWriteLn>unresolvable: %t4%
TelnetSend>%t1%,no line end
TelnetClose>%t1%
TelnetSend>%t1%,after close%CRLF%
TelnetSend>99,x%CRLF%
TelnetWaitFor>99,x,1,untouched
SOWriteLn>bad reference: %untouched%
TelnetWaitFor>%t2%,login: ,5,r
SOWriteLn>log: %TELNET_SESSIONLOG%
SOWriteLn>done"
expect_lines session <<'CASES'
the first connection is 1|first: 1
the banner before the prompt|banner: Welcome to the test device
the terminal type offered is dumb|ttype: dumb
a sent text may hold commas|commas: a, b,c
awaited text as the first bytes gives TIMEOUT|first bytes: TIMEOUT
the text after it is still there|after it: [
nothing arriving gives TIMEOUT|nothing: TIMEOUT
bytes that are no UTF-8 read as Windows-1252, byte 255 unescaped|latin1: café ÿ!
a wait ends at its time-out|too soon: TIMEOUT
the text arrives for a longer wait|later: late
the second connection is 2|second: 2
a refused connection gives 0|refused: 0
a name that does not resolve gives 0|unresolvable: 0
an invalid reference is ignored|bad reference: %untouched%
the session log is the connection's received text|log: Welcome to the test device
|done
CASES
sleep 0.3
# What the device received: the lines as sent, no line end added, nothing after the close.
expected=$(printf 'operator\r\npw-Telnet1\r\nttype\r\necho a, b,c\r\necho hello\r\nlatin1\r\nslow\r\nno line end' | od -An -c)
actual=$(head -c "$(printf 'operator\r\npw-Telnet1\r\nttype\r\necho a, b,c\r\necho hello\r\nlatin1\r\nslow\r\nno line end' | wc -c)" "$work/telnet-received" | od -An -c)
[ "$expected" = "$actual" ]; check "the device received exactly the bytes sent" $? "$(od -c "$work/telnet-received" | head -20)"
! grep -q "after close\|^x" "$work/telnet-received"; check "nothing is sent after a close or to a bad reference" $? "$(od -c "$work/telnet-received" | tail -5)"
grep -q 'cannot connect' "$work/session.err"; check "a refused connection says why" $? "$(cat "$work/session.err")"

# stops_at_once NAME SIGNAL PAUSE LABEL: runs $work/NAME.scp in the background, sends it SIGNAL
# PAUSE seconds after it printed "ready", and checks that it ended at once, before "after".
stops_at_once() {
  local start=$SECONDS p took
  (cd "$work" && exec timeout 60 "$engine" run "$work/$1.scp" > "$work/$1.out" 2>&1) &
  p=$!
  for _ in $(seq 1 200); do grep -qx ready "$work/$1.out" 2>/dev/null && break; sleep 0.05; done
  sleep "$3"
  kill -"$2" "$p"
  wait "$p"
  took=$((SECONDS - start))
  [ "$took" -lt 20 ] && ! grep -q after "$work/$1.out"; check "$4" $? "took ${took}s: $(head -c 200 "$work/$1.out")"
}

# Ctrl+C ends a long wait at once.
printf '%s\n' "TelnetConnect>$T,t" "SOWriteLn>ready" "TelnetWaitFor>%t%,never sent,60,r" "SOWriteLn>after" > "$work/stop.scp"
stops_at_once stop INT 0.5 "Ctrl+C ends a wait"

# A device that floods without end: the wait still ends at its time-out, and SIGTERM ends the
# engine at once. What is kept of the flood stays bounded.
flood_login="TelnetConnect>$T,t
TelnetWaitFor>%t%,login: ,5,r
TelnetSend>%t%,operator%CRLF%
TelnetWaitFor>%t%,Password: ,5,r
TelnetSend>%t%,pw-Telnet1%CRLF%
TelnetWaitFor>%t%,device> ,5,r
TelnetSend>%t%,flood%CRLF%"
start=$SECONDS
run_script flood "$flood_login
TelnetWaitFor>%t%,never sent,3,r
SOWriteLn>after %r%"
took=$((SECONDS - start))
[ "$took" -lt 25 ] && grep -q '^after' "$work/flood.out"; check "a flooding device does not hold a wait past its time-out" $? "took ${took}s: $(head -c 200 "$work/flood.out")"
printf '%s\n' "$flood_login" "SOWriteLn>ready" "TelnetWaitFor>%t%,never sent,60,r" "SOWriteLn>after" > "$work/floodstop.scp"
stops_at_once floodstop TERM 1 "SIGTERM ends a wait on a flooding device"

[ "$failures" -eq 0 ] && echo "all telnet checks passed"
exit $((failures > 0))
