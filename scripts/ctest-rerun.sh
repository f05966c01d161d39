# Sourced by scripts/test: ctest_with_rerun, for the suites that run under an
# emulator, where a test that fails is run once more; ctest_naming_skips, for
# a suite whose tests that could not run must not pass unseen.
#
#   ctest_with_rerun PRESET [CTEST-ARGUMENTS...]
#
# Runs the tests of PRESET, whose build tree is build/PRESET, from the source
# folder. A test that fails only the first time passes the suite but is not
# hidden: a warning line naming it is appended to the file $rerun_notes
# (scripts/test prints them at the end of the run), and the output of its
# first attempt is kept in build/PRESET/reruns/. The status is ctest's.
ctest_with_rerun() {
  local preset=$1
  shift
  local build=build/$preset
  local kept=$build/reruns
  rm -rf "$kept"
  local status=0
  ctest --preset "$preset" --repeat until-pass:2 "$@" || status=$?
  local log=$build/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return $status
  mkdir -p "$kept"
  # The log holds one section per attempt, "N/M Testing: NAME" up to the
  # next such line, with "Test Passed." or "Test Failed." in it.
  awk -v kept="$kept" -v preset="$preset" '
    function finish() {
      if (name == "") return
      if (status == "failed" && !(name in first)) {
        file = name
        gsub(/[^A-Za-z0-9._-]/, "_", file)
        file = kept "/" substr(file, 1, 200) ".log"
        printf "%s", text > file
        close(file)
        first[name] = file
      } else if (status == "passed" && (name in first)) {
        printf "warning: %s (%s) passed only on its rerun; its first failure: %s\n", name, preset, first[name]
      }
    }
    /^[0-9]+\/[0-9]+ Testing: / {
      finish()
      name = substr($0, index($0, " Testing: ") + 10)
      text = ""
      status = ""
    }
    name != "" { text = text $0 "\n" }
    $0 == "Test Passed." { status = "passed" }
    $0 == "Test Failed." { status = "failed" }
    END { finish() }
  ' "$log" >>"$rerun_notes"
  rmdir "$kept" 2>/dev/null || true
  return $status
}

#   ctest_naming_skips NAME BUILD [CTEST-ARGUMENTS...]
#
# Runs the tests of the build tree BUILD. A test that did not run (one that
# exited with its SKIP_RETURN_CODE) is named in a warning line appended to
# $rerun_notes, with the last line of its output, which says why. The status
# is ctest's.
ctest_naming_skips() {
  local name=$1 build=$2
  shift 2
  local report
  report=$(cd "$build" && pwd)/Testing/results.xml
  rm -f "$report"
  local status=0
  ctest --test-dir "$build" --output-junit "$report" "$@" || status=$?
  [ -f "$report" ] || return $status
  # One <testcase name="NAME" ... status="notrun"> element a test, holding its
  # output in <system-out>, escaped.
  awk -v suite="$name" '
    function text(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      test = $0
      sub(/.*<testcase name="/, "", test)
      sub(/".*/, "", test)
      skipped = index($0, "status=\"notrun\"") > 0
      last = ""
    }
    /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
    out {
      line = $0
      ended = sub(/<\/system-out>.*/, "", line)
      if (line != "") last = line
      if (ended) {
        out = 0
        if (skipped) printf "warning: %s (%s) did not run: %s\n", text(test), suite, last == "" ? "it gave no reason" : text(last)
      }
    }
  ' "$report" >>"$rerun_notes"
  return $status
}
