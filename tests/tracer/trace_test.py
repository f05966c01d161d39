#!/usr/bin/env python3
"""The tracer's process tests: hosts run with and without the proxy, and the traces they leave.

    trace_test.py CASE KEY=VALUE...

The keys name this build's files (proxy, fictdev, fixture, partial, roundup, fictcall, host, every_export,
expected, launcher, linked_host), the folder to work in (work), the source folder's expected traces
(source) and the emulator that runs this build's programs (emulator, blank-separated; empty when
native). Windows programs get their paths as Wine shows them.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys

ARG = dict(a.split("=", 1) for a in sys.argv[2:])
CASE = sys.argv[1]
EMULATOR = ARG.get("emulator", "").split()
WINDOWS = ARG["proxy"].endswith(".dll")
WORK = os.path.join(ARG["work"], CASE)
ABSENT_IN_FICTDEV = ["crsa", "crsad", "crsb", "stdeas", "stdsas", "stdrsas"]


def win(path):
    return "Z:" + path if WINDOWS and path.startswith("/") else path


def run(program, args, env=None, cwd=None, expect=0, launcher=None):
    full = dict((k, v) for k, v in os.environ.items() if not k.startswith("FICTRACE_"))
    for k, v in (env or {}).items():
        full[k] = win(v) if k in ("FICTRACE_LIBRARY", "FICTRACE_OUTPUT") else v
    cmd = (launcher if launcher is not None else EMULATOR) + [program] + args
    p = subprocess.run(cmd, env=full, cwd=cwd or WORK, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if expect is not None and p.returncode != expect:
        fail("%s exited with %d, not %d\nstdout: %r\nstderr: %r" % (cmd, p.returncode, expect, p.stdout[-2000:],
                                                                  p.stderr[-2000:]))
    return p


def fail(message):
    print("FAIL (%s): %s" % (CASE, message))
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def out(name):
    return os.path.join(WORK, name)


def read(path):
    check(os.path.exists(path), "no trace at " + path)
    with open(path, "rb") as f:
        return f.read()


def host(library, mode, *args, env=None, expect=0):
    return run(ARG["host"], [win(library), mode] + list(args), env=env, expect=expect)


def traced(output, real=None, **more):
    env = {"FICTRACE_OUTPUT": output}
    if real is not None:
        env["FICTRACE_LIBRARY"] = real
    env.update(("FICTRACE_" + k.upper(), v) for k, v in more.items())
    return env


# --- The forms' checks --------------------------------------------------------

RECORD_KEYS = {"seq", "t", "dur", "tid", "fn", "args", "ret"}


def json_trace(path):
    """The trace's objects, each line parsed on its own, with the rules every trace keeps."""
    head, records, summary, _ = json_trace_and_findings(path)
    return head, records, summary


def json_trace_and_findings(path):
    """json_trace's parts, and the findings apart from the records."""
    lines = read(path).decode("utf-8").split("\n")
    check(lines[-1] == "", "the trace does not end with a line end")
    objects = [json.loads(line) for line in lines[:-1]]
    head, middle, last = objects[0], objects[1:-1], objects[-1]
    records = [o for o in middle if "finding" not in o]
    findings = [o for o in middle if "finding" in o]
    check(head.get("fictrace") == 1 and isinstance(head.get("pid"), int), "header: %r" % head)
    check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z", head["start"]), "start: %r" % head["start"])
    check(set(last) == {"summary"}, "last object: %r" % last)
    for n, r in enumerate(records, 1):
        check(set(r) - {"absent"} == RECORD_KEYS, "record keys: %r" % r)
        check(r["seq"] == n, "record %d has seq %r" % (n, r["seq"]))
        check(isinstance(r["t"], float) and isinstance(r["dur"], float) and isinstance(r["tid"], int), repr(r))
    for f in findings:
        check(set(f) == {"finding", "fn", "side", "seq"} and f["side"] in ("host", "library"), "finding: %r" % f)
        check(isinstance(f["seq"], int) and 0 <= f["seq"] <= len(records), "finding: %r" % f)
    calls = {}
    for r in records:
        calls[r["fn"]] = calls.get(r["fn"], 0) + 1
    check({k: v["calls"] for k, v in last["summary"].items()} == calls, "summary counts: %r" % last["summary"])
    for s in last["summary"].values():
        check(set(s) - {"findings"} == {"calls", "errors", "min", "mean", "max"} and s["min"] <= s["mean"] <= s["max"],
              repr(s))
    return head, records, last["summary"], findings


