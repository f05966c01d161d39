#!/usr/bin/env python3
"""fictcheck --json read by Python's own JSON parser, for fictdev and for a
defective device copied under paths with quotes, backslashes, UTF-8 letters
and bytes that are no UTF-8.

    json_check.py FICTCHECK FICTDEV DEVICE WORK_DIR [PRINTING...]

DEVICE is the build whose stdtitre returns a null pointer: its findings quote
the title, which has Windows-1252 letters. Each PRINTING device prints at
load or forks, which is a finding: one document still."""
import json
import os
import shutil
import subprocess
import sys

fictcheck, fictdev, device, work = (os.fsencode(a) for a in sys.argv[1:5])
printing = [os.fsencode(a) for a in sys.argv[5:]]
SIX = {"crsa", "crsad", "crsb", "stdeas", "stdsas", "stdrsas"}


def check(library, status):
    run = subprocess.run([fictcheck, b"--json", library], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert run.returncode == status, (library, run.returncode, run.stderr)
    assert run.stderr == b"", run.stderr
    text = run.stdout.decode("ascii")  # every other character is escaped
    report = json.loads(text)
    assert set(report) in ({"library", "exports"}, {"library", "findings", "exports"}), report.keys()
    assert all(isinstance(f, str) for f in report.get("findings", [])) and report.get("findings", True)
    exports = report["exports"]
    assert len(exports) == 86 and len({e["name"] for e in exports}) == 86
    for e in exports:
        assert set(e) == {"name", "present", "conforms", "findings"}, e
        assert isinstance(e["present"], bool) and isinstance(e["conforms"], bool)
        assert all(isinstance(f, str) for f in e["findings"])
        assert e["conforms"] == (not e["findings"]), e
    return report


report = check(fictdev, 0)
assert report["library"] == os.fsdecode(fictdev)
assert {e["name"] for e in report["exports"] if not e["present"]} == SIX
assert all(e["conforms"] for e in report["exports"])

shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
# A path that is UTF-8 shows as its letters; one that is not, as Windows-1252.
for folder, shown in ((b'd\xc3\xa9j\xc3\xa0 "quoted" back\\slash', 'déjà "quoted" back\\slash'),
                      (b"bytes \xff\xe9 \x80", "bytes ÿé €")):
    os.makedirs(os.path.join(work, folder))
    library = os.path.join(work, folder, os.path.basename(device))
    shutil.copyfile(device, library)
    report = check(library, 1)
    assert report["library"] == os.fsdecode(work) + "/" + shown + "/" + os.fsdecode(os.path.basename(device)), report["library"]
    failing = {e["name"]: e["findings"] for e in report["exports"] if not e["conforms"]}
    assert list(failing) == ["stdtitre"], failing
    assert any('"Prüfgerät (Dritthersteller)"' in f for f in failing["stdtitre"]), failing

shutil.rmtree(work)
for library in printing:
    report = check(library, 1)
    assert len(report.get("findings", [])) + sum(len(e["findings"]) for e in report["exports"]) == 1, report
print("fictcheck --json: valid JSON for fictdev and for paths of any bytes")
