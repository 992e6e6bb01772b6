# Sourced by the benchmark scripts.

best() { # COMMAND...: the best wall time of three runs, in seconds
	local best='' t out
	out=$(mktemp)
	for _ in 1 2 3; do
		/usr/bin/time -f %e -o "$out" "$@" >/dev/null 2>&1
		t=$(cat "$out")
		if [[ -z $best ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
	done
	rm -f "$out"
	echo "$best"
}
