#!/usr/bin/env bash
# Remakes the seed corpora fuzz/corpus/NAME, one folder per fuzz target,
# from the test fixtures (testing/web, the programs' data/ folders and the
# cases of their tests), cut down to a few KB per file.
#
#   fuzz/corpus/make_seeds.sh            # needs python3 and qzpack
#   QZPACK=path/to/qzpack fuzz/corpus/make_seeds.sh
#
# Text seeds are the fixture files themselves, behind the control bytes the
# target reads first (profile, piece size, ...). Binary seeds are written by
# the code below in the files' own layouts: listblast projects, crawlbench
# options and history files, PNG/GIF/BMP pictures. The qsetup seeds are
# archives packed by qzpack from fixture files: without QZPACK the script
# builds qzpack in build/fuzz/seed-tools. The output depends only on the
# fixtures, so running it again gives the same files.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ -z "${QZPACK:-}" ]; then
  tools=build/fuzz/seed-tools
  cmake -S . -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWS_DESKTOP=OFF \
    -DWS_ONLY_DIRS="platform;testing;qsetup" >/dev/null
  cmake --build "$tools" --target qzpack -j "${BUILD_JOBS:-2}" >/dev/null
  QZPACK=$tools/qsetup/qzpack
fi
export QZPACK

exec python3 - <<'PY'
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

ROOT = "fuzz/corpus"
FIXTURE_WEB = "testing/web"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def corpus(name, seeds):
    """Replaces fuzz/corpus/NAME with the seeds, a dict of file name to bytes."""
    folder = os.path.join(ROOT, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for file_name, data in seeds.items():
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)


# ---- queryhound ---------------------------------------------------------------

PAGES = {
    1: "p1-infoseek.html", 2: "p2-hotbot.html", 3: "p3-altavista.html", 4: "p4-yahoo.html",
    5: "p5-webcrawler.html", 6: "p6-excite.html", 7: "p7-lycos.html", 8: "p8-magellan.html",
    9: "p9-planetsearch.html", 10: "p10-whatuseek.html", 11: "p11-euroseek.html", 12: "p12-lycos-a2z.html",
}
WEB_TYPE_NO_DOMAIN = 15      # parser_fuzz second byte: type WEB (15 / 3 % 6 == 5), domain ""
WEB_TYPE_UK = 16             # the same with the domain restriction "uk"

parser = {}
for profile, page in PAGES.items():
    parser[page] = bytes([profile, WEB_TYPE_NO_DOMAIN]) + read(f"{FIXTURE_WEB}/queryhound/{page}")
parser["p7-catalog-miss.html"] = bytes([7, WEB_TYPE_NO_DOMAIN]) + read(f"{FIXTURE_WEB}/queryhound/p7-catalog-miss.html")
parser["p3-uk.html"] = bytes([3, WEB_TYPE_UK]) + read(f"{FIXTURE_WEB}/queryhound/p3-altavista.html")
parser["totals.txt"] = bytes([3, WEB_TYPE_NO_DOMAIN]) + b"<b>1,234,567 matches were found</b>"
parser["next-page.txt"] = bytes([12, WEB_TYPE_NO_DOMAIN]) + b"1-10 of 20 <a href=next.html target=_top>Next Page</a>"
corpus("queryhound_parser_fuzz", parser)

ENGINES_TEST = (b"REQ=ignored before any NAME\nNAME=Alpha\r\nREQ=http://a/x?q=$QUERY\r\nNXT=http://a/next\n"
                b"USENET=http://a/news\nHOME=http://a/\nID=3xyz\nRULE=SITES\nrule=link\nRULE=USENET group\n"
                b"RULE=TITLE\nREQ=http://a/y?q=$QUERY\nNAME=Beta\nID=77\nRULE=URL\nRULE=LINK\nNAME=Gamma\nID=\nHOME\n")
