#!/usr/bin/env bash
# Builds the tool and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test; then builds the suites that run the link's and the
# audio's threads with ThreadSanitizer (build/tsan) and runs them. Installs
# the Debian packages it needs first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DQVK_SANITIZE=ON -DQVK_TESTS=ON -DQVK_BENCH=ON >/dev/null
cmake --build "$here/build/asan"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$here/build/asan"
ctest --output-on-failure --timeout 600

# ThreadSanitizer: only the suites that run threads of the tool's own.
tsan_launcher=()
command -v ccache >/dev/null && tsan_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$here/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${tsan_launcher[@]}" \
      -DQVK_TSAN=ON -DQVK_TESTS=ON -DQVK_BENCH=OFF >/dev/null
cmake --build "$here/build/tsan" --target tsan_tests
unset ASAN_OPTIONS LSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp"
cd "$here/build/tsan"
ctest --output-on-failure --timeout 900 -L tsan
