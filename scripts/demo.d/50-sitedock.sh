# sitedock: one update against a loopback portal (testing/web/sitedock),
# starting from the shipped data files, then the new category list and
# the sites of one category.
out="$OUT/sitedock"
mkdir -p "$out"
cp "$PWD"/sitedock/data/*.dat "$PWD"/sitedock/data/*.gif "$out"/

portal_root="$FIXTURE_ROOT/sitedock"
"$BUILD/testing/fixtureweb" --root "$portal_root" --script "$portal_root/portal.script" \
  --port-file "$out/portal.port" >"$out/fixtureweb-portal.log" 2>&1 &
portal=$!
trap 'kill $portal 2>/dev/null; wait $portal 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -s "$out/portal.port" ] && break
  kill -0 $portal 2>/dev/null || break
  sleep 0.05
done
base="http://127.0.0.1:$(cat "$out/portal.port")/"

cd "$out"
echo "sitedock: categories before the update: $("$BUILD/sitedock/sitedock" --list | wc -l)"
"$BUILD/sitedock/sitedock" --portal "$base" --update 2>"$out/update-errors.txt"
echo "sitedock: the new category list:"
"$BUILD/sitedock/sitedock" --list | sed 's/^/  /'
echo "sitedock: the sites of Portal Picks, new with the update:"
"$BUILD/sitedock/sitedock" --list "Portal Picks" | sed 's/^/  /'
echo "sitedock: data files in $out (stations.dat now starts with: $(head -1 stations.dat | tr -d '\r'))"