corpus("queryhound_definitions_fuzz", {
    "engines.dat": read("queryhound/data/engines.dat"),
    "engines-demo.dat": read("queryhound/data/engines-demo.dat"),
    "domain.dat": read("queryhound/data/domain.dat"),
    "engines-test.dat": ENGINES_TEST,
    "domains-test.dat": b"uk\nuk   United Kingdom\r\nde Germany\n Leading\ncom Commercial  \n",
    "huge-id.dat": b"NAME=Last\nID=99999999999999999999\nRULE=\n",
})


def request_templates():
    """The REQ= lines of engines.dat, with the profile given by the ID= after them."""
    out, templ = [], None
    for line in read("queryhound/data/engines.dat").split(b"\n"):
        if line.startswith(b"REQ="):
            templ = line[4:]
        elif line.startswith(b"ID=") and templ is not None:
            out.append((int(line[3:]), templ))
            templ = None
    return out


# query_fuzz: profile, type (1 << n % 6), mode, domain (n % 4 of "", uk, com, de),
# then the query and, behind 0x01, the template.
SITE, LINK, URL, USENET, TITLE, WEB = range(6)
MATCH_ANY, MATCH_ALL, MATCH_EXACT = range(3)
QUERIES = [
    (WEB, MATCH_ALL, 0, b"red car"), (WEB, MATCH_EXACT, 0, b'red "car"'), (WEB, MATCH_ANY, 1, b"red car"),
    (SITE, MATCH_ANY, 1, b"shop here"), (SITE, MATCH_ANY, 2, b"Shop.NET-x"), (URL, MATCH_ANY, 3, b"query"),
    (TITLE, MATCH_ANY, 0, b"x"), (LINK, MATCH_ALL, 0, b"  red   car "), (WEB, MATCH_ANY, 0, b'"red car"'),
    (USENET, MATCH_ANY, 3, b"a\r\nHost: evil\tb"), (WEB, MATCH_ANY, 0, b"%+ !#$^&()=[]{};':\",/<>?\\|~`"),
    (WEB, MATCH_ANY, 0, b"$HITS"),
]
query = {}
templates = request_templates()
for i, (kind, mode, domain, text) in enumerate(QUERIES):
    profile, templ = templates[i % len(templates)]
    query[f"q{i:02}"] = bytes([profile, kind, mode, domain]) + text + b"\x01" + templ
query["post"] = bytes([2, WEB, MATCH_ANY, 0]) + b"red car\x01http://host/POST /path $HTTPfield=$QUERY&n=$HITS"
query["mode-domain"] = bytes([2, WEB, MATCH_ALL, 1]) + b"red car\x01http://h/s?q=$QUERY&domain=$DOMAIN&a=$MODE&b=$MODE"
corpus("queryhound_query_fuzz", query)


# report_fuzz: four setting bytes, then records of five fields split at 0x01:
# title, URL, size, abstract, and the code bytes profile, type, flags, domain.
# The profile byte is read modulo 14: adding 14 keeps profile 1 from being
# the 0x01 that splits fields.
def report_record(title, url, size, abstract, profile, kind=WEB, flags=0, domain=0):
    return b"\x01".join([title, url, size, abstract, bytes([profile + 14, kind, flags, domain])])


