# qsetup: packs a small product (files in two folders) into an installer
# with qzpack, unpacks it with the installer into a folder under $OUT and
# lists what was written. Sourced by scripts/demo.
qs_out="$OUT/qsetup"
qs_product="$qs_out/product"
mkdir -p "$qs_product/Help" "$qs_product/Queries"
printf 'Topical Web Explorer\r\nRead me first.\r\n' > "$qs_product/readme.txt"
for i in $(seq 1 200); do echo "<p>Section $i: how to search the web by topic.</p>"; done \
  > "$qs_product/Help/contents.htm"
printf '[Query]\r\nText=garden tools\r\nEngines=all\r\n' > "$qs_product/Queries/Sample.twq"
head -c 20000 "$BUILD/qsetup/qsetup" > "$qs_product/Topicor.exe"
chmod a-w "$qs_product/readme.txt"
touch -d '2001-07-15 13:45:30' "$qs_product/Queries/Sample.twq"

echo "== qsetup: packing $qs_product"
"$BUILD/qsetup/qzpack" -o "$qs_out/setup" "$qs_product" | sed 's/^/  /'
echo "== qsetup: running the installer into $qs_out/installed"
"$qs_out/setup" --extract-to "$qs_out/installed" | sed 's/^/  /'
echo "== qsetup: written"
( cd "$qs_out/installed" && find . -type f -printf '  %M %8s  %TY-%Tm-%Td %TH:%TM  %P\n' | sort -k5 )
if diff -r "$qs_product" "$qs_out/installed" >/dev/null; then
  echo "qsetup: the installed files equal the product"
else
  echo "qsetup: the installed files differ from the product"; exit 1
fi

echo "== qsetup: a bare archive (ascii literals, 2048-byte window, own key) and qsetup expand"
"$BUILD/qsetup/qzpack" --bare --mode ascii --dict 2048 --key demo-key -o "$qs_out/product.qzp" "$qs_product" | tail -1 | sed 's/^/  /'
"$BUILD/qsetup/qsetup" expand "$qs_out/product.qzp" "$qs_out/expanded" --key demo-key | sed 's/^/  /'
echo "qsetup: installer $qs_out/setup, installed files in $qs_out/installed and $qs_out/expanded"
