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

# run LABEL COMMAND...: the best wall time of three runs and the peak
# resident memory of that run, output thrown away; kept in SECONDS_OF and
# MIB_OF under LABEL and printed with the label RUN_WIDTH (default 44) wide.
declare -A SECONDS_OF MIB_OF
run() {
	local label=$1 best='' mem='' out t m
	shift
	out=$(mktemp)
	for _ in 1 2 3; do
		/usr/bin/time -f '%e %M' -o "$out" "$@" >/dev/null 2>&1 || true
		read -r t m <"$out"
		if [[ -z $best ]] || (($(echo "$t < $best" | bc))); then best=$t mem=$m; fi
	done
	rm -f "$out"
	SECONDS_OF[$label]=$best
	MIB_OF[$label]=$((mem / 1024))
	printf '  %-*s %8.2f s  %7d MiB peak\n' "${RUN_WIDTH:-44}" "$label" "$best" $((mem / 1024))
}
