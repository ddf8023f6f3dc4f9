#!/usr/bin/env bash
# The browser commands end to end: one headless Chromium with a debugging port and our page
# server (page_server.py), both on free ports of 127.0.0.1, stopped by PID (Chromium with its
# whole process group) at the end.
#   tests/browser/browser_tests.sh TARNWICK
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tw-browser.XXXXXX)
server_pid="" chromium_pid=""
stop_all() {
  if [ -n "$chromium_pid" ]; then
    kill -TERM -- "-$chromium_pid" 2>/dev/null
    for _ in $(seq 1 100); do kill -0 -- "-$chromium_pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL -- "-$chromium_pid" 2>/dev/null
    wait "$chromium_pid" 2>/dev/null
  fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
}
cleanup() { stop_all; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
run_script() {  # run_script NAME TEXT: output in $work/NAME.out, standard error in NAME.err
  printf '%s\n' "Let>IGNOREERRORS=1" "Let>LAST_ERROR=" "Let>BROWSER_DEBUG_PORT=$CDP" "$2" > "$work/$1.scp"
  (cd "$work" && timeout 120 "$engine" run "$work/$1.scp" > "$work/$1.out" 2> "$work/$1.err"; echo $? > "$work/$1.code")
}
expect_lines() {  # expect_lines NAME: every "label|expected line" from stdin is in NAME.out
  local label line
  while IFS='|' read -r label line; do
    [ -z "$label" ] && continue
    grep -qxF -- "$line" "$work/$1.out"; check "$label" $? "no line '$line' in: $(cat "$work/$1.out")"
  done
}
free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
devtools() {  # devtools PATH [METHOD]: the debugging port's HTTP answer
  curl -s --max-time 10 -X "${2:-GET}" "http://127.0.0.1:$CDP$1"
}
open_tab() {  # open_tab URL: a new page, without waiting for it to load
  devtools "/json/new?$1" PUT > /dev/null
}

# The page server.
/usr/bin/python3 "$here/page_server.py" "$work/port" &
server_pid=$!
for _ in $(seq 1 200); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "the page server did not start"; exit 1; }
PORT=$(cat "$work/port")
P=127.0.0.1:$PORT

# One headless Chromium for the whole script, in a process group of its own.
browser=$(command -v chromium || command -v chromium-browser)
[ -n "$browser" ] || { echo "chromium is not installed (scripts/install-deps.sh)"; exit 1; }
CDP=$(free_port)
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
setsid "$browser" --headless "${sandbox[@]}" --disable-gpu --no-first-run --no-default-browser-check \
  --disable-background-networking --disable-component-update --disable-sync --disable-extensions \
  --disable-default-apps --mute-audio --user-data-dir="$work/profile" \
  --remote-debugging-address=127.0.0.1 --remote-debugging-port="$CDP" \
  "http://$P/form.html" > "$work/chromium.log" 2>&1 &
chromium_pid=$!
for _ in $(seq 1 400); do devtools /json 2>/dev/null | grep -q form.html && break; sleep 0.05; done
devtools /json | grep -q form.html || { echo "chromium did not start: $(tail -5 "$work/chromium.log")"; exit 1; }
start=$SECONDS

# Element arrays: contents of each kind, in document order; the attribute filter.
run_script read "IEWait>form.html
IEGetTags>$P/FORM.HTML,DIV,T,divs
SOWriteLn>div %divs% %divs_count%: %divs_1% / %divs_2% / %divs_3%
IEGetTags>form.html,div,H,inner
SOWriteLn>inner html: %inner_1%
IEGetTags>form.html,DIV,h,lower
SOWriteLn>lower h: %lower_1%
IEGetTags>form.html,B,O,outer
SOWriteLn>outer html: %outer_2%
IEGetTags>form.html,P,T,paras
SOWriteLn>text: %paras_1%
IEGetTags>form.html,circle,T,circles
SOWriteLn>unreadable: %circles_count% [%circles_1%]
IEGetTags>form.html,TITLE,T,head
SOWriteLn>outside the body: %head_count%
IEGetTags>form.html,NOSUCH,T,none
SOWriteLn>none: %none% %none_count%
IEGetTagsByAttrib>form.html,DIV,class=price,T,prices
SOWriteLn>by class: %prices_count% %prices_1% / %prices_2%
IEGetTagsByAttrib>form.html,DIV,class=PRICE,T,upper
SOWriteLn>case matters: %upper_count%
IEGetTagsByAttrib>form.html,DIV,data-kind=,T,empty
SOWriteLn>empty value: %empty_count% %empty_1% / %empty_2% / %empty_3%
IEGetTagsByAttrib>form.html,INPUT,id=city2,O,inputs
SOWriteLn>input: %inputs_count% %inputs_1%
IEGetTagsByAttrib>form.html,P,\"id=marker\",T,quoted
SOWriteLn>quoted field: %quoted_1%"
expect_lines read <<'CASES'
the URL matches without regard to case; text in document order|div 3 3: Price 12 / Price 30 / Note
H gives the inner HTML|inner html: Price <b>12</b>
a lower-case h gives the inner text|lower h: Price 12
O gives the outer HTML|outer html: <b>30</b>
text outside ASCII arrives unchanged|text: Grüße – 5 €
an element without inner text gives an empty text|unreadable: 1 []
only the body's elements count|outside the body: 0
no element: count 0 in the array and its count|none: 0 0
the attribute filter keeps matching elements only|by class: 2 Price 12 / Price 30
the attribute value matches exactly|case matters: 0
a missing attribute reads as empty|empty value: 3 Price 12 / Price 30 / Note
|input: 1 <input name="city" id="city2" oninput="document.getElementById('mirror2').textContent = this.value">
a quoted field loses its quotes|quoted field: untouched
CASES

