#!/usr/bin/python3
"""Whole-docset tests of wrenbic-html --docset, run by CTest: each converts a list with
wrenbic in a fresh copy of its folder, writes the docset and reads it back with the readers
the browsers' own formats have.

  index   the sample's docset (and release 61's, from $WRENBIC_LISTS_DIR, default
          ../shared/lists beside the sources, when present): Info.plist through plistlib,
          meta.json through json, docSet.dsidx through sqlite3: its schema, every entry's
          page exists, every topic has an entry, citations open the right pages, and every
          type is one of the browsers' own (from $WRENBIC_DOCSET_TYPES, default
          ../shared/docset-entry-types.txt, when present; otherwise the types are checked
          against the ones the manual lists).
  faults  on a real file system: a full disk (a small tmpfs; needs root and mount) and a
          folder that cannot be written leave the docset written before whole.

Usage: docset_test.py --wrenbic BIN --html BIN --source DIR --work DIR TEST
"""

import argparse
import hashlib
import json
import os
import plistlib
import re
import shutil
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from site_test import SKIP, Site  # noqa: E402  (the list converted in a folder of its own)


class Docset(Site):
    """A list converted and written as a docset (intwin.docset) in a folder of its own below
    the work folder."""

    def __init__(self, args, name, list_folder):
        super().__init__(args, name, list_folder, extra=("--docset",))
        self.args = args
        self.path = os.path.join(self.folder, "intwin.docset")
        self.documents = os.path.join(self.path, "Contents", "Resources", "Documents")

    def write(self, output):
        return subprocess.run([self.args.html, "--docset", "-o", output, self.rtf_path],
                              cwd=self.folder, capture_output=True, text=True)

    def entries(self):
        db = sqlite3.connect(f"file:{self.path}/Contents/Resources/docSet.dsidx?mode=ro",
                             uri=True)
        try:
            schema = [row[0] for row in db.execute("SELECT sql FROM sqlite_master ORDER BY name")]
            rows = db.execute("SELECT name, type, path FROM searchIndex").fetchall()
        finally:
            db.close()
        return schema, rows


def browser_types(args):
    path = os.environ.get("WRENBIC_DOCSET_TYPES") or os.path.join(
        args.source, "..", "shared", "docset-entry-types.txt")
    if os.path.isfile(path):
        with open(path) as f:
            return {line.strip() for line in f if line.strip() and not line.startswith("#")}
    # The types the manual lists, as the rows of its table of kinds.
    with open(os.path.join(args.source, "doc", "wrenbic-html.1")) as f:
        manual = f.read()
    print(f"no {path}: the types are checked against the manual's")
    section = manual[manual.index(".SS Entry types"):]
    section = section[:1 + re.search(r"^\.S[SH] ", section[1:], re.M).start()]
    return set(re.findall(r"^\.TP\n\.B (\w+)\n", section, re.M))