def chrome_trace(path, findings=None):
    """The trace's complete events; a list given as findings gets its instant events of findings."""
    events = json.loads(read(path).decode("utf-8"))
    check(isinstance(events, list) and events, "not a list of events")
    for e in events:
        check({"name", "ph", "pid", "tid"} <= set(e), "event fields: %r" % e)
        check(e["ph"] in ("X", "M", "i"), "phase: %r" % e)
        if e["ph"] == "X":
            check(isinstance(e["ts"], (int, float)) and isinstance(e["dur"], (int, float)) and e["dur"] >= 0, repr(e))
            check(isinstance(e["args"]["seq"], int), repr(e))
        if e["ph"] == "i":
            check(isinstance(e["ts"], (int, float)) and set(e["args"]) == {"finding", "fn", "side", "seq"}, repr(e))
            if findings is not None:
                findings.append(e["args"])
    return [e for e in events if e["ph"] == "X"]


def shape(text):
    """The text trace with its times, ids, the start and the library's path replaced by their kind."""
    lines = []
    for line in text.decode("utf-8").split("\n"):
        line = re.sub(r'^# fictrace 1: library ".*", pid \d+, start \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$',
                      "# fictrace 1: library LIBRARY, pid PID, start START", line)
        line = re.sub(r"^(#\d+) \d+\.\d{6} \[\d+\] ", r"\1 T [TID] ", line)
        line = re.sub(r"\d+\.\dus", "Dus", line)
        lines.append(line)
    return "\n".join(lines)


def expected_shape(name):
    with open(os.path.join(ARG["source"], name), "rb") as f:
        return f.read().decode("utf-8")


def without_cr(b):
    return b.replace(b"\r\n", b"\n")


# --- The cases ----------------------------------------------------------------

def case_every_export():
    """Every export through the header's prototypes: the results are fictdev's, and every call is a record."""
    if WINDOWS:
        # The host loads fictdev.dll by name: the proxy under that name beside it.
        shutil.copy(ARG["every_export"], out("every_export.exe"))
        shutil.copy(ARG["proxy"], out("fictdev.dll"))
        program = out("every_export.exe")
    else:
        program = ARG["every_export"]
    run(program, [win(ARG["expected"])], env=traced(out("t.jsonl"), ARG["fictdev"], format="json"))
    head, records, summary = json_trace(out("t.jsonl"))
    with open(ARG["expected"], "rb") as f:
        calls = f.read().count(b"\n")
    check(len(records) == calls, "%d records for %d calls" % (len(records), calls))
    check(head["absent"] == ABSENT_IN_FICTDEV and "error" not in head, repr(head))
    check(len(summary) == 80, "%d exports in the summary" % len(summary))


def case_families_text():
    """A host of every family prints the same with and without the proxy, and the trace is exact."""
    direct = host(ARG["fictdev"], "families")
    through = host(ARG["proxy"], "families", env=traced(out("t.log"), ARG["fictdev"]))
    check(direct.stdout == through.stdout, "the host's output differs:\n%r\n%r" % (direct.stdout, through.stdout))
    check(b"errno 4321, rounding upward" in direct.stdout, repr(direct.stdout))
    got = shape(read(out("t.log")))
    check(got == expected_shape("families.expected"), "the trace differs:\n" + got)
    if not WINDOWS:
        # Each record's write to a closed standard error fails: errno stays the library's.
        env = dict(os.environ, **traced("-", ARG["fictdev"], flush="line"))
        p = subprocess.run(EMULATOR + [ARG["host"], ARG["proxy"], "families"], env=env, stdout=subprocess.PIPE,
                           preexec_fn=lambda: os.close(2), timeout=300)
        check(p.stdout == direct.stdout, "with standard error closed: %r" % p.stdout)


