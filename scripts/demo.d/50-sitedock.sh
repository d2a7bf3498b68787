# sitedock: one update against a loopback portal (testing/web/sitedock),
# starting from the shipped data files, then the new category list and
# the sites of one category; then the same update over https, trusting
# the fixture's test authority through SSL_CERT_FILE.
out="$OUT/sitedock"
src="$PWD"
mkdir -p "$out"
cp "$src"/sitedock/data/*.dat "$src"/sitedock/data/*.gif "$out"/

portal_root="$FIXTURE_ROOT/sitedock"
"$BUILD/testing/fixtureweb" --root "$portal_root" --script "$portal_root/portal.script" \
  --port-file "$out/portal.port" --tls good --tls-port-file "$out/portal-tls.port" --ca-file "$out/portal-ca.pem" \
  >"$out/fixtureweb-portal.log" 2>&1 &
portal=$!
trap 'kill $portal 2>/dev/null; wait $portal 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -s "$out/portal.port" ] && [ -s "$out/portal-tls.port" ] && break
  kill -0 $portal 2>/dev/null || break
  sleep 0.05
done
base="http://127.0.0.1:$(cat "$out/portal.port")/"
tls_base="https://127.0.0.1:$(cat "$out/portal-tls.port")/"

cd "$out" || exit 1
echo "sitedock: categories before the update: $("$BUILD/sitedock/sitedock" --list | wc -l)"
"$BUILD/sitedock/sitedock" --portal "$base" --update 2>"$out/update-errors.txt"
echo "sitedock: the new category list:"
"$BUILD/sitedock/sitedock" --list | sed 's/^/  /'
echo "sitedock: the sites of Portal Picks, new with the update:"
"$BUILD/sitedock/sitedock" --list "Portal Picks" | sed 's/^/  /'
echo "sitedock: data files in $out (stations.dat now starts with: $(head -1 stations.dat | tr -d '\r'))"

# The same update from the shipped files over https.
tls_out="$out/https"
mkdir -p "$tls_out"
cp "$src"/sitedock/data/*.dat "$src"/sitedock/data/*.gif "$tls_out"/
cd "$tls_out" || exit 1
echo "== sitedock: the same update over https ($tls_base)"
SSL_CERT_FILE="$out/portal-ca.pem" "$BUILD/sitedock/sitedock" --portal "$tls_base" --update \
  2>"$tls_out/update-errors.txt" | sed 's/^/  /'
same=yes
cmp -s <("$BUILD/sitedock/sitedock" --list) <(cd "$out" && "$BUILD/sitedock/sitedock" --list) || same=no
cmp -s <("$BUILD/sitedock/sitedock" --list "Portal Picks") \
  <(cd "$out" && "$BUILD/sitedock/sitedock" --list "Portal Picks") || same=no
for f in ads.dat ad_1.gif ad_2.gif ad_3.gif ad_4.gif ad_5.gif; do cmp -s "$f" "$out/$f" || same=no; done
echo "sitedock: over https the same categories, Portal Picks sites, banner list and banners as over http: $same"
echo "sitedock: https data files in $tls_out (stations.dat starts with: $(head -1 stations.dat | tr -d '\r'))"