HITS = [
    report_record(b"Red Cars Online", b"http://www.redcars.com/", b"5.2K",
                  b"Everything about red cars, with pictures of the classics.", 1),
    report_record(b"Car Paint: Red", b"http://www.carpaint.co.uk/red.html", b"12K",
                  b"How to paint a car red  keep it shiny.", 1, domain=4),  # 4 % 3: "de"
    report_record(b"Rotes Auto", b"http://www.redcar.de/", b"12,345", b"Die Seite ueber rote Autos.", 2),
    report_record(b"Red Car World", b"http://www.carworld.co.uk/red.html", b"3K",
                  b"Reviews of red cars from Britain.", 3),
    report_record(b"Red Auto France", b"http://www.redauto.fr/", b"", b"French red car club.", 4, domain=2),
    report_record(b"Red Car Club", b"http://www.redcarclub.com/", b"", b"A club for owners of red cars.", 5),
    report_record(b"Red Cars", b"http://www.redcars.com/", b"", b"All about red cars.", 3),  # a duplicate URL
]
ALL_ENGINES = 0x3E   # bits 1..5 select engines 1..5
corpus("queryhound_report_fuzz", {
    "empty": bytes([ALL_ENGINES, 0, 0, 0]),
    "hits": bytes([ALL_ENGINES, 0x07, 0x00, 0x1F]) + b"\x01".join(HITS),
    "hits-bold-sorted": bytes([ALL_ENGINES | 1, 0x08 | 0x40, 0x40, 0x00]) + b"\x01".join(HITS),
    "titles-only": bytes([0x06, 0x10, 0x80 | 0x3F, 0x03]) + b"\x01".join(HITS[:3]),
    "markup": bytes([ALL_ENGINES, 0x18, 0x00, 0x00]) + report_record(
        b"<script>alert(1)</script>", b"http://x.example/\"><b>", b"1K", b"a & b <i>c</i>", 2),
})

# ---- listblast ----------------------------------------------------------------


def engine_record(name, request, cats, flags, submit=b"http://www.sub.example/add"):
    return (b"ENGINE=" + name + b"\r\nREQUEST=" + request + b"\r\nCATEGORIES=" + cats +
            b"\r\nHOMEPAGE=http://home.example/\r\nSUBMITPAGE=" + submit +
            b"\r\nMAXKEYWORDS=10\r\nMAXCHARS=255\r\nFLAG=" + flags)


def engine_records(path):
    """The records of a submit.dat file, each from its ENGINE= line to the next."""
    text = read(path)
    parts = text.split(b"ENGINE=")
    return [b"ENGINE=" + p for p in parts[1:]]


