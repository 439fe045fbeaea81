#!/usr/bin/env bash
# Fuzzes every target for MINUTES each (fractions allowed), two at a time,
# with libFuzzer: builds the targets with clang in build/fuzz, starts each
# from a scratch copy of its seeds in fuzz/corpus (the tree is never
# written), and prints executions, coverage and crashes per target. Inputs
# that crashed are kept in the scratch folder named at the end; add them to
# the target's corpus folder once the fault is fixed.
#
#   fuzz/run-all.sh MINUTES [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

if [ $# -lt 1 ] || ! awk -v m="$1" 'BEGIN { exit !(m + 0 > 0) }'; then
  echo "usage: $0 MINUTES [TARGET...]   (MINUTES > 0, e.g. 10 or 0.2)" >&2
  exit 2
fi
seconds=$(awk -v m="$1" 'BEGIN { s = int(m * 60 + 0.5); print (s < 1 ? 1 : s) }')
shift

# The packages the tool builds with, then clang (with libFuzzer).
"$root/scripts/install-deps.sh"
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "clang is missing; install it with: sudo apt-get install clang" >&2
    exit 1
  fi
  echo "Installing: clang"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang >/dev/null
fi

build="$root/build/fuzz"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
      -DQVK_FUZZ=ON -DQVK_TESTS=OFF -DQVK_BENCH=OFF -DQVK_SANITIZE=OFF >/dev/null

# The targets are the ones the fuzz folder's CMakeLists.txt lists.
if [ $# -gt 0 ]; then
  targets=("$@")
else
  read -r -a targets <<<"$(sed -n 's/^set(fuzz_targets \(.*\))$/\1/p' "$here/CMakeLists.txt")"
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets found" >&2; exit 1; }
cmake --build "$build" --target "${targets[@]}" -- -j"$(nproc)"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/qvk-fuzz.XXXXXX")"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# One target: seeds copied into its own corpus folder, crashes into its own
# artifact folder, libFuzzer's output into its log.
fuzz_one() {
  local t="$1" dir="$scratch/$1"
  mkdir -p "$dir/corpus" "$dir/crashes"
  local seeds="$here/corpus/${t#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds/." "$dir/corpus/"
  (cd "$dir" && "$build/fuzz/$t" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
       -artifact_prefix="$dir/crashes/" "$dir/corpus" >"$dir/log" 2>&1) || true
}

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, two at a time (scratch: $scratch)"
running=0
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  running=$((running + 1))
  if [ $running -ge 2 ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-22s %14s %8s %8s %8s\n' target executions coverage corpus crashes
for t in "${targets[@]}"; do
  dir="$scratch/$t"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)
  corp=$(grep -o 'corp: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)
  crashes=$(find "$dir/crashes" -type f | wc -l)
  # A run that ended without its final statistics stopped on a fault.
  if [ -z "$execs" ] && [ "$crashes" -eq 0 ]; then crashes="?"; fi
  printf '%-22s %14s %8s %8s %8s\n' "$t" "${execs:-?}" "${cov:-?}" "${corp:-?}" "$crashes"
  if [ "$crashes" != 0 ]; then
    status=1
    echo "  see $dir/log and $dir/crashes/" >&2
  fi
done
exit $status
