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
