#!/usr/bin/env bash
# scripts/run-fuzz over stand-in targets (small scripts, no clang needed). Each case has the
# jobs end in an order of its own; the run must end 0 exactly when every target is clean, name
# each target that is not (a finding, a target not built, a job that a signal ended before it
# left its status) once, say nothing else, and never run more jobs at a time than FUZZ_JOBS.
#
# The order is forced, never left to chance: each stand-in says that it started (a fifo the test
# holds) and waits at a gate of its own (a fifo) until the test lets it end. A step of a case is
# the jobs that end together: the test stops the run (SIGSTOP) in its wait for a job, lets the
# step's targets end, waits until each of their jobs has ended (a zombie, as the stopped run
# cannot reap it) and lets the run go on, which so finds all the step's statuses at once, as on
# a machine that gave it no CPU meanwhile (the order in which bash once lost a status: a job
# ended but not waited for when the next target started). The next step waits until the run has
# reaped those jobs and waits again (it took their statuses between) and has started the targets
# their places free: a job's place is free once its status is taken.
set -uo pipefail
script=${1:?usage: run_fuzz_test.sh <path of scripts/run-fuzz>}
work=$(mktemp -d)
spid=  # the run under test, a session of its own: its jobs and the stand-ins are in its group
trap '[ -n "$spid" ] && kill -KILL -- "-$spid" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/tick"
exec {tick}<>"$work/tick"
pause() { read -r -t 0.01 -u "$tick" _ || :; }  # a short wait without starting a process

case_name= run=
fail() {
  echo "FAIL: $case_name: $*"
  echo "--- the run's output"
  cat "$run/output"
  echo "--- the stand-ins (start/end, in order)"
  cat "$run/trace"
  exit 1
}

# The state, parent and start time of a process (/proc/PID/stat); fails once it is gone.
proc() {
  local f
  read -r -a f 2>/dev/null <"/proc/$1/stat" || return 1
  state=${f[2]} parent=${f[3]} since=${f[21]}
}
run_goes_on() { proc "$spid" && [ "$since" = "$spid_since" ] && [ "$state" != Z ]; }
# Waits until the condition given holds. The run ending first fails the case, and so does a
# run that hangs: a bound of 120 s a case, where it takes a few seconds beside a heavy load.
await() {
  until "$@"; do
    run_goes_on || "$@" || fail "the run ended before: $*"
    [ $SECONDS -lt "$deadline" ] || fail "the run hangs; waited for: $*"
    pause
  done
}
run_waits_for_a_job() {  # in `wait -n`; where the kernel hides wchan, asleep
  local w=
  read -r w 2>/dev/null <"/proc/$spid/wchan"
  case $w in
    do_wait) return 0 ;;
    '' | 0) proc "$spid" && [ "$state" = S ] ;;
    *) return 1 ;;
  esac
}
run_stopped() { proc "$spid" && [[ $state = [Tt] ]]; }  # t: stopped under a tracer
run_ended() { ! run_goes_on; }
job_ended() { ! proc "${jobpid[$1]}" || [ "$since" != "${jobsince[$1]}" ] || [ "$state" = Z ]; }
job_reaped() { ! proc "${jobpid[$1]}" || [ "$since" != "${jobsince[$1]}" ]; }

# Reads the stand-ins' word that they started until $1 of them have.
await_started() {
  local name pid
  while [ "$started" -lt "$1" ]; do
    if ! read -r -t 0 -u "$said"; then  # nothing said yet (each word is written whole)
      run_goes_on || fail "the run ended with $started of $1 targets started"
      [ $SECONDS -lt "$deadline" ] || fail "the run hangs with $started of $1 targets started"
      pause
      continue
    fi
    read -r -u "$said" name pid
    case ${kind[$name]:-missing} in missing) fail "a target started that the case has not: $name" ;; esac
    [ -z "${jobpid[$name]:-}" ] || fail "$name started twice"
    proc "$pid" || fail "the job of $name is gone as it starts"
    jobpid[$name]=$pid jobsince[$name]=$since
    [ "$parent" = "$spid" ] || fail "the job of $name is no child of the run"
    started=$((started + 1))
  done
}

