#!/usr/bin/env python3
# The console sessions of the README and docs/ run as shown: each command pasted into bash prints what the page shows.
#   check-console-blocks.py BUILD_DIR SOURCE_DIR
#
# The ```console blocks of a page are one session, run in order by one bash,
# as a reader who follows the page in one shell, in an empty folder where
# build/linux is this build tree, fictcall and fictcheck are the build's
# programs on the PATH, and the installed library's paths name the build's
# library. The lines after a command, up to the next one, are what it prints
# on standard output and standard error: "..." stands for any number of
# lines, an address of 8 or 16 hexadecimal digits for any address (they
# differ between builds), and line ends are compared without their CR.
# Comment lines ("# ...") after a blank line are the page's, not output. A
# command that needs what a test machine lacks (an installed package, Wine, a
# compiler run against installed files, a manual page) or that builds (what
# the test's own build did) is not run, and is listed as such.
import os
import pathlib
import re
import subprocess
import sys
import tempfile

NOT_HERE = re.compile(r"^\$ (wine|wine64|man|cc|c\+\+|sudo|apt-get|dpkg|cmake|scripts/)\b")
INSTALLED = ("/usr/lib/x86_64-linux-gnu/libfictdev.so.1", "/usr/local/lib/libfictdev.so.1")
ADDRESS = re.compile(r"\b(?:[0-9A-F]{16}|[0-9A-F]{8})\b")


def sessions(page):
    """(line number, [(command, [expected lines])]) for each console block."""
    lines = page.read_text(encoding="utf-8").splitlines()
    i = 0
    while i < len(lines):
        if lines[i].strip() == "```console":
            start, steps, i = i + 1, [], i + 1
            previous_blank = True
            while i < len(lines) and lines[i].strip() != "```":
                line = lines[i]
                if line.startswith("$ "):
                    steps.append((line[2:], []))
                elif line == "":
                    previous_blank = True
                    i += 1
                    continue
                elif previous_blank and line.startswith("# "):
                    pass
                elif steps:
                    steps[-1][1].append(line)
                previous_blank = False
                i += 1
            yield start, steps
        i += 1


def matches(expected, got):
    """The lines, "..." standing for any run of lines, addresses for any address."""
    if not expected:
        return not got
    if expected[0] == "...":
        return any(matches(expected[1:], got[k:]) for k in range(len(got) + 1))
    if not got:
        return False
    pattern = re.escape(expected[0]).replace(r"\ ", " ")
    pattern = ADDRESS.sub(lambda m: "[0-9A-F]{%d}" % len(m.group(0)), pattern)
    return re.fullmatch(pattern, got[0]) is not None and matches(expected[1:], got[1:])


def run_session(steps, build, folder):
    """Each step's output, in one bash, with the session's variables kept."""
    bin_dir = folder / ".bin"
    bin_dir.mkdir()
    for program, path in (("fictcall", "exerciser/fictcall"), ("fictcheck", "checker/fictcheck")):
        (bin_dir / program).symlink_to(build / path)
    (folder / "build").mkdir()
    (folder / "build" / "linux").symlink_to(build)
    library = str(build / "apparatus" / "libfictdev.so.1")
    marker = "@@fictdev-doc-step@@"
    script = []
    for command, _ in steps:
        if NOT_HERE.match("$ " + command):
            command = ":"
        for path in INSTALLED:
            command = command.replace(path, library)
        script.append(f"echo {marker}\n{command}")
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
    env.update(PATH=f"{bin_dir}:{env['PATH']}", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    # Standard error among the output, as a terminal shows it.
    out = subprocess.run(["bash", "-c", "\n".join(script)], cwd=folder, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=120).stdout.decode("utf-8", "backslashreplace")
    outputs = out.replace("\r", "").split(marker + "\n")[1:]
    return [o.splitlines() for o in outputs]


def main(build, source):
    build, source = pathlib.Path(build).resolve(), pathlib.Path(source)
    pages = [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    failures, ran, skipped = [], 0, []
    for page in pages:
        steps = [(f"{page.relative_to(source)}:{start}", c, e) for start, block in sessions(page) for c, e in block]
        if not steps:
            continue
        with tempfile.TemporaryDirectory() as folder:
            outputs = run_session([(c, e) for _, c, e in steps], build, pathlib.Path(folder))
        for (where, command, expected), got in zip(steps, outputs + [[]] * (len(steps) - len(outputs))):
            if NOT_HERE.match("$ " + command):
                skipped.append(f"{where} {command.split()[0]}")
                continue
            ran += 1
            if not matches(expected, got):
                failures.append(f"{where}: $ {command}\n  shown:\n" + "".join(f"    {l}\n" for l in expected)
                                + "  printed:\n" + "".join(f"    {l}\n" for l in got))
    for f in failures:
        print(f)
    print(f"{ran} commands run, {len(failures)} printing other than shown; not run here: {', '.join(skipped) or 'none'}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: check-console-blocks.py BUILD_DIR SOURCE_DIR")
    sys.exit(main(sys.argv[1], sys.argv[2]))