def check_docset(docset, types, lookups, words=()):
    """Checks the docset's files; `lookups` are (name, text of the heading line of the page
    it must open), `words` (words, name): a search for the words, anywhere in a name as the
    browsers search, finds the page that the name opens."""
    with open(os.path.join(docset.path, "Contents", "Info.plist"), "rb") as f:
        info = plistlib.load(f)
    assert info["CFBundleIdentifier"] == "intwin", info
    assert info["DocSetPlatformFamily"] == "int", info
    assert info["isDashDocset"] is True and info["isJavaScriptEnabled"] is True, info
    assert info["DashDocSetFamily"] == "dashtoc", info
    assert os.path.isfile(os.path.join(docset.documents, info["dashIndexFilePath"])), info
    with open(os.path.join(docset.path, "meta.json")) as f:
        meta = json.load(f)
    assert meta["title"] == info["CFBundleName"] and meta["version"], meta
    for icon, size in (("icon.png", 16), ("icon@2x.png", 32)):
        with open(os.path.join(docset.path, icon), "rb") as f:
            head = f.read(24)
        assert head[:8] == b"\x89PNG\r\n\x1a\n", icon
        assert (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")) == \
            (size, size), icon

    schema, rows = docset.entries()
    assert schema == [
        "CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path)",
        "CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT)",
    ], schema
    pages = set()
    for name, kind, path in rows:
        assert name, (name, kind, path)
        assert kind in types, f"{kind!r} ({name}) is no entry type of the browsers"
        assert os.path.isfile(os.path.join(docset.documents, path)), path
        pages.add(path)
    topics = docset.topics()
    missing = [n for n in topics if f"topics/{n}.html" not in pages]
    assert not missing, f"{len(missing)} topics without an entry, the first {missing[:5]}"
    for name, heading in lookups:
        found = [path for n, _, path in rows if n == name]
        assert len(found) == 1, (name, found)
        number = int(re.match(r"topics/(\d+)\.html", found[0]).group(1))
        assert heading in topics[number], (name, topics[number])
    for query, name in words:
        page = next(path for n, _, path in rows if n == name)
        assert any(query in n and path == page for n, _, path in rows), (query, name)
    print(f"{docset.path}: {len(rows)} entries for {len(topics)} topics, "
          f"{len({k for _, k, _ in rows})} types")


def test_index(args):
    types = browser_types(args)
    sample = Docset(args, "docset-sample", os.path.join(args.source, "samples", "list"))
    check_docset(sample, types, [
        ("INT 21/AH=4Ch", "TERMINATE WITH RETURN CODE"),
        ("INT 21/AH=4Ch - DOS 2+ - TERMINATE WITH RETURN CODE", "TERMINATE WITH RETURN CODE"),
        ("INT 10/AH=12h/BL=10h", "GET CONFIGURATION"),
        ("PORT 0060h-0064h", "KEYBOARD"),
        ("CMOS 10h", "FLOPPY"),
        ("MEM 0040h:0017h", "SHIFT FLAGS"),
        ("MSR 00000010h", "TIME STAMP COUNTER"),
        ("#0001", "Values for video mode"),
    ], [("TERMINATE WITH RETURN CODE", "INT 21/AH=4Ch")])
    lists = os.environ.get("WRENBIC_LISTS_DIR") or os.path.join(args.source, "..", "shared",
                                                               "lists")
    release = os.path.join(lists, "release-61")
    if os.path.isdir(release):
        check_docset(Docset(args, "docset-61", release), types, [
            ("INT 21/AH=4Ch", "TERMINATE WITH RETURN CODE"),
            ("INT 10/AH=12h/BL=10h", "GET EGA INFO"),
            ("MSR 0000001Bh", "APIC"),
            ("MEM 0040h:0017h", "KEYBOARD"),
            ("#01234", ""),
        ], [("TERMINATE WITH RETURN CODE", "INT 21/AH=4Ch")])
    else:
        print(f"no {release}: only the sample's docset is checked")


def digest(folder):
    """The tree's paths and contents, as one hash."""
    h = hashlib.sha256()
    for root, dirs, files in sorted(os.walk(folder)):
        dirs.sort()
        for f in sorted(files):
            p = os.path.join(root, f)
            h.update(os.path.relpath(p, folder).encode() + b"\0")
            with open(p, "rb") as g:
                h.update(g.read())
    return h.hexdigest()


def expect_failure(docset, target, code, what):
    before = digest(target)
    run = docset.write(target)
    assert run.returncode == code, (what, run.returncode, run.stderr)
    assert run.stderr.startswith("wrenbic-html: "), run.stderr
    assert digest(target) == before, f"{what}: the old docset changed"
    parent = os.path.dirname(target)
    left = [n for n in os.listdir(parent) if n.startswith(".intwin.docset.")]
    assert not left, f"{what}: left {left}"
    print(f"{what}: exit code {code}, the old docset whole")


def test_faults(args):
    docset = Docset(args, "docset-faults", os.path.join(args.source, "samples", "list"))
    ran = False
    if os.geteuid() == 0 and shutil.which("mount"):
        # A file system with room for one docset, not for a second one beside it.
        size = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(docset.path)
                   for f in fs)
        files = sum(len(fs) + len(ds) for _, ds, fs in os.walk(docset.path))
        mount = os.path.join(docset.folder, "small")
        os.mkdir(mount)
        kib = (size + files * 4096) * 3 // 2 // 1024 + 64
        if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={kib}k", "tmpfs", mount],
                          capture_output=True).returncode == 0:
            try:
                target = os.path.join(mount, "intwin.docset")
                run = docset.write(target)
                assert run.returncode == 0, run.stderr
                expect_failure(docset, target, 28, "a full disk")
                subprocess.run(["mount", "-o", "remount,ro", mount], check=True)
                expect_failure(docset, target, 30, "a read-only file system")
                ran = True
            finally:
                subprocess.run(["umount", mount], check=False)
        else:
            print("tmpfs cannot be mounted here: the full disk is not tried")
    if os.geteuid() != 0:
        os.chmod(docset.folder, 0o555)
        try:
            expect_failure(docset, docset.path, 13, "a folder that cannot be written")
            ran = True
        finally:
            os.chmod(docset.folder, 0o755)
    if not ran:
        print("neither root with tmpfs nor an unprivileged user: skipped")
        sys.exit(SKIP)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wrenbic", required=True)
    parser.add_argument("--html", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("test", choices=["index", "faults"])
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    {"index": test_index, "faults": test_faults}[args.test](args)


if __name__ == "__main__":
    main()