write_target() {  # folder, name, kind: clean, finds or killed
  local end
  case $3 in
    clean) end='echo "stat::number_of_executed_units: 42"
exit 0' ;;
    finds) end='echo "stat::number_of_executed_units: 1187"
echo "==$$== ERROR: libFuzzer: deadly signal"
echo "artifact_prefix='\''$prefix'\''; Test unit written to ${prefix}crash-3f1c2a9b0d4e5f60718293a4b5c6d7e8f9012345"
exit 1' ;;
    killed) end='kill -KILL "$PPID"  # its job ends without leaving a status, as by the OOM killer' ;;
  esac
  printf '%s\n' '#!/usr/bin/env bash' \
    "# A stand-in of the test: says it started, waits at its gate, then ends as a $3 run." \
    'prefix=' \
    'for a; do case $a in -artifact_prefix=*) prefix=${a#*=} ;; esac; done' \
    "echo \"start $2\" >>'$1/trace'" \
    "echo \"$2 \$PPID\" >'$1/started'" \
    "read -r _ <'$1/gate_$2'" \
    "echo \"end $2\" >>'$1/trace'" \
    "$end" >"$1/bin/fuzz_$2"
}

# A case: its name, FUZZ_JOBS, its targets in the order run ("name:kind ...", kind clean,
# finds, killed or missing) and its steps ("a b|c|d": a and b end together, then c, then d).
run_case() {
  case_name=$1 run="$work/$1"
  local jobs=$2 spec=$3 steps=$4
  local -a order=() gates=() step
  local -A seen=()
  local t name rc startable=0 taken=0 failing=0 signalled=0 line
  declare -gA kind=() jobpid=() jobsince=()
  declare -g started=0 deadline=$((SECONDS + 120))
  mkdir -p "$run/bin"
  : >"$run/output"
  : >"$run/trace"
  for t in $spec; do
    name=${t%%:*} kind[${t%%:*}]=${t#*:}
    order+=("$name")
    case ${kind[$name]} in
      missing) failing=$((failing + 1)) ;;
      *) gates+=("$run/gate_$name") startable=$((startable + 1))
        write_target "$run" "$name" "${kind[$name]}"
        [ "${kind[$name]}" = clean ] || failing=$((failing + 1))
        [ "${kind[$name]}" != killed ] || signalled=$((signalled + 1)) ;;
    esac
  done
  mkfifo "$run/started" "${gates[@]}"
  chmod +x "$run"/bin/fuzz_*
  exec {said}<>"$run/started"

  FUZZ_BIN="$run/bin" FUZZ_OUT="$run/out" FUZZ_JOBS=$jobs FUZZ_SECONDS=1 FUZZ_TARGETS="${order[*]}" \
    setsid bash "$script" >"$run/output" 2>&1 </dev/null &
  spid=$!
  proc "$spid" || fail "the run did not start"
  spid_since=$since
  await_started $((startable < jobs ? startable : jobs))
  IFS='|' read -r -a step <<<"$steps"
  for t in "${!step[@]}"; do
    await run_waits_for_a_job
    kill -STOP "$spid"
    await run_stopped
    for name in ${step[$t]}; do
      [ -n "${jobpid[$name]:-}" ] || fail "step $((t + 1)): $name has not started"
      echo go >"$run/gate_$name"
    done
    for name in ${step[$t]}; do
      await job_ended "$name"
      [ "${kind[$name]}" = killed ] || taken=$((taken + 1))
    done
    kill -CONT "$spid"
    await_started $((startable < taken + jobs ? startable : taken + jobs))
    for name in ${step[$t]}; do await job_reaped "$name"; done
  done
  await run_ended
  wait "$spid"
  rc=$?
  kill -KILL -- "-$spid" 2>/dev/null  # a job the run left behind
  spid=
  exec {said}<&-
  [ "$started" -eq "$startable" ] || fail "$started of $startable targets started"

  # At most FUZZ_JOBS stand-ins at a time: one starts only when a status was taken, which its
  # job leaves after the stand-in ended.
  local now=0 most=0 what
  while read -r what name; do
    case $what in
      start) now=$((now + 1)) most=$((now > most ? now : most)) ;;
      end) now=$((now - 1)) ;;
    esac
  done <"$run/trace"
  [ "$most" -le "$jobs" ] || fail "$most targets ran at a time, FUZZ_JOBS=$jobs"

  if [ "$failing" -eq 0 ]; then
    [ $rc -eq 0 ] || fail "all clean, exit $rc"
  else
    [ $rc -eq 1 ] || fail "$failing failing, exit $rc"
  fi
  # Every line is one the run says, each target's own once; the summary names each failing
  # target once (in any order: statuses taken together are taken in no order of their own).
  local -A lines=()
  local summaries=0 named
  while IFS= read -r line; do
    case $line in
      "fuzz "*) read -r _ name what _ <<<"$line"
        lines["$name $what"]=$((${lines["$name $what"]:-0} + 1)) ;;
      "run-fuzz: no target fuzz_"*) name=${line#run-fuzz: no target fuzz_}
        lines["$name missing"]=$((${lines["$name missing"]:-0} + 1)) ;;
      "run-fuzz: "*" ended without leaving its status") name=${line#run-fuzz: }
        name=${name% ended without leaving its status}
        lines["$name killed"]=$((${lines["$name killed"]:-0} + 1)) ;;
      "run-fuzz: "*" targets failed: "*) summaries=$((summaries + 1))
        [ "${line%% targets failed: *}" = "run-fuzz: $failing of ${#order[@]}" ] ||
          fail "the summary counts otherwise: $line"
        for named in ${line#* targets failed: }; do seen[$named]=$((${seen[$named]:-0} + 1)); done ;;
      "run-fuzz: ${#order[@]} targets clean, 1s each") summaries=$((summaries + 1)) ;;
      "run-fuzz: findings are in $run/out/findings; "*) ;;
      "    =="*"== ERROR: libFuzzer: deadly signal") ;;
      "    artifact_prefix='$run/out/findings/"*"-'; Test unit written to $run/out/findings/"*"-crash-"*) ;;
      *": line "*" Killed "*) [ "$signalled" -gt 0 ] || fail "bash says a job was killed: $line" ;;
      *) fail "a line the run should not say: $line" ;;
    esac
  done <"$run/output"
  [ "$summaries" -eq 1 ] || fail "$summaries summaries"
  for name in "${order[@]}"; do
    case ${kind[$name]} in
      clean) what=clean ;;
      finds) what=FINDING ;;
      *) what=${kind[$name]} ;;
    esac
    [ "${lines["$name $what"]:-0}" -eq 1 ] || fail "$name: not one line of it $what"
    named=1
    [ "$what" != clean ] || named=0
    [ "${seen[$name]:-0}" -eq "$named" ] || fail "$name ($what): named ${seen[$name]:-0} times in the summary"
    unset "seen[$name]"
  done
  [ ${#seen[@]} -eq 0 ] || fail "the summary names targets the case has not: ${!seen[*]}"
  [ ${#lines[@]} -eq ${#order[@]} ] || fail "lines of ${#lines[@]} kinds for ${#order[@]} targets"
  echo "ok: $case_name"
}

# All clean, with three jobs, ending otherwise than they started: the last started first, two
# together, the later of the last two first.
run_case clean_out_of_order 3 "a:clean b:clean c:clean d:clean e:clean" "c|a b|e|d"
# The finding ends first, and three more statuses are taken after its own.
run_case finding_first 2 "finds:finds a:clean b:clean c:clean" "finds|b|a|c"
# Two findings and a clean job end together (the order in which bash once lost a status: jobs
# ended but not yet waited for as the next targets start), and the next two start at once.
run_case findings_together 3 "a:clean finds:finds finds_too:finds b:clean c:clean" "a finds finds_too|c|b"
# The finding, started first, ends last, after the others; a target not built is named too.
run_case finding_last 2 "finds:finds a:clean missing:missing b:clean" "a|b|finds"
# A signal ends a job before it leaves its status while another runs: it keeps its place, the
# others go on, and at the end it is named.
run_case signalled_job 2 "a:clean ends_its_job:killed b:clean" "ends_its_job|a|b"
