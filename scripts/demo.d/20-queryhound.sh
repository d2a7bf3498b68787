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
