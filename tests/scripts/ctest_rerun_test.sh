#!/usr/bin/env bash
# scripts/ctest-rerun.sh on a project of its own. ctest_with_rerun: a test
# that fails only its first time is named in a warning line and its first
# output kept; one that fails every time fails the suite and is named nowhere.
# ctest_naming_skips: a test that did not run is named with its reason.
#
#   ctest_rerun_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ctest_rerun_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(reruns NONE)
enable_testing()
set(mark ${CMAKE_BINARY_DIR}/ran-once)
add_test(NAME passes COMMAND true)
add_test(NAME "Flaky/Case.Name/1"
  COMMAND sh -c "if [ -f ${mark} ]; then echo second attempt; else touch ${mark}; echo first attempt; exit 1; fi")
add_test(NAME always_fails COMMAND sh -c "echo every attempt; exit 1")
add_test(NAME Skipped.Case COMMAND sh -c "echo looking; echo 'no <chroot> & no \"root\": not run'; exit 77")
set_tests_properties(Skipped.Case PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
cat >CMakePresets.json <<'JSON'
{
  "version": 6,
  "configurePresets": [{"name": "toy", "binaryDir": "${sourceDir}/build/toy"}],
  "testPresets": [{"name": "toy", "configurePreset": "toy"}]
}
JSON
cmake --preset toy >/dev/null

. "$source_dir/scripts/ctest-rerun.sh"
rerun_notes=$work/notes
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expected_note="warning: Flaky/Case.Name/1 (toy) passed only on its rerun; its first failure: build/toy/reruns/Flaky_Case.Name_1.log"

# The flaky test and the passing one: the suite passes, the flaky one is named.
: >"$rerun_notes"
status=0
ctest_with_rerun toy -j2 -E always_fails >run1.out 2>&1 || status=$?
[ $status -eq 0 ] || fail "a test that passed on its rerun failed the suite (status $status)"
[ "$(cat "$rerun_notes")" = "$expected_note" ] || fail "notes: '$(cat "$rerun_notes")'"
kept=build/toy/reruns/Flaky_Case.Name_1.log
grep -qx "first attempt" "$kept" || fail "the first failure's output is not kept"
if grep -qx "second attempt" "$kept"; then fail "the kept output is the rerun's"; fi

# All three: the suite fails; only the flaky one is named.
rm -f build/toy/ran-once
: >"$rerun_notes"
status=0
ctest_with_rerun toy >run2.out 2>&1 || status=$?
[ $status -ne 0 ] || fail "a test that failed both times passed the suite"
[ "$(cat "$rerun_notes")" = "$expected_note" ] || fail "notes: '$(cat "$rerun_notes")'"

# Nothing rerun: no note, and no kept output from an earlier run.
: >"$rerun_notes"
ctest_with_rerun toy -R passes >run3.out 2>&1 || fail "a passing suite failed"
[ ! -s "$rerun_notes" ] || fail "notes without a rerun: '$(cat "$rerun_notes")'"
[ ! -e build/toy/reruns ] || fail "build/toy/reruns left from an earlier run"

# A test that did not run: named with the last line of its output, which
# says why; the suite passes. One that fails is not named, and fails it.
: >"$rerun_notes"
status=0
ctest_naming_skips toy build/toy -R 'passes|Skipped' >run4.out 2>&1 || status=$?
[ $status -eq 0 ] || fail "a suite with a skipped test failed (status $status)"
expected_note='warning: Skipped.Case (toy) did not run: no <chroot> & no "root": not run'
[ "$(cat "$rerun_notes")" = "$expected_note" ] || fail "notes: '$(cat "$rerun_notes")'"
: >"$rerun_notes"
status=0
ctest_naming_skips toy build/toy -R always_fails >run5.out 2>&1 || status=$?
[ $status -ne 0 ] || fail "a failing test passed the suite"
[ ! -s "$rerun_notes" ] || fail "notes for a failing test: '$(cat "$rerun_notes")'"

if [ $failures -ne 0 ]; then
  for f in run1.out run2.out run3.out run4.out run5.out; do
    echo "--- $f"
    cat "$f"
  done
  exit 1
fi
