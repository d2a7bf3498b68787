# listblast: submits two sites to the demo engines on the fixture web and
# prints where their status lists (CSV) are. Sourced by scripts/demo.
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
