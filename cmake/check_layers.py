#!/usr/bin/env python3
"""Fails on any #include that crosses a layer of the house.

Every include of a project file is written from the repository root
("platform/loop.h", "rangeprobe/ui/ids.h"), so one include folder serves
every target and a target's include folders cannot hide its siblings;
this check is what keeps the layers. It reads every .h and .cpp under the
source folders and applies these rules:

  - platform/ includes no program and nothing from testing/ (its tests
    may use testing/);
  - platform/ui/qt/ (the Qt backend) is used only inside platform/ui/;
  - platform/ui/ is not used by platform's core nor by a program's
    engine/: it is for ui/, main.cpp, tests, benchmarks and fuzz targets;
  - platform/winprefix/ (the installer's Windows facilities) is used only
    by qsetup and by its own tests; platform's core does not use it;
  - a program's engine/ includes neither its own ui/ nor its main;
    its ui/ does not include its main;
  - no program includes another program, and testing/ includes none;
  - testing/ is included only by tests, benchmarks and fuzz targets (and
    testing/ itself);
  - a tests/ folder's files are used only by the same program's tests,
    benchmarks and fuzz targets.
  bench/NAME and fuzz/NAME belong to program NAME (bench/ui and
  fuzz/platform to platform) and may include all of its layers.

  check_layers.py [SOURCE_DIR]   prints one line per crossing, exits 1 if any.
"""
import os
import re
import sys

