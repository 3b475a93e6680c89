#!/usr/bin/env bash
# The gateway script's package step, run against a stand-in apt and dpkg in a folder of its own: it prints one line
# naming what it installs, keeps apt's and dpkg's chatter in build/packages.log, and shows that only when a step fails.
set -euo pipefail
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/gateway-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work"/fake "$work"/tree/{app,bench,common,kmod,platform,sim,tests,tools}
cp "$script" "$work/tree/gateway"
cat >"$work/fake/dpkg-query" <<'END'
#!/bin/sh
echo not-installed
END
cat >"$work/fake/apt-get" <<'END'
#!/bin/sh
echo "Selecting previously unselected package clang-format."
echo "(Reading database ... 5%"
case "$*" in *install*) [ -z "$APT_FAILS" ] || { echo "E: Unable to locate package clang-format" >&2; exit 100; } ;; esac
END
printf '#!/bin/sh\nexec "$@"\n' >"$work/fake/sudo"
printf '#!/bin/sh\n' >"$work/fake/clang-format"
chmod +x "$work"/fake/*

failures=0
expect() { # expect WHAT COMMAND...
    local what=$1
    shift
    if ! "$@"; then
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}
run() { PATH=$work/fake:$PATH "$work/tree/gateway" format >"$work/out" 2>&1; }

APT_FAILS= run && status=0 || status=$?
expect "a good install succeeds" test "$status" -eq 0
expect "one line names the package" grep -qx '==> Installing clang-format (0:[0-9][0-9])' "$work/out"
expect "nothing but that line and a blank one" test "$(grep -c . "$work/out")" -eq 1
expect "apt's chatter is not shown" bash -c "! grep -q 'Selecting previously' '$work/out'"
expect "apt's chatter is logged" grep -q 'Selecting previously unselected package' "$work/tree/build/packages.log"

APT_FAILS=1 run && status=0 || status=$?
expect "a failed install fails the verb" test "$status" -ne 0
expect "the failure shows the log" grep -q 'E: Unable to locate package clang-format' "$work/out"
expect "the failure names the command" grep -q 'failed with status 100: env DEBIAN_FRONTEND=noninteractive apt-get install' "$work/out"
expect "only the failed command's log is shown" bash -c "! grep -q 'apt-get update' '$work/out'"

((failures == 0)) && echo "package steps: all passed"
exit $((failures > 0))
