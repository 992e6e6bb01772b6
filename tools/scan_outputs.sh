#!/usr/bin/env bash
# scan_outputs.sh TOVANE FIXTURE_DIR OUT_DIR
#
# Writes what a tovane binary says of every fixture volume: scan and
# scan --deep as tsv and json, and recover --all (normal and deep) with its
# manifest. tools/compare_outputs.py holds two such folders against each
# other, so that a change to the layers above the engines can show that
# rows and recovered bytes stayed the same. Disk images with several
# volumes are scanned partition by partition.
set -uo pipefail
tovane=${1:?usage: scan_outputs.sh TOVANE FIXTURE_DIR OUT_DIR}
fixtures=${2:?usage: scan_outputs.sh TOVANE FIXTURE_DIR OUT_DIR}
out=${3:?usage: scan_outputs.sh TOVANE FIXTURE_DIR OUT_DIR}
mkdir -p "$out"
export TOVANE_LANG=en TZ=UTC
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one() {  # NAME IMAGE [ARGS...]
	local name=$1 image=$2
	shift 2
	"$tovane" scan "$image" "$@" --format tsv >"$out/$name.tsv" 2>"$out/$name.err" </dev/null
	"$tovane" scan "$image" "$@" --format json >"$out/$name.json" 2>/dev/null </dev/null
	"$tovane" scan "$image" "$@" --deep --format tsv >"$out/$name.deep.tsv" 2>"$out/$name.deep.err" </dev/null
	"$tovane" scan "$image" "$@" --deep --format json >"$out/$name.deep.json" 2>/dev/null </dev/null
	for depth in normal deep; do
		local flag=() to=$work/$name.$depth
		[[ $depth == deep ]] && flag=(--deep)
		rm -rf "$to"
		"$tovane" recover "$image" "$@" "${flag[@]}" --all --yes --to "$to" \
			--manifest "$out/$name.$depth.manifest.tsv" >/dev/null 2>&1 </dev/null
		rm -rf "$to"
	done
}

shopt -s nullglob
for image in "$fixtures"/*.img "$fixtures"/shared/*.dd "$fixtures"/shared/*.bin \
	"$fixtures"/shared/*.raw "$fixtures"/disks/*.img; do
	name=$(basename "${image%.*}")
	[[ $image == */disks/* ]] && name=disk-$name
	[[ $image == */shared/* ]] && name=shared-$name
	# A disk with several volumes: each partition that holds one.
	if [[ $image == */disks/* ]]; then
		parts=$("$tovane" volumes "$image" --format tsv 2>/dev/null | awk -F'\t' 'NR > 1 && $1 ~ /^[0-9]+$/ { print $1 }')
		for p in $parts; do one "$name-p$p" "$image" --partition "$p"; done
		continue
	fi
	one "$name" "$image"
done
