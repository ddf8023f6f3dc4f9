# Shared by the network tests and benchmarks (sourced): starts the test HTTP(S) server and
# tinyproxy on free ports of 127.0.0.1 in the folder $work, and stops them by PID.
#   start_http_server [with-tls]  sets HTTP_PORT, HTTPS_PORT and CERT (with TLS)
#   start_proxy USER PASSWORD     sets PROXY_PORT
#   stop_servers
net_pids=()
net_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

stop_servers() {
  for p in "${net_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  net_pids=()
}

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

start_http_server() {
  local args=("$work/ports")
  if [ "${1:-}" = with-tls ]; then
    # A certificate for 127.0.0.1 only: "localhost" must then fail the host-name check.
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
      -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null || { echo "openssl req failed"; return 1; }
    CERT=$work/cert.pem
    args+=("$work/cert.pem" "$work/key.pem")
  fi
  rm -f "$work/ports"
  /usr/bin/python3 "$net_here/http_test_server.py" "${args[@]}" &
  net_pids+=($!)
  for _ in $(seq 1 200); do [ -s "$work/ports" ] && break; sleep 0.05; done
  [ -s "$work/ports" ] || { echo "the test server did not start"; return 1; }
  read -r HTTP_PORT HTTPS_PORT < "$work/ports"
}

start_proxy() {
  PROXY_PORT=$(free_port)
  cat > "$work/tinyproxy.conf" <<CONF
Port $PROXY_PORT
Listen 127.0.0.1
Timeout 30
MaxClients 20
LogLevel Warning
Allow 127.0.0.1
BasicAuth $1 $2
CONF
  if [ "$(id -u)" -eq 0 ]; then printf 'User nobody\nGroup nogroup\n' >> "$work/tinyproxy.conf"; fi
  tinyproxy -d -c "$work/tinyproxy.conf" > "$work/tinyproxy.log" 2>&1 &
  net_pids+=($!)
  for _ in $(seq 1 200); do
    (echo > "/dev/tcp/127.0.0.1/$PROXY_PORT") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "tinyproxy did not start: $(cat "$work/tinyproxy.log")"; return 1
}
