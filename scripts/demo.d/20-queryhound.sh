# queryhound: one hunt of the twelve demo engines against the fixture web,
# printing its status lines, its jobs and where report.htm is. Sourced by
# scripts/demo.
qh_out="$OUT/queryhound"
mkdir -p "$qh_out"
qh_data="$PWD/queryhound/data"
# The demo engine file names the fixture web as @FIXTURE@ (host:port).
sed "s|@FIXTURE@|${FIXTURE#http://}|g" "$qh_data/engines-demo.dat" > "$qh_out/engines.dat"
cp "$qh_data/domain.dat" "$qh_out/"
# The report's further-results links show the engines' images beside it.
for gif in "$qh_data"/*.gif; do cp "$gif" "$qh_out/"; done
echo "== queryhound: 'red car' on $(grep -c '^NAME=' "$qh_out/engines.dat") demo engines at $FIXTURE"
( cd "$qh_out" && "$BUILD/queryhound/queryhound" --query "red car" --match all --hits 10 \
    --timeout 100 --full --no-browser ) | sed 's/^/  /'
echo "queryhound: report in $qh_out/report.htm"

# The same hunt over https: the engines' addresses on the fixture's TLS
# port, its test authority trusted. The hits equal the http hunt's.
qh_tls="$OUT/queryhound-https"
mkdir -p "$qh_tls"
sed "s|http://@FIXTURE@|${FIXTURE_TLS}|g; s|@FIXTURE@|${FIXTURE_TLS#https://}|g" \
  "$qh_data/engines-demo.dat" > "$qh_tls/engines.dat"
cp "$qh_data/domain.dat" "$qh_data"/*.gif "$qh_tls/"
echo "== queryhound: 'red car' over https at $FIXTURE_TLS"
( cd "$qh_tls" && SSL_CERT_FILE="$FIXTURE_CA" "$BUILD/queryhound/queryhound" --query "red car" --match all \
    --hits 10 --timeout 100 --full --no-browser ) | sed 's/^/  /'
hits() { grep -o '<a href="[^"]*"' "$1" | grep -v "127.0.0.1" | sort; }
if [ "$(hits "$qh_out/report.htm")" = "$(hits "$qh_tls/report.htm")" ]; then
  echo "queryhound: the https report lists the same hits as the http one ($(hits "$qh_tls/report.htm" | wc -l))"
else
  echo "queryhound: the https report differs from the http one"; exit 1
fi

# The same hunt through the main window, driven by a ui-script: tick the
# twelve engines, type the query, Start, wait for "Hunt Complete", Full >.
# Its first job asks the update server for news (shown in a message box,
# answered by the script) and fetches the report blocks it announces.
qh_win="$OUT/queryhound-window"
mkdir -p "$qh_win"
cp "$qh_out/engines.dat" "$qh_out/domain.dat" "$qh_data"/*.gif "$qh_data"/*.htm "$qh_win/"
# The update server is the fixture web too: a newsflash and a block index.
printf 'timeout=100\nnewsserver=%s/queryhound/news\n' "$FIXTURE" > "$qh_win/search.ini"
{
  echo 'window 101'
  echo 'tab Tabs 1'
  for n in $(seq 1 12); do echo "check Engine$n 1"; done
  echo 'tab Tabs 0'
  echo 'type Query "red car"'
  echo 'click Start'
  echo 'until Status "Hunt Complete"'
  echo 'click Full'
  echo 'dump Count'
  echo 'menu Quit'
} > "$qh_win/hunt.script"
echo "== queryhound: the same hunt through the main window (--ui-script)"
( cd "$qh_win" && "$BUILD/queryhound/queryhound" --ui-script hunt.script ) | sed 's/^/  /'
echo "queryhound: window report in $qh_win/report.htm, project in $qh_win/default.src"
