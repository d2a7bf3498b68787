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

# The demo product: the six files the installer needs, packed into an
# installer whose setup windows run from a script into a prefix of their own,
# with XDG folders of their own, so nothing reaches the user's desktop menu.
qs_demo="$qs_out/topicor"
rm -rf "$qs_demo"
mkdir -p "$qs_demo/product/Help" "$qs_demo/product/Queries" "$qs_demo/xdg-data" "$qs_demo/xdg-config"
printf 'MZ\r\nTopical Web Explorer 1.1 (placeholder of the main program)\r\n' > "$qs_demo/product/Topicor.exe"
printf 'MZ\r\nTopicor uninstaller (placeholder)\r\n' > "$qs_demo/product/uninst.exe"
cat > "$qs_demo/product/Help/contents.htm" <<'HTML'
<html><head><title>Topicor Help</title></head>
<body>
<h1>Topical Web Explorer</h1>
<p>Type a topic, pick the search engines and press <b>Search</b>. Topicor
sends the topic to every engine at once and collects the answers in one
list, grouped by topic.</p>
<h2>Saved queries</h2>
<p>A query is kept as a .twq file; the folder Queries holds a sample that
opens when Topicor starts for the first time.</p>
</body></html>
HTML
printf '[Query]\r\nText=garden tools\r\nEngines=all\r\n' > "$qs_demo/product/Queries/Sample.twq"
# The system libraries: Wininet older than the 4.71.1712.5 the product
# needs (replaced), Shlwapi newer than its 4.71.1712.0 (installed, since the
# prefix has none yet).
qs_pe() {  # OUT VERSION
  if [ -x "$BUILD/testing/pewrite" ]; then
    "$BUILD/testing/pewrite" "$1" "$2"
  else
    python3 - "$1" "$2" <<'PY'
# A PE32 DLL image with one .rsrc section holding VS_VERSIONINFO, laid out
# as testing/pe_file.cpp writes it.
import struct, sys
out, text = sys.argv[1], sys.argv[2]
v = [int(p) for p in text.split(".")] + [0] * (4 - len(text.split(".")))
ms, ls = (v[0] << 16) | v[1], (v[2] << 16) | v[3]
block = struct.pack("<HHH", 0, 52, 0) + "VS_VERSION_INFO".encode("utf-16-le") + b"\0\0"
block += b"\0" * (-len(block) % 4)
block += struct.pack("<13I", 0xFEEF04BD, 0x10000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 2, 0, 0, 0)
block = struct.pack("<H", len(block)) + block[2:]
def rdir(ident, data):
    return struct.pack("<3IHHII", 0, 0, 0, 0, 1, ident, data)
sec = rdir(16, 0x80000000 | 24) + rdir(1, 0x80000000 | 48) + rdir(0x409, 72)
sec += struct.pack("<4I", 0x1000 + 88, len(block), 0, 0) + block
raw = (len(sec) + 0x1FF) // 0x200 * 0x200
hdr = bytearray(0x40); hdr[0:2] = b"MZ"; hdr[0x3C:0x40] = struct.pack("<I", 0x40)
hdr += b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 224, 0x2102)
hdr += struct.pack("<HHIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 6, 0, raw, 0, 0, 0x1000, 0x1000, 0x10000000,
                   0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, 0x1000 + (len(sec) + 0xFFF) // 0x1000 * 0x1000, 0x200,
                   0, 2, 0, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
for i in range(16):
    hdr += struct.pack("<II", 0x1000 if i == 2 else 0, len(sec) if i == 2 else 0)
hdr += b".rsrc\0\0\0" + struct.pack("<IIIIIIHHI", len(sec), 0x1000, raw, 0x200, 0, 0, 0, 0, 0x40000040)
data = bytes(hdr) + b"\0" * (0x200 - len(hdr)) + sec + b"\0" * (raw - len(sec))
open(out, "wb").write(data)
PY
  fi
}
qs_pe "$qs_demo/product/Wininet.dl_" 4.70.1300.0
qs_pe "$qs_demo/product/Shlwapi.dl_" 5.0.2314.0
"$BUILD/qsetup/qzpack" -o "$qs_demo/setup" "$qs_demo/product" > /dev/null
cat > "$qs_demo/install.script" <<'SCRIPT'
# Look at the welcome dialog and its folder, then Install.
window 200
dump DestinationFolder
click Install
SCRIPT
echo "== qsetup: the setup windows install the demo product (ui-script, prefix $qs_demo/prefix)"
XDG_DATA_HOME="$qs_demo/xdg-data" XDG_CONFIG_HOME="$qs_demo/xdg-config" \
  "$qs_demo/setup" --prefix "$qs_demo/prefix" --ui-script "$qs_demo/install.script" | sed 's/^/  /'
echo "== qsetup: $qs_demo/prefix/system.reg"
sed 's/^/  /' "$qs_demo/prefix/system.reg"
echo "== qsetup: the menu entries (shell links in the prefix, desktop entries in the XDG folders)"
( cd "$qs_demo/prefix/drive_c" && find . -name '*.lnk' -printf '  C:/%P\n' | sort )
( cd "$qs_demo" && find xdg-data xdg-config -type f -printf '  %p\n' | sort )
for f in "$qs_demo"/xdg-data/applications/*/*.desktop; do
  echo "  -- ${f#$qs_demo/}"; sed 's/^/     /' "$f"
done
echo "== qsetup: files installed"
( cd "$qs_demo/prefix/drive_c" && find . -type f ! -name '*.lnk' -printf '  %8s  C:/%P\n' | sort -k2 )
echo "qsetup: demo product installed into $qs_demo/prefix"
