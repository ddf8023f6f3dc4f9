# Shared by the telnet tests (sourced after net_servers.sh): starts the telnet test device
# (telnet_test_server.py) on a free port of 127.0.0.1; stopped by stop_servers, by PID.
#   start_telnet_server   sets TELNET_PORT; the bytes the device receives go to $work/telnet-received

start_telnet_server() {
  rm -f "$work/telnet-port" "$work/telnet-received"
  /usr/bin/python3 "$net_here/telnet_test_server.py" "$work/telnet-port" "$work/telnet-received" &
  net_pids+=($!)
  for _ in $(seq 1 200); do [ -s "$work/telnet-port" ] && break; sleep 0.05; done
  [ -s "$work/telnet-port" ] || { echo "the telnet test server did not start"; return 1; }
  TELNET_PORT=$(cat "$work/telnet-port")
}