# Events: clicks that change the page, focus, values; the failures of the tag commands.
run_script events "IETagEvent>form.html,BUTTON,1,click,
IETagEvent>form.html,button,1,CLICK,
IEGetTagsByAttrib>form.html,P,id=status,T,s
SOWriteLn>after two clicks: %s_1%
IETagEvent>form.html,INPUT,1,Focus,Ann
IEGetTagsByAttrib>form.html,P,id=focused,T,f
IEGetTagsByAttrib>form.html,PRE,id=mirror1,T,m
SOWriteLn>focus and value: %f_1% %m_1%
IETagEventByAttrib>form.html,INPUT,name=city,,\"Oslo, Norway\"
IEGetTags>form.html,PRE,T,m
SOWriteLn>every match: %m_1% | %m_2%
IETagEventByAttrib>form.html,BUTTON,id=count,click,
IEGetTagsByAttrib>form.html,P,id=status,T,s
SOWriteLn>by attribute: %s_1%
IETagEvent>form.html,INPUT,2,dance,
SOWriteLn>unknown event: [%LAST_ERROR%]
IETagEvent>form.html,BUTTON,3,click,
SOWriteLn>index 3: %LAST_ERROR%
Let>LAST_ERROR=
IETagEvent>form.html,BUTTON,0,click,
SOWriteLn>index 0: %LAST_ERROR%
Let>LAST_ERROR=
IETagEventByAttrib>form.html,INPUT,name=nobody,click,
SOWriteLn>no attribute match: %LAST_ERROR%
Let>LAST_ERROR=
IETagEvent>form.html,circle,1,click,
SOWriteLn>svg click: %LAST_ERROR%
Let>LAST_ERROR=
IETagEventByAttrib>form.html,INPUT,id=stubborn,focus,
SOWriteLn>focus fails: %LAST_ERROR%
Let>LAST_ERROR=
IETagEvent>form.html,P,1,,text
SOWriteLn>no value: %LAST_ERROR%
Let>LAST_ERROR=
IETagEventByAttrib>form.html,P,id=clickme,click,text
IEGetTagsByAttrib>form.html,P,id=clickme,T,s
SOWriteLn>click before value: %LAST_ERROR% (%s_1%)
Let>LAST_ERROR=
Let>d=untouched
IEGetTags>no-such-page,DIV,T,d
SOWriteLn>no page: %LAST_ERROR% %d%
Let>LAST_ERROR=
IETagEvent>no-such-page,BUTTON,1,click,
SOWriteLn>no page event: %LAST_ERROR%
SOWriteLn>done"
expect_lines events <<'CASES'
a click runs the page's handler; the event in any case|after two clicks: clicked 2
focus and value in one event|focus and value: city1 Ann
a value reaches every matching element (a quoted value keeps its comma)|every match: Oslo, Norway | Oslo, Norway
a click by attribute|by attribute: clicked 3
another event text does nothing|unknown event: []
an index past the list|index 3: Tag not found
an index below 1|index 0: Tag not found
no element holds the attribute|no attribute match: Tag not found
an element without a click|svg click: Error invoking tag click
a focus that fails|focus fails: Error focusing element
an element without a value|no value: unable to set tag value
the click comes before the value|click before value: unable to set tag value (clicked p)
no page matches: the error, nothing stored|no page: No matching IE instance found untouched
|no page event: No matching IE instance found
the run goes on|done
CASES

