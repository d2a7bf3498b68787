# listblast: submits two sites to the demo engines on the fixture web and
# prints where their status lists (CSV) are, then does the same over https
# and compares the lists. Sourced by scripts/demo.
lb_out="$OUT/listblast"
mkdir -p "$lb_out"
lb_pages="$FIXTURE_ROOT/listblast"
# The demo engine file names the fixture web as @FIXTURE@ (host:port).
sed "s|@FIXTURE@|${FIXTURE#http://}|g" "$lb_pages/submit-demo.dat" > "$lb_out/submit.dat"
echo "== listblast: two sites to $(grep -c '^ENGINE=' "$lb_out/submit.dat") demo engines at $FIXTURE"
"$BUILD/listblast/listblast" submit --engines "$lb_out/submit.dat" --all-engines \
  --first Ann --last Lee --company "Lee Garden Supplies" --email ann@lee-garden.example \
  --city "New Haven" --country USA \
  --url http://www.lee-garden.example/ --title "Lee Garden Supplies" --category Business \
  --keyword seeds --keyword "garden tools" --keyword compost \
  --description "Seeds, tools and compost for the home garden." \
  --url http://www.lee-garden.example/ann/ --title "Ann's garden diary" --category Personal \
  --keyword diary --description "What grows where, season by season." \
  --csv "$lb_out" | sed 's/^/  /'
echo "listblast: status lists in $lb_out/site-1.csv and $lb_out/site-2.csv"

# The same submission through the window, driven by a script as a user
# drives it (headless): the rows and counters of the first site's status
# window, as the window shows them.
lb_win="$lb_out/window"
mkdir -p "$lb_win"
cp "$lb_out/submit.dat" "$lb_win/submit.dat"
echo "== listblast: the same two sites through the window (--ui-script)"
( cd "$lb_win" && XDG_RUNTIME_DIR="$lb_win" \
    "$BUILD/listblast/listblast" --ui-script "$lb_pages/submit-window.txt" > transcript.txt )
sed -n '/^IDC_STATUS_LIST/,/^IDC_SKIPPED/p' "$lb_win/transcript.txt" | sed 's/^/  /'
echo "listblast: transcript, status list and project in $lb_win (transcript.txt, site-1.csv, garden.lbl)"

# The same two sites over https: the demo engines on the fixture web's TLS
# port (its test authority trusted through SSL_CERT_FILE), whose status
# lists hold the rows of the http run.
lb_tls="$lb_out/https"
mkdir -p "$lb_tls"
lb_https="$FIXTURE_TLS"
sed "s|http://@FIXTURE@|$lb_https|g" "$lb_pages/submit-demo.dat" > "$lb_tls/submit.dat"
echo "== listblast: the same two sites to the demo engines at $lb_https"
SSL_CERT_FILE="$FIXTURE_CA" "$BUILD/listblast/listblast" submit --engines "$lb_tls/submit.dat" --all-engines \
  --first Ann --last Lee --company "Lee Garden Supplies" --email ann@lee-garden.example \
  --city "New Haven" --country USA \
  --url http://www.lee-garden.example/ --title "Lee Garden Supplies" --category Business \
  --keyword seeds --keyword "garden tools" --keyword compost \
  --description "Seeds, tools and compost for the home garden." \
  --url http://www.lee-garden.example/ann/ --title "Ann's garden diary" --category Personal \
  --keyword diary --description "What grows where, season by season." \
  --csv "$lb_tls" | grep -E '^site [0-9]+  http' | sed 's/^/  /'
for n in 1 2; do
  # Line 2 is the date; the rows follow.
  if [ -s "$lb_tls/site-$n.csv" ] && cmp -s <(tail -n +3 "$lb_out/site-$n.csv") <(tail -n +3 "$lb_tls/site-$n.csv"); then
    echo "listblast: site $n over https: the same rows as over http"
  else
    echo "listblast: site $n over https differs from http:"
    diff <(tail -n +3 "$lb_out/site-$n.csv") <(tail -n +3 "$lb_tls/site-$n.csv") | sed 's/^/  /'
  fi
done