def case_families_json():
    """The JSON trace holds the arguments and results that the host saw."""
    p = host(ARG["proxy"], "families", env=traced(out("t.jsonl"), ARG["fictdev"], format="json"))
    head, records, summary = json_trace(out("t.jsonl"))
    results = [line.split(" = ", 1)[1] for line in without_cr(p.stdout).decode("cp1252").split("\n")[:-2]]
    check(len(records) == len(results) == 12, "%d records" % len(records))
    for r, shown in zip(records, results):
        want = shown[1:-1] if shown.startswith('"') else float(shown) if isinstance(r["ret"], float) else int(shown)
        check(r["ret"] == want and type(r["ret"]) is type(want), "%r against %r" % (r, shown))
    csad = [r for r in records if r["fn"] == "csad"][0]
    check(csad["args"] == [0, -0.0] and str(csad["args"][1]) == "-0.0", repr(csad))
    check([r["args"] for r in records if r["fn"] == "stdsadstr"] == [["3", "0"]], repr(records))
    check(summary["sb"]["errors"] == 1 and summary["ea"]["errors"] == 0, repr(summary))


def case_families_chrome():
    host(ARG["proxy"], "families", env=traced(out("t.json"), ARG["fictdev"], format="chrome"))
    events = chrome_trace(out("t.json"))
    check([e["args"]["seq"] for e in events] == list(range(1, 13)), repr(events))
    check(events[0]["name"] == "ea" and events[0]["args"]["ret"] == 11, repr(events[0]))


def case_filter():
    """Included by a pattern and not excluded by another; the summary counts what is traced."""
    host(ARG["proxy"], "families", env=traced(out("a.jsonl"), ARG["fictdev"], format="json", filter="*str, -ce*"))
    _, records, summary = json_trace(out("a.jsonl"))
    check([r["fn"] for r in records] == ["stdsadstr"] and list(summary) == ["stdsadstr"], repr(records))
    host(ARG["proxy"], "families", env=traced(out("b.jsonl"), ARG["fictdev"], format="json", filter="-*a,-s?"))
    _, records, _ = json_trace(out("b.jsonl"))
    check([r["fn"] for r in records] == ["cead", "csad", "stdeadouble", "cnsbdouble", "stdsadstr", "cebstr", "stdtitre"],
          repr([r["fn"] for r in records]))


def case_threads():
    """Many threads at once: every call a record, numbered 1 to N without a gap, each thread's own."""
    p = host(ARG["proxy"], "threads", "8", "250", env=traced(out("t.jsonl"), ARG["fictdev"], format="json"))
    check(without_cr(p.stdout) == b"ok\n", repr(p.stdout))
    _, records, summary = json_trace(out("t.jsonl"))
    check(len(records) == 8 * 250 * 3, "%d records" % len(records))
    tids = {}
    for r in records:
        tids[r["tid"]] = tids.get(r["tid"], 0) + 1
    check(sorted(tids.values()) == [750] * 8, repr(tids))
    check(all(r["ret"] in (11, "entrée analogique 0", "11.11") for r in records), "a wrong result traced")
    check(summary["stdea"]["calls"] == 2000, repr(summary))


def case_crash():
    """Line by line, the records of a host that faults after a call are kept."""
    p = host(ARG["proxy"], "crash", env=traced(out("t.log"), ARG["fictdev"], flush="line"), expect=None)
    check(p.returncode != 0 and b"= 500" in p.stdout, repr(p))
    got = shape(read(out("t.log"))).split("\n")
    check(got[2:] == ["#1 T [TID] stdsa(100, 0) = 500 <Dus>", ""], repr(got))


def case_late():
    """A call from an exit handler that runs after the summary is written goes before it, in every form."""
    for form in ("text", "json", "chrome"):
        p = host(ARG["proxy"], "late", env=traced(out(form), ARG["fictdev"], format=form))
        check(without_cr(p.stdout) == b"stdsa(100, 0) = 500\nlate stdsa(100, 0) = 500\n", repr(p.stdout))
    text = shape(read(out("text"))).split("\n")
    check(text[2:5] == ["#1 T [TID] stdsa(100, 0) = 500 <Dus>", "#2 T [TID] stdsa(100, 0) = 500 <Dus>",
                        "# summary: export calls errors min mean max"], repr(text))
    check(text[5].startswith("# stdsa 2 0 ") and text[6:] == [""], repr(text))
    _, records, summary = json_trace(out("json"))
    check([r["seq"] for r in records] == [1, 2] and summary["stdsa"]["calls"] == 2, repr(summary))
    check([e["args"]["seq"] for e in chrome_trace(out("chrome"))] == [1, 2], "chrome: the late call is missing")


