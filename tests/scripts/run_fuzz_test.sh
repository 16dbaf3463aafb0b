#!/usr/bin/env bash
# scripts/run-fuzz over stand-in targets (small scripts, no clang needed): with several jobs
# at a time it must end 0 exactly when every target is clean and name every failing one,
# whatever order the jobs end in, and never wait for a job whose status it already took
# (bash then says "is not a child of this shell").
set -uo pipefail
script=${1:?usage: run_fuzz_test.sh <path of scripts/run-fuzz> [runs]}
runs=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_target() {  # name, exit code; each sleeps a little of its own so the jobs end out of order
  local dir=$1 name=$2 rc=$3
  cat >"$dir/fuzz_$name" <<TARGET
#!/usr/bin/env bash
sleep 0.00\$((RANDOM % 10))
echo "stat::number_of_executed_units: 42"
exit $rc
TARGET
  chmod +x "$dir/fuzz_$name"
}

clean="$work/clean" failing="$work/failing"
mkdir -p "$clean" "$failing"
for i in $(seq 1 9); do
  make_target "$clean" "clean_$i" 0
  make_target "$failing" "clean_$i" 0
done
make_target "$failing" "finds_something" 1

fail() { echo "FAIL: $*"; exit 1; }

for run in $(seq 1 "$runs"); do
  FUZZ_BIN="$clean" FUZZ_OUT="$work/out" FUZZ_JOBS=4 FUZZ_SECONDS=1 \
    bash "$script" >"$work/clean.txt" 2>&1
  rc=$?
  [ $rc -eq 0 ] || { cat "$work/clean.txt"; fail "run $run: all clean, exit $rc"; }
  [ "$(grep -c ' clean ' "$work/clean.txt")" -eq 9 ] || { cat "$work/clean.txt"; fail "run $run: not 9 clean lines"; }
  ! grep -q 'not a child' "$work/clean.txt" || { cat "$work/clean.txt"; fail "run $run: waited twice"; }

  FUZZ_BIN="$failing" FUZZ_OUT="$work/out" FUZZ_JOBS=4 FUZZ_SECONDS=1 \
    bash "$script" >"$work/failing.txt" 2>&1
  rc=$?
  [ $rc -ne 0 ] || { cat "$work/failing.txt"; fail "run $run: a failing target, exit 0"; }
  grep -q '^fuzz finds_something .*FINDING' "$work/failing.txt" ||
    { cat "$work/failing.txt"; fail "run $run: the finding is not named"; }
  grep -q 'targets failed: finds_something$' "$work/failing.txt" ||
    { cat "$work/failing.txt"; fail "run $run: the summary does not name the one failing target"; }
  ! grep -q 'not a child' "$work/failing.txt" || { cat "$work/failing.txt"; fail "run $run: waited twice"; }
done

# A target that is named but not built is a failure of its own, named too.
FUZZ_BIN="$clean" FUZZ_OUT="$work/out" FUZZ_TARGETS="clean_1 missing" FUZZ_SECONDS=1 \
  bash "$script" >"$work/missing.txt" 2>&1 && { cat "$work/missing.txt"; fail "a missing target, exit 0"; }
grep -q 'targets failed: missing$' "$work/missing.txt" || { cat "$work/missing.txt"; fail "the missing target is not named"; }

# A job that a signal ends before it leaves its status (the kernel's OOM killer, say) is no
# clean run, and is named as well.
killed="$work/killed"
mkdir -p "$killed"
make_target "$killed" clean_1 0
cat >"$killed/fuzz_ends_its_job" <<'TARGET'
#!/usr/bin/env bash
kill -KILL "$PPID"
TARGET
chmod +x "$killed/fuzz_ends_its_job"
FUZZ_BIN="$killed" FUZZ_OUT="$work/out" FUZZ_JOBS=2 FUZZ_SECONDS=1 \
  bash "$script" >"$work/killed.txt" 2>&1 && { cat "$work/killed.txt"; fail "a job ended by a signal, exit 0"; }
grep -q 'targets failed: ends_its_job$' "$work/killed.txt" ||
  { cat "$work/killed.txt"; fail "the job ended by a signal is not named"; }
echo "run-fuzz: $runs runs each way, as expected"
