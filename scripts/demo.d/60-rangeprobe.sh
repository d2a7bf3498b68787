# rangeprobe: scans a made-up network offline (every lookup is answered
# from the hosts file it ships) and prints where its output is. Sourced by
# scripts/demo.
rp_out="$OUT/rangeprobe"
mkdir -p "$rp_out"
rp_hosts="$PWD/rangeprobe/data/demo-hosts"
rp=("$BUILD/rangeprobe/rangeprobe" --hosts "$rp_hosts" --no-random)
echo "== rangeprobe: 10.20.30.1 to .254 of the hosts file $rp_hosts"
"${rp[@]}" 10.20.30.1 > "$rp_out/range.txt"
sed 's/^/  /' "$rp_out/range.txt"
echo "== rangeprobe: 30 tries from 10.20.30.240, carrying into 10.20.31"
"${rp[@]}" --carry --max-tries 30 10.20.30.240 > "$rp_out/carry.txt"
sed 's/^/  /' "$rp_out/carry.txt"
echo "== rangeprobe: look up www.lab.example, then ten tries from its address"
"${rp[@]}" --lookup www.lab.example --no-reset --max-tries 10 > "$rp_out/lookup.txt"
sed 's/^/  /' "$rp_out/lookup.txt"
echo "== rangeprobe: the scanner window driven by a script (headless), and its pictures"
cat > "$rp_out/scan.script" <<'SCRIPT'
window rangeprobe
click Panel1
click Crl
check AutoRad 0
click OKButton
type Start4Address 10
type Start3Address 20
type Start2Address 30
type Start1Address 250
click G
until ListBox2 "router"
dump ListBox2
SCRIPT
"$BUILD/rangeprobe/rangeprobe" --hosts "$rp_hosts" --ui-script "$rp_out/scan.script" > "$rp_out/window.txt"
sed 's/^/  /' "$rp_out/window.txt"
if QT_QPA_PLATFORM=offscreen "$BUILD/rangeprobe/rangeprobe" --screens "$rp_out" >/dev/null 2>&1; then
  echo "  pictures: $rp_out/rangeprobe-main.png, rangeprobe-options.png, rangeprobe-help.png, rangeprobe-splash.png"
fi
echo "rangeprobe: hit lists and counters in $rp_out (range.txt, carry.txt, lookup.txt, window.txt)"