def case_no_library():
    """Without a real library, or with one that cannot be loaded, every call gets the error value."""
    for name, env in (("unset", traced(out("unset.log"))),
                      ("missing", traced(out("missing.log"), out("no-such-library")))):
        p = host(ARG["proxy"], "families", env=env)
        results = [line.split(" = ", 1)[1] for line in without_cr(p.stdout).decode().split("\n")[:-2]]
        check(set(results) == {"-777", '""'}, "%s: %r" % (name, p.stdout))
        text = read(out(name + ".log")).decode()
        lines = text.split("\n")
        check(lines[1].startswith("# error: \"") and len(lines[1]) > 12, "%s: %r" % (name, lines[1]))
        check(lines[2].startswith("#1 ") and lines[2].endswith("us>"), "%s: %r" % (name, lines[2]))
        check("# sb 1 1 " in text and "# ea 1 1 " in text, "%s: the errors are not counted" % name)
    check("no real library" in read(out("unset.log")).decode(), "unset: not said why")


def error_answer():
    """What fictcall prints for the interface's integer error value."""
    return run(ARG["fictcall"], [win(ARG["fictdev"]), "stdsa", "100", "99"]).stdout


def case_itself():
    """The proxy as its own real library, by its path, a copy or a link, is refused."""
    shutil.copy(ARG["proxy"], out("copy"))
    targets = [ARG["proxy"], out("copy")]
    if not WINDOWS:
        os.symlink(ARG["proxy"], out("link"))
        targets.append(out("link"))
    for i, target in enumerate(targets):
        p = run(ARG["fictcall"], [win(ARG["proxy"]), "stdsa", "100", "0"], env=traced(out("%d.log" % i), target))
        check(p.stdout == error_answer(), repr(p.stdout))
        lines = read(out("%d.log" % i)).decode().split("\n")
        check(lines[1] == '# error: "the real library is fictrace itself"', "%s: %r" % (target, lines[:3]))
    if WINDOWS:
        # The proxy under the real library's name, which is also the name the real library is given by: the
        # system's search finds the proxy, already loaded.
        shutil.copy(ARG["fictcall"], out("fictcall.exe"))
        shutil.copy(ARG["proxy"], out("fictdev.dll"))
        p = run(out("fictcall.exe"), ["fictdev.dll", "stdsa", "100", "0"], env=traced(out("name.log"), "fictdev.dll"))
        check(p.stdout == error_answer(), repr(p.stdout))
        lines = read(out("name.log")).decode().split("\n")
        check(lines[1] == '# error: "the real library is fictrace itself"', repr(lines[:3]))


def case_partial():
    """A real library that lacks names: those are traced as absent and answered with the error value."""
    p = run(ARG["fictcall"], [win(ARG["proxy"]), "stdea", "1"], env=traced(out("t.jsonl"), ARG["partial"],
                                                                      format="json"))
    check(p.stdout == error_answer(), repr(p.stdout))
    head, records, summary = json_trace(out("t.jsonl"))
    check(len(head["absent"]) == 82 and "stdea" in head["absent"] and "ea" not in head["absent"], repr(head))
    check(records[0]["fn"] == "stdea" and records[0]["absent"] is True and records[0]["ret"] == -777, repr(records))
    check(summary["stdea"]["errors"] == 1, repr(summary))
    direct = run(ARG["fictcall"], [win(ARG["partial"]), "sa", "3", "4"])
    through = run(ARG["fictcall"], [win(ARG["proxy"]), "sa", "3", "4"], env=traced(out("u.jsonl"), ARG["partial"],
                                                                                format="json"))
    check(direct.stdout == through.stdout, "%r against %r" % (direct.stdout, through.stdout))
    _, records, _ = json_trace(out("u.jsonl"))
    check(records[0]["args"] == [3, 4] and "absent" not in records[0], repr(records))


