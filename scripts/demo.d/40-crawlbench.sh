# crawlbench: explores the fixture site at $FIXTURE/crawlbench/, following
# every local page and the external site on 127.0.0.2, and downloads the
# files it lists into $OUT/crawlbench/dl.
out="$OUT/crawlbench"
mkdir -p "$out"

# The site's external link points at 127.0.0.2:18089; serve the same folder
# there for the length of this step (if the port is taken, the crawler logs
# a connection problem for that site and goes on).
"$BUILD/testing/fixtureweb" --root "$FIXTURE_ROOT" --bind 127.0.0.2 --port 18089 \
  >"$out/fixtureweb-ext.log" 2>&1 &
ext=$!
trap 'kill $ext 2>/dev/null; wait $ext 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q serving "$out/fixtureweb-ext.log" 2>/dev/null && break
  kill -0 $ext 2>/dev/null || break
  sleep 0.05
done

cd "$out"
"$BUILD/crawlbench/crawlbench" --follow-local -1 --auto-follow --max-depth 2 \
  --include "ZIP;EXE;JPG;GIF;AVI;MOV" --exclude thumbs --check-length found \
  --min-size 10000 --max-size 100000 --dl-dir "$out/dl" --dl-threads 2 \
  --download all --timeout 5 "$FIXTURE/crawlbench/index.html" \
  >"$out/crawlbench.txt" 2>"$out/progress.txt"
cat "$out/crawlbench.txt"
echo "crawlbench: $(ls "$out/dl" | wc -l) files downloaded into $out/dl"
echo "crawlbench: site tree and file list in $out/crawlbench.txt, log in $out/cbench.log"

# The same site through the window, driven by a script (headless): Add
# Site, wait until the start page is explored, show the tree and the list,
# find the news page, exit.
cat >"$out/window.script" <<SCRIPT
window crawlbench
menu ID_ADD_SITE
window 102
type IDC_HISTORY "$FIXTURE/crawlbench/index.html"
click OK
window crawlbench
until StatusBar "Finished browsing"
dump SiteTree
dump FileList
dump StatusBar
menu ID_APP_EXIT
SCRIPT
mkdir -p "$out/window"
(cd "$out/window" && "$BUILD/crawlbench/crawlbench" --ui-script "$out/window.script") >"$out/window.txt"
cat "$out/window.txt"
echo "crawlbench: the window's transcript in $out/window.txt"

# The same site over https ($FIXTURE_TLS, a certificate of the demo's own
# authority, trusted through SSL_CERT_FILE): explored and harvested once
# over http and once over https with the same settings, then the two
# compared with the server's address written as BASE. The tree is sorted
# by whole URL, so the external http://127.0.0.2 branch sorts differently
# beside https:// pages: the lines are compared in sorted order.
if [ -n "${FIXTURE_TLS:-}" ] && [ -n "${FIXTURE_CA:-}" ]; then
  for scheme in http https; do
    base="$FIXTURE"
    [ "$scheme" = https ] && base="$FIXTURE_TLS"
    mkdir -p "$out/$scheme"
    (cd "$out/$scheme" && SSL_CERT_FILE="$FIXTURE_CA" "$BUILD/crawlbench/crawlbench" --follow-local -1 \
      --no-auto-follow --include "ZIP;EXE;JPG;GIF;AVI;MOV" --exclude thumbs --check-length found \
      --min-size 10000 --max-size 100000 --dl-dir "$out/$scheme/dl" --download all --timeout 5 \
      "$base/crawlbench/index.html" >"$out/$scheme/crawlbench.txt" 2>"$out/$scheme/progress.txt")
    sed "s|$base|BASE|g" "$out/$scheme/crawlbench.txt" | sort >"$out/$scheme/sorted.txt"
  done
  cat "$out/https/crawlbench.txt"
  if cmp -s "$out/http/sorted.txt" "$out/https/sorted.txt" && diff -r "$out/http/dl" "$out/https/dl" >/dev/null; then
    echo "crawlbench: over https the same tree, file list and downloaded bytes as over http" \
      "($(grep -c '\[' "$out/https/crawlbench.txt") nodes, $(ls "$out/https/dl" | wc -l) files)"
  else
    echo "crawlbench: https differs from http:"
    diff "$out/http/sorted.txt" "$out/https/sorted.txt" || true
    diff -r "$out/http/dl" "$out/https/dl" || true
  fi
fi
