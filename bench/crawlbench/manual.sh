#!/usr/bin/env bash
# Times crawlbench exploring a real HTML manual (Debian's libboost1.74-doc,
# 3,805 pages) served by nginx on 127.0.0.1, over http and over https in
# the same run, a few rounds each, and prints pages per second for both and
# their ratio. The certificate comes from a test authority made here; the
# crawl trusts it through SSL_CERT_FILE.
#
#   bench/crawlbench/manual.sh [ROUNDS]      (default 3)
#
# Needs nginx-light and libboost1.74-doc (installed when missing, as
# scripts/deps does) and a default build (build/default/crawlbench).
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-3}
manual=/usr/share/doc/libboost1.74-doc/doc/html
bin=build/default/crawlbench/crawlbench
[ -x "$bin" ] || { echo "manual: build crawlbench first (cmake --build --preset default)" >&2; exit 2; }

missing=()
for p in nginx-light libboost1.74-doc openssl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A test authority and a certificate for 127.0.0.1, made for this run.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj "/CN=manual bench CA" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\n' > "$work/san.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 1 \
  -extfile "$work/san.ext" -out "$work/server.pem" 2>/dev/null

# Two free loopback ports, picked by the system.
read -r http_port https_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

cat > "$work/nginx.conf" <<EOF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $work/tmp;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$http_port;
    listen 127.0.0.1:$https_port ssl;
    ssl_certificate $work/server.pem;
    ssl_certificate_key $work/server.key;
    root $manual;
  }
}
EOF
mkdir -p "$work/tmp"
nginx -c "$work/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 1 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $https_port), 0.2)" 2>/dev/null && break
  sleep 0.05
done

# One crawl: every local page of the manual, no files kept. Prints the
# pages explored (tree lines marked "[explored]") and the wall seconds.
crawl() {
  local url=$1 dir
  dir=$(mktemp -d "$work/crawl.XXXXXX")
  local start end pages
  start=$(date +%s.%N)
  (cd "$dir" && SSL_CERT_FILE="$work/ca.pem" "$OLDPWD/$bin" --follow-local -1 --follow-parent --no-auto-follow \
     --include NONE "$url" > tree.txt 2> log.txt) || true
  end=$(date +%s.%N)
  pages=$(grep -c "\[explored\]" "$dir/tree.txt" || true)
  echo "$pages $(echo "$end - $start" | bc -l)"
}

echo "manual: $manual, $(find "$manual" -name '*.htm*' | wc -l) pages, nginx $(nginx -v 2>&1 | sed 's|.*/||')"
printf '%-6s %-6s %8s %10s %12s\n' round scheme pages seconds pages/s
http_total=0
https_total=0
for r in $(seq 1 "$rounds"); do
  for scheme in http https; do
    port=$http_port
    [ $scheme = https ] && port=$https_port
    read -r pages secs < <(crawl "$scheme://127.0.0.1:$port/index.html")
    rate=$(echo "$pages / $secs" | bc -l)
    printf '%-6s %-6s %8d %10.2f %12.0f\n' "$r" "$scheme" "$pages" "$secs" "$rate"
    if [ $scheme = http ]; then http_total=$(echo "$http_total + $rate" | bc -l); else https_total=$(echo "$https_total + $rate" | bc -l); fi
  done
done
printf 'mean: http %.0f pages/s, https %.0f pages/s; https takes %.2fx the time of http\n' \
  "$(echo "$http_total / $rounds" | bc -l)" "$(echo "$https_total / $rounds" | bc -l)" \
  "$(echo "$http_total / $https_total" | bc -l)"