PROGRAMS = {"queryhound", "listblast", "crawlbench", "sitedock", "submitpad", "rangeprobe", "qsetup"}
ROOTS = {"platform", "testing", "bench", "fuzz"} | PROGRAMS
# Layers that may use everything of their own owner, and testing/.
CLIENT_LAYERS = {"tests", "bench", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def classify(path):
    """(owner, layer) of a path relative to the repository, or None."""
    parts = path.split("/")
    top = parts[0]
    if top not in ROOTS or len(parts) < 2:
        return None
    if top == "platform":
        if parts[1] == "tests" or (len(parts) > 3 and parts[2] == "tests"):
            return ("platform", "tests")
        if parts[1] == "winprefix" and len(parts) > 2:
            return ("platform", "winprefix")
        if parts[1] == "ui" and len(parts) > 2:
            sub = {"qt": "ui-qt", "tests": "tests"}.get(parts[2], "ui")
            return ("platform", sub)
        return ("platform", "core")
    if top == "testing":
        return ("testing", "tests" if parts[1] == "tests" else "support")
    if top in ("bench", "fuzz"):
        owner = parts[1] if len(parts) > 2 else "platform"
        if owner in ("ui", "platform"):
            owner = "platform"
        return (owner, top)
    layer = parts[1] if len(parts) > 2 and parts[1] in ("engine", "ui", "tests") else "main"
    return (top, layer)


def crossing(src, dst):
    """Why an include from src to dst crosses a layer, or None when it may."""
    s_owner, s_layer = src
    d_owner, d_layer = dst
    client = s_layer in CLIENT_LAYERS
    if d_owner == "testing":
        if d_layer == "tests" and not (s_owner == "testing" and s_layer == "tests"):
            return "testing/tests/ is for testing's own tests"
        if s_owner != "testing" and not client:
            return "testing/ is for tests, benchmarks and fuzz targets only"
        return None
    if d_layer == "tests" and (s_owner != d_owner or not client):
        return "a tests/ folder is for its own program's tests, benchmarks and fuzz targets"
    if d_owner in PROGRAMS:
        if s_owner != d_owner:
            return "no program includes another, and platform/ and testing/ include no program"
        if s_layer == "engine" and d_layer != "engine":
            return "a program's engine/ includes neither its ui/ nor its main"
        if s_layer == "ui" and d_layer == "main":
            return "a program's ui/ does not include its main"
        return None
    # d_owner == "platform"
    if d_layer == "ui-qt" and not (s_owner == "platform" and s_layer in ("ui", "ui-qt", "tests")):
        return "platform/ui/qt/ is used only by platform/ui/"
    if d_layer == "ui" and (s_layer == "engine" or (s_owner == "platform" and s_layer == "core")):
        return "platform/ui/ is for ui/, main.cpp, tests, benchmarks and fuzz targets; not for engine/ or platform's core"
    if d_layer == "winprefix" and not (s_owner in ("qsetup", "platform") and s_layer != "core"):
        return "platform/winprefix/ is for qsetup and its own tests only"
    if d_layer == "ui" and s_owner == "testing" and s_layer == "support":
        return "testing/ does not use platform/ui/"
    return None


# (file, include, whether it may): every rule once each way, so that a
# rule that stops firing fails the check rather than passing everything.
CASES = [
    ("platform/http.cpp", "platform/loop.h", True),
    ("platform/http.cpp", "queryhound/engine/text.h", False),
    ("platform/http.cpp", "testing/fixture_server.h", False),
    ("platform/http.cpp", "platform/ui/ui.h", False),
    ("platform/tests/http_test.cpp", "testing/fixture_server.h", True),
    ("platform/ui/model.cpp", "platform/ui/qt/parts.h", True),
    ("platform/ui/tests/qt_core_test.cpp", "platform/ui/qt/parts.h", True),
    ("rangeprobe/main.cpp", "platform/ui/qt/parts.h", False),
    ("bench/ui/idle_bench.cpp", "platform/ui/app.h", True),
    ("rangeprobe/engine/scan.cpp", "rangeprobe/engine/address.h", True),
    ("rangeprobe/engine/scan.cpp", "rangeprobe/ui/ids.h", False),
    ("rangeprobe/engine/scan.cpp", "platform/ui/ui.h", False),
    ("rangeprobe/engine/scan.cpp", "platform/names.h", True),
    ("rangeprobe/ui/netsurfer.cpp", "rangeprobe/engine/scan.h", True),
    ("rangeprobe/ui/netsurfer.cpp", "platform/ui/ui.h", True),
    ("rangeprobe/ui/netsurfer.cpp", "queryhound/engine/text.h", False),
    ("rangeprobe/main.cpp", "rangeprobe/ui/netsurfer.h", True),
    ("rangeprobe/main.cpp", "testing/program.h", False),
    ("rangeprobe/tests/cli_test.cpp", "testing/program.h", True),
    ("rangeprobe/tests/cli_test.cpp", "rangeprobe/ui/netsurfer.h", True),
    ("rangeprobe/tests/cli_test.cpp", "listblast/engine/expand.h", False),
    ("bench/qsetup/implode_bench.cpp", "qsetup/tests/test_util.h", True),
    ("bench/qsetup/implode_bench.cpp", "crawlbench/engine/links.h", False),
    ("qsetup/engine/packer.cpp", "qsetup/tests/test_util.h", False),
    ("fuzz/listblast/expand_fuzz.cpp", "listblast/engine/expand.h", True),
    ("testing/fixture_server.cpp", "platform/loop.h", True),
    ("qsetup/engine/postsetup.cpp", "platform/winprefix/winprefix.h", True),
    ("platform/winprefix/tests/registry_test.cpp", "testing/temp_dir.h", True),
    ("platform/winprefix/registry.cpp", "testing/temp_dir.h", False),
    ("platform/http.cpp", "platform/winprefix/winprefix.h", False),
    ("listblast/engine/project.cpp", "platform/winprefix/winprefix.h", False),
    ("testing/fixture_server.cpp", "crawlbench/engine/links.h", False),
]


def self_test():
    wrong = 0
    for src, include, may in CASES:
        why = crossing(classify(src), classify(include))
        if (why is None) != may:
            print(f"check_layers: rule table wrong: {src} -> {include} should be {'allowed' if may else 'refused'}")
            wrong += 1
    return wrong


def sources(root):
    for top in sorted(ROOTS):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            for name in sorted(filenames):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    if self_test():
        return 1
    faults = 0
    files = 0
    for rel in sources(root):
        src = classify(rel)
        if src is None:
            continue
        files += 1
        with open(os.path.join(root, rel), encoding="latin-1") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                beside = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, "/")
                if not target.startswith("/") and os.path.isfile(os.path.join(root, beside)):
                    target = beside  # "ids.h" or "../ui/ids.h": judged by where it leads
                dst = classify(target)
                if dst is None:
                    continue  # system, library or generated header, or one beside the file
                why = crossing(src, dst)
                if why:
                    print(f'{rel}:{number}: #include "{m.group(1)}" crosses a layer: {why}')
                    faults += 1
    if faults:
        print(f"check_layers: {faults} include(s) cross a layer (see docs/house-rules.md)")
        return 1
    print(f"check_layers: {files} files, no include crosses a layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