def case_lacking():
    """A library of one export whose start-up rounds upward: the rest are absent, and the one answers as it does
    directly, its start-up's rounding applied when the proxy is loaded."""
    command = ["stdsas", "1", "0.7"]
    direct = run(ARG["fictcall"], [win(ARG["roundup"])] + command)
    through = run(ARG["fictcall"], [win(ARG["proxy"])] + command, env=traced(out("s.log"), ARG["roundup"]))
    check(direct.stdout == through.stdout, "%r against %r" % (direct.stdout, through.stdout))
    # Where the real library has no export, the proxy's answers.
    p = run(ARG["fictcall"], [win(ARG["proxy"]), "stdea", "1"], env=traced(out("t.jsonl"), ARG["roundup"],
                                                                         format="json"))
    check(p.stdout == error_answer(), repr(p.stdout))
    head, records, summary = json_trace(out("t.jsonl"))
    check(len(head["absent"]) == 85 and "stdsas" not in head["absent"], repr(head))
    check(records[0]["fn"] == "stdea" and records[0]["absent"] is True and records[0]["ret"] == -777, repr(records))


def case_fictcall():
    """fictcall against the proxy: stdsa 100 0 prints 500, and the trace has one record, in the default file."""
    p = run(ARG["fictcall"], [win(ARG["proxy"]), "stdsa", "100", "0"], env={"FICTRACE_LIBRARY": ARG["fictdev"]})
    check(without_cr(p.stdout) == b"500\n", repr(p.stdout))
    logs = glob.glob(out("fictrace-*.log"))
    check(len(logs) == 1 and re.search(r"fictrace-\d+\.log$", logs[0]), repr(logs))
    got = shape(read(logs[0])).split("\n")
    check(got[2] == "#1 T [TID] stdsa(100, 0) = 500 <Dus>" and got[3].startswith("# summary"), repr(got))


def cp1252(data):
    """The characters of Windows-1252 bytes; a byte the code page leaves undefined as the code point of its number."""
    chars = []
    for b in data:
        try:
            chars.append(bytes([b]).decode("cp1252"))
        except UnicodeDecodeError:
            chars.append(chr(b))
    return "".join(chars)


def case_texts():
    """Texts of any byte, and a null pointer, reach the host as they are and the trace in each form's way."""
    for command in (["cdetail"], ["cnea", "404"], ["stdsadstr", "2", "3"]):
        direct = run(ARG["fictcall"], [win(ARG["fixture"])] + command, expect=None)
        for form, name in (("text", "t.log"), ("json", "t.jsonl")):
            through = run(ARG["fictcall"], [win(ARG["proxy"])] + command,
                          env=traced(out(name), ARG["fixture"], format=form), expect=None)
            check((direct.stdout, direct.returncode) == (through.stdout, through.returncode),
                  "%s: %r against %r" % (command, direct.stdout, through.stdout))
        text = read(out("t.log")).decode("utf-8").split("\n")[2]
        _, records, _ = json_trace(out("t.jsonl"))
        ret = records[0]["ret"]
        if command[0] == "cdetail":
            # The bytes 1 to 255 after the name: the unprintable ones escaped in text, every one a character in JSON.
            check(text.startswith('#1 ') and '] cdetail() = "cdetail()\\x01\\x02' in text and
                  "~\\x7f\u20ac\\x81\u201a" in text and text.endswith('\u00fe\u00ff" <%s' % text.split(" <")[-1]), text)
            check(ret == "cdetail()" + cp1252(range(1, 256)), repr(ret))
        elif command[0] == "cnea":
            check("] cnea(404) = NULL <" in text and ret is None, "%r %r" % (text, ret))
        else:
            check("] stdsadstr(\"2\", \"3\") = \"stdsadstr(T:'2',T:'3')\" <" in text and records[0]["args"] == ["2", "3"],
                  "%r %r" % (text, records))


