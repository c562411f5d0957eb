# Sourced by the scripts that run sanitizer builds: stop at the first finding, say where, and
# leave third-party leaks to the project's suppression list.
checkout=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$checkout/tests/sanitizers/lsan.supp}