submit = read("listblast/data/submit.dat")
records = engine_records("listblast/data/submit.dat")
corpus("listblast_engine_file_fuzz", {
    "submit.dat": submit,
    "submit-demo.dat": read(f"{FIXTURE_WEB}/listblast/submit-demo.dat"),
    "quirks.dat": b"leading junk is ignored\r\n" +
        engine_record(b"Alpha", b"http://a.example/add?u=$URL", b"a0,a1,a2", b"REFERER\r\n\r\n\r\n") +
        engine_record(b"beta", b"http://b.example/add?CATEGORIES=x&u=$URL", b"b0", b"COMPANY\r\n") +
        engine_record(b"Alpha", b"http://second.example/", b"", b"\r\n") +
        engine_record(b"Gamma", b"http://g.example/", b"", b""),
    "lf-only.dat": b"ENGINE=Lf\nREQUEST=http://x/\nCATEGORIES=a\nHOMEPAGE=h\nSUBMITPAGE=s\nMAXKEYWORDS=1\nMAXCHARS=2\nFLAG=\n",
    "no-flag.dat": b"ENGINE=A\r\nREQUEST=r\r\nENGINE=B\r\nREQUEST=q\r\n",
    "reversed.dat": b"FLAG=f\r\nMAXCHARS=1\r\nENGINE=A\r\nREQUEST=r\r\n",
    "binary.dat": b"ENGINE=\0\xff\x01REQUEST=\r\nFLAG=\0",
    "cut.dat": records[2][: len(records[2]) // 2],
})


# expand_fuzz: fields split at NUL: template, categories, flags, submit page,
# URL, first name, company, e-mail, title, keyword 1, description, category.
def engine_fields(record):
    fields = {}
    for line in record.replace(b"\r", b"").split(b"\n"):
        key, _, value = line.partition(b"=")
        fields.setdefault(key, value)
    return fields


def expand_seed(record, url=b"http://www.mysite.example/index.html", category=1):
    f = engine_fields(record)
    return b"\0".join([f.get(b"REQUEST", b""), f.get(b"CATEGORIES", b""), f.get(b"FLAG", b""),
                       f.get(b"SUBMITPAGE", b""), url, b"Ann", b"Big Blue Widgets", b"ann@mysite.example",
                       b"My Site", b"red", b"Seeds and tools", bytes([category])])


expand = {f"engine{i}": expand_seed(r, category=i) for i, r in enumerate(records)}
expand["spaces"] = b"\0".join([
    b"http://a.example/add?t=$TITLE&k=$KEYWORDS|$KEYCOMMAS&u=$NOHTTPURL&n=$FIRSTNAME/$FIRSTNAME/$FIRSTNAME",
    b"a,b,c", b"REFERER", b"http://a.example/add.html", b"http://x.example/a b", b"A$LASTNAME",
    b"Big Blue", b"a b@x", b"My\r\nSite", b"green apple", b"Seeds and tools", b"\x05"])
corpus("listblast_expand_fuzz", expand)


def length_prefixed(text):
    """A project text: one length byte below 255, else 255 and 16 bits, else 255, 65535 and 32 bits."""
    n = len(text)
    if n < 255:
        return bytes([n]) + text
    if n <= 65533:
        return b"\xff" + struct.pack("<H", n) + text
    return b"\xff\xff\xff" + struct.pack("<I", n) + text


PERSONAL = 11   # city, company, country, email, fax, first, last, state, tel, zip, address
SLOT = 16       # keyword 1, keyword 10, keywords 2..9, password, URL, title, user name, category, description


def project(personal, slots):
    texts = list(personal) + [t for s in slots for t in s]
    assert len(texts) == PERSONAL + 5 * SLOT
    return b"".join(length_prefixed(t) for t in texts)


def slot(url=b"", title=b"", keywords=(), password=b"", user=b"", category=b"1", description=b""):
    kw = list(keywords) + [b""] * (10 - len(keywords))
    return [kw[0], kw[9]] + kw[1:9] + [password, url, title, user, category, description]


EMPTY_SLOT = slot(category=b"")
sample_personal = [b"New Haven", b"Big Blue Widgets", b"United States", b"ann@x.example", b"555 9999", b"Ann",
                   b"Lee", b"CT", b"555 1234", b"06510", b"a" * 300]
sample = project(sample_personal, [
    slot(b"http://one.example/", b"One", [b"kw%d" % k for k in range(1, 11)], category=b"13", description=b"short"),
    EMPTY_SLOT, EMPTY_SLOT,
    slot(b"http://four.example/", password=b"pw", category=b"0"),
    EMPTY_SLOT])
corpus("listblast_project_fuzz", {
    "sample.lbl": sample,
    "empty.lbl": project([b""] * PERSONAL, [EMPTY_SLOT] * 5),
    "odd-category.lbl": project([b""] * PERSONAL, [slot(b"http://a.example/", category=b"abc")] + [EMPTY_SLOT] * 4),
    "cut.lbl": sample[:200],
    "long-length.lbl": b"\x03abc\xff\xff\xff\xff\xff\xff\x7f",
})

# ---- crawlbench ---------------------------------------------------------------

# links_fuzz: the first line is the page's URL without "http://", the rest the page.
SITE_HOST = b"127.0.0.1:18089/crawlbench/"
links = {}
for page in ["index.html", "gallery/index.htm", "files/index.html", "ext/index.html", "frames/inner.html",
             "docs/guide/ch1.html", "about/index.html", "cgi/report.asp"]:
    links[page.replace("/", "-")] = SITE_HOST + page.encode() + b"\n" + read(f"{FIXTURE_WEB}/crawlbench/{page}")
links["tags.txt"] = (SITE_HOST + b"dir/tags.htm\n<A HREF=Sub/Page.HTML><a href=\"x.htm\">x</a><img src='pic.gif'>"
                     b"<frame src=f.htm><area shape=rect href=m.htm><iframe src=i.htm><td class=a href=x>"
                     b"<a\nhref\n=\n\"y.zip\"\n><a name=top><>< ><a><a title=x href=z><b href=q><a <a <a href=deep>"
                     b"<a href=../../up.zip><a href=/root.htm#frag><a href=last")
# No line break: the target resolves against its own page URL.
links["no-host-line.txt"] = b"<a href=\"http://other.example:81/x/y.zip?q=1\">x</a> <img src=../a/b.gif"
corpus("crawlbench_links_fuzz", links)

URLS = [b"http://host/x/y.zip", b"http://host/dir", b"http://host", b"http://host/a/", b"http://host/page.asp",
        b"http://host/index.shtml", b"http://host/x.HTM", b"http://host/.profile", b"http://host/a.b/c",
        b"mailto:someone", b"host/x.htm", b"ftp://host/f.zip", b"http://127.0.0.1:8080/a/b.htm",
        b"http://host/a/..", b"http://h/THUMBS/a.jpg?size=2#top", b"HTTP://HOST:0/CON.ZIP",
        b"http://127.0.0.1:18089/crawlbench/files/old/archive2.ZIP"]
corpus("crawlbench_url_fuzz", {f"url{i:02}": u for i, u in enumerate(URLS)})


def options_string(s):
    n = len(s)
    if n < 255:
        return bytes([n]) + s
    if n < 65534:
        return b"\xff" + struct.pack("<H", n) + s
    return b"\xff\xff\xff" + struct.pack("<I", n) + s


def options(threads=2, check=0, local_max=0, history=5, masks=b"", auto_follow=0, timeout=5, folder=b"dl/",
            external_max=100, external_depth=2, extensions=b"EXE;ZIP;QT;MOV;JPG;GIF;AVI", parent=0,
            max_size=100000, min_size=10000, version=2):
    return (struct.pack("<iBiiii", version, parent, external_depth, external_max, max_size, min_size) +
            options_string(extensions) + options_string(folder) + struct.pack("<iB", timeout, auto_follow) +
            options_string(masks) + struct.pack("<iiiBi", history, 0, local_max, check, threads))


def history(entries):
    return struct.pack("<I", len(entries)) + b"".join(options_string(e) for e in entries)


changed = options(7, 2, -1, 9, b"thumb;small", 1, 30, b"d" * 300 + b"/", -1, 4, b"ZIP;EXE", 1, 123456, 12)
corpus("crawlbench_options_fuzz", {
    "options-default.dat": options(),
    "options-changed.dat": changed,
    "options-version3.dat": options(version=3),
    "options-cut.dat": changed[:40],
    "url-history.dat": history([b"http://site%d" % i for i in range(6, 1, -1)]),
    "history-long.dat": history([b"one", b"two", b"z" * 300]),
    "history-huge-count.dat": b"\xff\xff\xff\xff\xff\xff\xff",
})

# ---- rangeprobe ---------------------------------------------------------------

demo_hosts = read("rangeprobe/data/demo-hosts")
hosts_lines = b"".join(l + b"\n" for l in demo_hosts.split(b"\n") if l and not l.startswith(b"#"))
corpus("rangeprobe_address_fuzz", {
    "demo-hosts": demo_hosts,
    "demo-hosts-lines": hosts_lines,
    "hit": b"192.168.1.20\nmail.example",
    "trailing": b"10.0.0.1\ntrailing.example   ",
    "control": b"10.0.0.1\nctl\x1b[31m\r\nx",
    "caps": b"010.255.2147483647.0\nh",
    "refused": b"0x10.1.5.-5\nh",
    "dots": b"...\n",
    "hosts": b"10.1.2.3\twww.example.test  example.test   # the web server\n\n"
             b"192.168.1.20 mail.example\r\n10.1.2.4 www.example.test\n",
    "hosts-bad": b"10.0.0.1 a.test\n\n300.1.1.1 c.test\n",
})

# ---- platform -----------------------------------------------------------------

ALL_AT_ONCE, BYTE_AT_A_TIME, PIECES_OF_7, HEAD = 0x00, 0x01, 0x07, 0x80
RESPONSES = {
    "ok": (ALL_AT_ONCE, b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello"),
    "chunked": (BYTE_AT_A_TIME, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                b"5\r\nhello\r\n6; ext=1\r\n world\r\n0\r\nX-Trailer: y\r\n\r\n"),
    "continue": (PIECES_OF_7, b"\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX-Folded: a\r\n b\r\n"
                              b"Transfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"),
    "until-close": (ALL_AT_ONCE, b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nbody until close"),
    "redirect": (ALL_AT_ONCE, b"HTTP/1.0 301 Moved Permanently\r\nLocation: http://127.0.0.1:8080/ok\r\n"
                              b"Content-Length: 0\r\n\r\n"),
    "not-found": (PIECES_OF_7, b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
    "head": (HEAD, b"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: keep-alive\r\n\r\n"),
    "no-content": (ALL_AT_ONCE, b"HTTP/1.1 204 No Content\r\nContent-Length: 12\r\n\r\n"),
    "challenge": (ALL_AT_ONCE, b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                               b"Content-Length: 0\r\n\r\n"),
    "bad-length": (ALL_AT_ONCE, b"HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\nx"),
    "two-lengths": (ALL_AT_ONCE, b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n"),
    "bad-chunk": (ALL_AT_ONCE, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n"),
    "garbage": (ALL_AT_ONCE, b"\x01\x02 not http\r\n\r\n"),
}
corpus("platform_http_response_fuzz", {name: bytes([mode]) + wire for name, (mode, wire) in RESPONSES.items()})


def png(width, height, colour, depth, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + r for r in rows)   # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def lzw(indices, min_size):
    """GIF LZW: variable code size from min_size + 1, no table reset needed for small images."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_size + 1
    bits = nbits = 0
    out = bytearray()

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    put(clear)
    w = b""
    for k in indices:
        wk = w + bytes([k])
        if wk in table:
            w = wk
            continue
        put(table[w])
        table[wk] = next_code
        if next_code == (1 << size) and size < 12:
            size += 1
        next_code += 1
        w = bytes([k])
    put(table[w])
    put(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"


def gif(width, height, frames, delay=10):
    palette = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])   # 4 colours: flag, 2 bits
    s = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + palette
    if len(frames) > 1:
        s += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"   # loop for ever
    for pixels in frames:
        s += b"\x21\xf9\x04\x04" + struct.pack("<H", delay) + b"\x00\x00"
        s += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + sub_blocks(lzw(pixels, 2))
    return s + b"\x3b"


def bmp(width, height, bits, rows, palette=b"", core=False):
    """rows bottom-up as stored; height negative: top-down."""
    pixels = b"".join(r + b"\0" * (-len(r) % 4) for r in rows)
    if core:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    at = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", at + len(pixels), 0, 0, at) + info + palette + pixels


W = 8
checker = [(x + y) % 2 * 3 for y in range(W) for x in range(W)]
moving = [[1 if x == f or y == f else 0 for y in range(W) for x in range(W)] for f in range(0, W, 2)]
corpus("platform_ui_picture_fuzz", {
    "rgba.png": png(W, W, 6, 8, [b"".join(bytes([x * 32, y * 32, 128, 255]) for x in range(W)) for y in range(W)]),
    "gray1.png": png(16, 4, 0, 1, [b"\xaa\x55"] * 4),
    "palette.png": png(4, 4, 3, 8, [b"\0\1\2\3"] * 4),
    "still.gif": read("queryhound/data/1.gif"),
    "checker.gif": gif(W, W, [checker]),
    "animated.gif": gif(W, W, moving),
    "rgb24.bmp": bmp(4, 4, 24, [bytes([b * 60, 0, 255 - b * 60]) * 4 for b in range(4)]),
    "top-down8.bmp": bmp(W, -W, 8, [bytes(range(W))] * W, palette=b"".join(bytes([i * 30, i * 30, 0, 0]) for i in range(W))),
    "core1.bmp": bmp(16, 2, 1, [b"\xf0\x0f", b"\x0f\xf0"], palette=b"\0\0\0\xff\xff\xff", core=True),
})

# ---- qsetup -------------------------------------------------------------------

ENTRY_FIXED = 20   # time, expanded size, attributes, compressed size, check value


def unscramble(data):
    """The keystream of the empty key (seed 0), as the packer applies it."""
    seed, out = 0, bytearray(data)
    for i in range(len(out)):
        seed = (seed * 134775813 + 1) & 0xFFFFFFFF
        out[i] ^= seed >> 24
    return bytes(out)


PACK_TIME = 946728000   # 2000-01-01 12:00 UTC: every packed file gets this time stamp


def pack(files, mode, dict_size):
    """The plain archive body qzpack makes of a tree: files maps names ("/"
    between levels) to fixture paths, "" for an empty file. The files are
    copied with one fixed time stamp, so the seeds do not change with the
    checkout's file times or the time zone."""
    with tempfile.TemporaryDirectory() as tmp:
        tree = os.path.join(tmp, "tree")
        for name, source in files.items():
            path = os.path.join(tree, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(read(source) if source else b"")
            os.utime(path, (PACK_TIME, PACK_TIME))
        out = os.path.join(tmp, "a.qzp")
        subprocess.run([os.environ["QZPACK"], "--bare", "--key", "", "--mode", mode, "--dict", str(dict_size),
                        "-o", out, "--", tree], check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, TZ="UTC"))
        archive = read(out)
    return unscramble(archive[:-4])   # the check value behind the body is not scrambled


def streams(body):
    """The implode stream of every non-empty entry of a body."""
    out, at = [], 0
    while at < len(body):
        (name_length,) = struct.unpack_from("<H", body, at)
        at += 2 + name_length
        compressed = struct.unpack_from("<I", body, at + 12)[0]
        at += ENTRY_FIXED
        if compressed:
            out.append(body[at:at + compressed])
        at += compressed
    return out


CRAWL = f"{FIXTURE_WEB}/crawlbench"
bodies = {
    "faq-binary-1024": pack({"faq.html": f"{CRAWL}/docs/faq.html"}, "binary", 1024),
    "about-ascii-2048": pack({"index.html": f"{CRAWL}/about/index.html", "team.html": f"{CRAWL}/about/team.html"},
                             "ascii", 2048),
    "readme-binary-4096": pack({"readme.txt": f"{CRAWL}/files/readme.txt"}, "binary", 4096),
    # A small installed tree: two folder levels, an empty file, text and a picture.
    "tree-ascii-4096": pack({"Help/ch1.htm": f"{CRAWL}/docs/guide/ch1.html", "Help/img/empty.dat": "",
                             "Help/img/pic0.gif": f"{CRAWL}/gallery/thumbs/pic0.gif",
                             "Help/index.html": f"{CRAWL}/about/index.html"}, "ascii", 4096),
}

archive = {}
explode = {}
for name, body in bodies.items():
    # archive_fuzz reads an input with an even first byte as the body itself;
    # the first byte is the low byte of the first name's length.
    assert body[0] % 2 == 0, f"{name}: the first entry's name needs an even length"
    archive[name] = body
    for i, stream in enumerate(streams(body)):
        explode[f"{name}-{i}"] = b"\x00" + stream   # first byte below 128: whole blocks
explode["short-reads"] = b"\x85" + streams(bodies["about-ascii-2048"])[0]   # 6-byte reads
# Odd first byte: bytes 1 and 2 give an offset into the harness's own valid
# body, the rest is XORed in from there.
archive["valid-as-is"] = b"\x01\x00\x00"
archive["unsafe-name"] = b"\x01\x02\x00" + b"\x5c\x4b\x3d"   # "readme.txt" becomes "..\\dme.txt"
archive["size-changed"] = b"\x01\x10\x00" + b"\x10"       # the first expanded size
archive["grown"] = b"\x01\xff\xff" + b"\x05\x00" + b"extra"
corpus("qsetup_archive_fuzz", archive)
corpus("qsetup_explode_fuzz", explode)

total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(ROOT) for f in fs
            if not f.endswith(".sh") and f != "README")
print(f"fuzz/corpus: {total} bytes")
PY