def case_conf():
    """fictrace.conf beside the proxy, for a host that cannot set a variable; a variable wins over it."""
    os.mkdir(out("lib"))
    proxy = out("lib/" + os.path.basename(ARG["proxy"]))
    shutil.copy(ARG["proxy"], proxy)
    with open(out("lib/fictrace.conf"), "w") as f:
        f.write("# written by the test\n  library = %s  \nformat=json # a comment\noutput = %s\nunknown = 1\n"
                % (win(ARG["fictdev"]), win(out("conf.jsonl"))))
    p = run(ARG["fictcall"], [win(proxy), "stdea", "1"])
    check(without_cr(p.stdout) == b"11\n", repr(p.stdout))
    _, records, _ = json_trace(out("conf.jsonl"))
    check([r["fn"] for r in records] == ["stdea"], repr(records))
    run(ARG["fictcall"], [win(proxy), "stdea", "1"], env={"FICTRACE_FORMAT": "text", "FICTRACE_OUTPUT": out("v.log")})
    check(read(out("v.log")).startswith(b"# fictrace 1: "), "the variable did not win")


def case_launcher():
    """The launcher runs the host with its loads of the real library traced, and exits as the host did."""
    launcher = ARG["launcher"]
    if WINDOWS:
        p = run(launcher, ["-o", win(out("t.log")), "--library", win(ARG["fictdev"]), "--", win(ARG["fictcall"]),
                           win(ARG["proxy"]), "stdsa", "100", "0"])
        check(without_cr(p.stdout) == b"500\n", repr(p.stdout))
        check("stdsa(100, 0) = 500" in read(out("t.log")).decode(), "no record")
        return
    # By path, as a host that loads the library itself does, and by name, as one linked with it does.
    for name, program in (("path", ARG["every_export_direct"]), ("name", ARG["linked_host"])):
        trace = out(name + ".jsonl")
        run(launcher, ["-o", trace, "-f", "json", "--library", ARG["fictdev"], "--", program, ARG["expected"]])
        _, records, summary = json_trace(trace)
        check(len(summary) == 80 and len(records) > 1000, "%s: %d records" % (name, len(records)))
    run(launcher, ["-f", "chrome", "--filter", "std*", "--line", "--library", ARG["fictdev"], "--", ARG["fictcall"],
                   ARG["fictdev"], "stdsa", "100", "0"])
    events = chrome_trace(glob.glob(out("fictrace-*.json"))[0])
    check([e["name"] for e in events] == ["stdsa"], repr(events))
    run(launcher, ["--library", ARG["fictdev"], "--", "sh", "-c", "exit 3"], expect=3)
    run(launcher, ["--library", ARG["fictdev"], "--", "sh", "-c", "kill -SEGV $$"], expect=139)
    p = run(launcher, ["--library", ARG["fictdev"]], expect=2)
    check(p.stderr.startswith(b"fictrace: no host program after --\nusage: fictrace "), repr(p.stderr))


# What the host's code shows, for each of the host's ways of calling the wrong convention.
HOST_FAULTS = [
    ("stdea-as-cdecl", "stdea", "its stack pointer moves up by 4 bytes, the arguments' size, at each call"),
    ("cea-as-stdcall", "cea", "after the call its code moves the stack pointer back down by 4 bytes, for an export "
     "that removes its arguments, which a cdecl export leaves"),
    ("stdea-pushed", "stdea", "after the call its code removes the 4 bytes of arguments, which the export has removed "
     "already"),
    ("cea-pushed", "cea", "its stack pointer moves down by 4 bytes, the arguments' size, at each call"),
]

# The convention fixture's exports, what each returns and how each breaks its convention.
LIBRARY_FAULTS = [
    ("stdea", "stdcall export `stdea` leaves its 4 bytes of arguments on the stack, as a cdecl function does: build "
     "`stdea` as stdcall"),
    ("cea", "cdecl export `cea` removes 8 bytes from the stack, where a cdecl export of 4 bytes of arguments removes 0: "
     "its return is faulty"),
    ("ceb", "cdecl export `ceb` removes its 4 bytes of arguments from the stack, as a stdcall function does: build "
     "`ceb` as cdecl"),
    ("csa", "cdecl export `csa` changes EBX, which a function must keep for its caller"),
    ("cead", "cdecl export `cead` leaves 2 values on the x87 stack, not 1"),
    ("stdrsa", "stdcall export `stdrsa` changes EBP, which a function must keep for its caller"),
]


