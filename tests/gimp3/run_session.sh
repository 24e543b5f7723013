#!/usr/bin/env bash
# The GIMP 3 session, the fixture of the GIMP 3 tests: prepares the cases
# (gimp3_session), then runs them in gimp-console-3.0, headless, inside the
# Debian 13 root of scripts/gimp3_root.sh, three GIMP runs at once as the
# GIMP 2.10 session does (stock, raw-loader, edits; gimp_session.cpp says
# why), and keeps what each printed for the tests.
#
#   run_session.sh SOURCE_DIR PREPARE WORK_DIR CORPUS_DIR PLUG_IN_DIR GIMP_2_10_SAVED
#
# Each run has a GIMP folder of its own under WORK_DIR/home-RUN, kept from
# run to run (GIMP keeps its plug-in list there), where the plug-in folder
# PLUG_IN_DIR is bound read-only as the README installs it,
# ~/.config/GIMP/3.0/plug-ins/file-sti, beside GIMP 3's stock plug-ins
# (and, in the raw-loader run, the stub raw loader). WORK_DIR and the
# corpus are bound at their own paths.
#
# Writes WORK_DIR/session-result: "ran", or "skipped: REASON" with exit 77
# when the root cannot be had here (the tests then skip with the reason).
# Every command in the root runs in namespaces of its own: no mount and no
# process outlives the session, also when it is killed.
set -euo pipefail

[[ $# -eq 6 ]] || { echo "usage: $0 SOURCE_DIR PREPARE WORK_DIR CORPUS_DIR PLUG_IN_DIR GIMP_2_10_SAVED" >&2; exit 2; }
source_dir=$1 prepare=$2 work=$3 corpus=$4 plug_in=$5 saved_2_10=$6
root_script=$source_dir/scripts/gimp3_root.sh
result=$work/session-result
# Seconds a GIMP run may take before it is stopped (inside the root).
run_timeout=600

mkdir -p "$work"
rm -f "$result"
status=0
"$root_script" >/dev/null 2>"$work/root.log" || status=$?
if [[ $status -eq 77 ]]; then
  reason=$(sed -n 's/^gimp3_root: skipped: //p' "$work/root.log" | tail -n 1)
  echo "skipped: ${reason:-the Debian 13 root cannot be made here}" >"$result"
  echo "GIMP 3 tests skipped: ${reason:-the Debian 13 root cannot be made here}"
  exit 77
fi
[[ $status -eq 0 ]] || { cat "$work/root.log" >&2; exit 1; }

[[ -f "$plug_in/file-sti.py" ]] || { echo "run_session: no plug-in folder at $plug_in" >&2; exit 1; }
# Bound at their real paths, which the cases' links name.
corpus=$(realpath -m "$corpus")
"$prepare" "$work" "$corpus" "$source_dir/tests/gimp/cases/gimp_cases.txt" \
  "$source_dir/tests/gimp3/gimp3_cases.txt" "$saved_2_10"

declare -A outputs=([stock]=gimp-output.txt [raw-loader]=gimp-output-raw-loader.txt [edits]=gimp-output-edits.txt)
pids=()
# Told to stop, the runs stop too (gimp3_root.sh ends its namespaces).
trap 'kill -TERM "${pids[@]}" 2>/dev/null; wait; exit 143' TERM INT HUP

# start_run RUN: one gimp-console-3.0 in the root, in the background.
start_run() {
  local run=$1
  local home=$work/home-$run
  local plug_ins=$home/.config/GIMP/3.0/plug-ins
  local binds=(--bind "$work" "$work" --bind-ro "$plug_in" "$plug_ins/file-sti")
  [[ -d "$corpus" ]] && binds+=(--bind-ro "$corpus" "$corpus")
  [[ $run == raw-loader ]] && binds+=(--bind-ro "$source_dir/tests/gimp3/file-raw-stub" "$plug_ins/file-raw-stub")
  mkdir -p "$plug_ins"
  # Kept beside the output, to rerun by hand.
  { cat "$source_dir/tests/gimp3/driver_3.py"; echo "run_cases(\"$work/$run.json\")"; } >"$work/$run.py"
  "$root_script" run "${binds[@]}" -- /usr/bin/env HOME="$home" \
    timeout -k 10 "$run_timeout" gimp-console-3.0 -i -n --batch-interpreter=python-fu-eval -b - --quit \
    <"$work/$run.py" >"$work/${outputs[$run]}" 2>&1 &
  pids+=($!)
}

started=$SECONDS
for run in stock raw-loader edits; do start_run "$run"; done
failed=0
index=0
for run in stock raw-loader edits; do
  status=0
  wait "${pids[$index]}" || status=$?
  index=$((index + 1))
  output=$work/${outputs[$run]}
  if ! grep -q '^sti-result: done, images left ' "$output"; then
    echo "run_session: $run: gimp-console-3.0 ended with status $status without the result line; it printed:" >&2
    cat "$output" >&2
    failed=1
    continue
  fi
  echo "run_session: $run: $(grep '^sti-result: ' "$output")"
done
trap - TERM INT HUP
echo "run_session: the three GIMP 3 runs took $((SECONDS - started)) s"
[[ $failed -eq 0 ]] || exit 1
echo ran >"$result"