# Text of the script never becomes code in the page.
run_script hostile "Let>evil1=\"]}); document.getElementById('marker').textContent = 'pwned'; //
Let>evil2='); document.getElementById('marker').textContent = 'pwned'; ('
IEGetTags>form.html,%evil1%,T,x
IEGetTagsByAttrib>form.html,P,%evil2%=%evil1%,T,x
IETagEventByAttrib>form.html,INPUT,id=city1,,%evil1% \\\\ </script> \${x} \`tick\` ünï
IEGetTagsByAttrib>form.html,P,id=marker,T,m
SOWriteLn>marker: %m_1%
IEGetTagsByAttrib>form.html,PRE,id=mirror1,T,v
SOWriteLn>value: %v_1%"
expect_lines hostile <<'CASES'
quotes and brackets in tags and filters stay text|marker: untouched
a value arrives as written|value: "]}); document.getElementById('marker').textContent = 'pwned'; // \\ </script> ${x} `tick` ünï
CASES

# Two pages whose addresses contain the text: the first in the browser's list, case aside.
open_tab "http://$P/who.html?n=one"
open_tab "http://$P/who.html?n=two"
sleep 0.5
run_script first "IEWait>WHO.HTML
IEGetTagsByAttrib>WHO.HTML,P,id=who,T,w
SOWriteLn>first: %w_1%"
first=$(devtools /json | /usr/bin/python3 -c '
import json, sys
for t in json.load(sys.stdin):
    if t["type"] == "page" and "who.html" in t["url"].lower():
        print(t["url"].split("n=")[1]); break')
grep -qx "first: $first" "$work/first.out"; check "the first page in the browser's list matches" $? "expected $first: $(cat "$work/first.out")"

# Waiting: for a page that is loading, and for the page a click leads to.
open_tab "http://$P/slow.html?via=tab"
open_tab "http://$P/form.html?tab=link"
open_tab "http://$P/form.html?tab=form"
run_script wait "IEWait>slow.html?via=tab
IEGetTagsByAttrib>slow.html?via=tab,P,id=state,T,s
SOWriteLn>loading page: %s_1%
IEWait>tab=link
IETagEventByAttrib>tab=link,A,id=slowlink,click,
IEWait>tab=link
IEGetTagsByAttrib>via=link,P,id=state,T,n
SOWriteLn>after a link: %n_1% [%LAST_ERROR%]
Let>LAST_ERROR=
IEWait>tab=form
IETagEventByAttrib>tab=form,INPUT,id=send,click,
IEWait>tab=form
IEGetTagsByAttrib>via=form,P,id=state,T,n
SOWriteLn>after a submit: %n_1% [%LAST_ERROR%]"
expect_lines wait <<'CASES'
the wait ends when a new page has loaded|loading page: loaded
a click that leaves the page: the wait lasts until the next page is there|after a link: arrived []
|after a submit: arrived []
CASES

# A page that never finishes, no browser on the port, a port without a browser, a bad port.
open_tab "http://$P/never.html"
closed=$(free_port)
run_script failures "Let>BROWSER_TIMEOUT=2
IEWait>never.html
SOWriteLn>never: %LAST_ERROR%
Let>LAST_ERROR=
IEWait>no-such-page
SOWriteLn>no page to wait for: [%LAST_ERROR%]
Let>BROWSER_DEBUG_PORT=$closed
IEGetTags>form.html,DIV,T,d
SOWriteLn>closed port: %LAST_ERROR%
Let>LAST_ERROR=
IEWait>form.html
SOWriteLn>wait without browser: [%LAST_ERROR%]
Let>BROWSER_DEBUG_PORT=$PORT
IETagEvent>form.html,BUTTON,1,click,
SOWriteLn>not a debugging port: %LAST_ERROR%
Let>BROWSER_DEBUG_PORT=70000
IEGetTags>form.html,DIV,T,d
SOWriteLn>bad port: %LAST_ERROR%
SOWriteLn>done"
expect_lines failures <<CASES
a page that never loads ends at the time-out|never: The page did not finish loading within 2 seconds (BROWSER_TIMEOUT): http://$P/never.html
no matching page: no wait, no error|no page to wait for: []
nothing on the port|closed port: No matching IE instance found
|wait without browser: []
a port that is no browser's|not a debugging port: No matching IE instance found
|bad port: BROWSER_DEBUG_PORT is not a port number from 1 to 65535: 70000
the run goes on after failures|done
CASES
grep -q "nothing answers on 127.0.0.1:$closed" "$work/failures.err"; check "the reason goes to standard error" $? "$(cat "$work/failures.err")"
grep -q "127.0.0.1:$PORT is no browser's debugging port" "$work/failures.err"; check "a port without a browser is named" $? "$(cat "$work/failures.err")"

# Ctrl+C ends a wait for a page that never loads.
printf '%s\n' "Let>BROWSER_DEBUG_PORT=$CDP" "Let>BROWSER_TIMEOUT=600" "SOWriteLn>ready" "IEWait>never.html" "SOWriteLn>after" > "$work/stop.scp"
t0=$SECONDS
(cd "$work" && exec timeout 120 "$engine" run "$work/stop.scp" > "$work/stop.out" 2>&1) &
p=$!
for _ in $(seq 1 200); do grep -qx ready "$work/stop.out" 2>/dev/null && break; sleep 0.05; done
sleep 1
kill -INT "$p"
wait "$p"
took=$((SECONDS - t0))
[ "$took" -lt 30 ] && ! grep -q after "$work/stop.out"; check "Ctrl+C ends the wait" $? "took ${took}s: $(cat "$work/stop.out")"

# Nothing is left running.
echo "browser checks took $((SECONDS - start)) s after Chromium started"
group=$chromium_pid
stop_all
chromium_pid="" server_pid=""
! pgrep -g "$group" > /dev/null; check "Chromium's process group is gone" $? "$(pgrep -g "$group" -a)"

[ "$failures" -eq 0 ] && echo "all browser checks passed"
exit $((failures > 0))