def host_fault(fn, seen):
    declared, called = ("stdcall", "cdecl") if fn.startswith("std") else ("cdecl", "stdcall")
    return "the host calls %s export `%s` as %s from 0x[0-9a-f]{8}: %s; declare `%s` as %s in the host" % (
        declared, fn, called, re.escape(seen), fn, declared)


def case_conventions():
    """32-bit Windows: a host calling an export with the other convention, from one place in a loop, is reported once
    per export and place, in every form; a correct host is not; a library that breaks its convention is reported once
    per export, and the host gets its results all the same."""
    for level in ("O0", "O2"):
        program = ARG["conventions_" + level]
        for mode, fn, seen in [("correct", None, None)] + HOST_FAULTS:
            at = "%s %s: " % (level, mode)
            direct = run(program, [win(ARG["fictdev"]), mode])
            through = run(program, [win(ARG["proxy"]), mode], env=traced(out("c.jsonl"), ARG["fictdev"], format="json"))
            check(through.stdout == direct.stdout and through.stdout.endswith(b"done\r\n"),
                  at + "%r against %r" % (through.stdout, direct.stdout))
            _, records, summary, findings = json_trace_and_findings(out("c.jsonl"))
            if fn is None:
                check(findings == [] and all("findings" not in s for s in summary.values()), at + repr(findings))
                continue
            check(len(findings) == 1 and findings[0]["fn"] == fn and findings[0]["side"] == "host", at + repr(findings))
            text = findings[0]["finding"]
            check(re.fullmatch(host_fault(fn, seen), text), at + text)
            check(1 <= findings[0]["seq"] <= len(records) and summary[fn]["findings"] == [text], at + repr(summary))

    # The same finding as a line of the text form and of its summary, and as an instant event.
    run(ARG["conventions_O0"], [win(ARG["proxy"]), "stdea-as-cdecl"], env=traced(out("c.log"), ARG["fictdev"]))
    lines = read(out("c.log")).decode("utf-8").split("\n")
    pattern = host_fault("stdea", HOST_FAULTS[0][2])
    check(len([l for l in lines if re.fullmatch(r"# finding at #4 stdea \(host\): " + pattern, l)]) == 1, repr(lines))
    check(len([l for l in lines if re.fullmatch(r"# finding: stdea \(host\): " + pattern, l)]) == 1, repr(lines))
    run(ARG["conventions_O0"], [win(ARG["proxy"]), "stdea-as-cdecl"],
        env=traced(out("c.json"), ARG["fictdev"], format="chrome"))
    instants = []
    chrome_trace(out("c.json"), instants)
    check(len(instants) == 1 and instants[0]["side"] == "host" and instants[0]["seq"] == 4 and
          re.fullmatch(pattern, instants[0]["finding"]), repr(instants))

    results = "".join("stdea(%d) = %d\r\ncea(%d) = %d\r\nceb(%d) = %d\r\ncsa(%d, 7) = %d\r\ncead(%d) = %d\r\n"
                      "stdrsa(%d) = %d\r\n" % (c, c + 100, c, 2 * c + 1, c, c + 300, c, c + 7, c, c, c, c + 400)
                      for c in [0, 1] * 4)
    # The modes and flags the library leaves reach the host.
    results += "stdsa(2, 3) = 5, rounding upward, inexact 1\r\ndone\r\n"
    for level in ("O0", "O2"):
        p = run(ARG["conventions_" + level], [win(ARG["proxy"]), "correct"],
                env=traced(out("f.jsonl"), ARG["conventions_fixture"], format="json"))
        check(p.stdout.decode() == results, level + ": " + repr(p.stdout))
        _, records, summary, findings = json_trace_and_findings(out("f.jsonl"))
        want = [{"finding": "the real library's %s; fictrace returned to the host as the convention requires" % text,
                 "fn": fn, "side": "library", "seq": n} for n, (fn, text) in enumerate(LIBRARY_FAULTS, 1)]
        check(findings == want, level + ": " + repr(findings))
        check(len(records) == 49 and all(summary[fn]["findings"] == [w["finding"]] for fn, w in
                                          zip([f for f, _ in LIBRARY_FAULTS], want)), repr(summary))


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    globals()["case_" + CASE]()
    print("ok")
