# Sourced by scripts/test: ctest_with_rerun, for the suites that run under an
# emulator, where a test that fails is run once more.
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
