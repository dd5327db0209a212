#!/bin/bash
# tools/test.sh's count of one ctest run (its --count mode, what each test
# stage runs after ctest), on the logs of a run kept in test_counts/: an
# entry that passed with its one case skipped for want of the allocator
# hooks, a suite that passed with one case skipped for want of the leak
# checker, a suite that passed whole, one that failed, an end-to-end case
# that ctest skipped (its skip expression) for a reason of the machine's,
# and an entry ctest skipped by its return code. Every skip is counted and
# listed with its reason, no skipped entry counts as passed, and the count
# fails exactly when a skip names an instrument the stage's build carries.
set -u
script=$1
logs=$2
fail=0

listing="==> 4 skipped
  core_io/HTTPClientSoak: HTTPClientSoak.HostileServerEndsInTheFixedOutcomes: missing instrument allocator-hooks: the bound on the largest block needs a sanitizer's allocator hooks, which this build lacks (a VARLO_SANITIZE=ON or VARLO_TSAN=ON build has them)
  drivers_gl_context/GLDriverResidency: GLDriverResidency.LeakCheckerSuppressesTheDriverAndReportsTheEngine: missing instrument leak-checker: what the checker reports next to the GL driver needs the leak checker, which this build lacks (a VARLO_SANITIZE=ON build has it)
  e2e/E2EQuietStart.DemoWithoutSoundPrintsOnlyTheGamesLines: E2EQuietStart.DemoWithoutSoundPrintsOnlyTheGamesLines: a system-wide PulseAudio server runs here: this machine has sound
  tools/NoToolHere: (skipped by ctest)"
closing="tests: 3 passed, 1 failed, 4 skipped"

# instruments the stage's build carries | exit status | the instruments
# it names as lost ("" when it names none)
rows=(
	"||"
	"allocator-hooks|1|allocator-hooks"
	"undefined-behaviour|0|"
	"allocator-hooks undefined-behaviour leak-checker|1|allocator-hooks leak-checker"
)
for row in "${rows[@]}"; do
	IFS='|' read -r instruments status named <<<"$row"
	expect=$listing
	if [ -n "$named" ]; then
		expect+="
==> skipped for want of an instrument this build must carry: $named (have its sanitizer options lost it?)"
	fi
	expect+="
$closing"
	# shellcheck disable=SC2086 # the keys are words of their own
	got=$(bash "$script" --count "$logs/ctest.log" "$logs/LastTest.log" $instruments)
	got_status=$?
	if [ "$got" != "$expect" ]; then
		printf 'instruments "%s": got\n%s\nexpected\n%s\n' "$instruments" "$got" "$expect"
		fail=1
	fi
	if [ "$got_status" != "${status:-0}" ]; then
		echo "instruments \"$instruments\": exit status $got_status, expected ${status:-0}"
		fail=1
	fi
done
exit $fail
