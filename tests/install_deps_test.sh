#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, id, apt-get, sleep and sudo, on a PATH
# that holds nothing else: which states count as installed, that apt-get waits for the locks of
# another package job, and what a user who is not root is told. Usage: tests/install_deps_test.sh
set -uo pipefail
script=$(realpath "$(dirname "$0")/../scripts/install-deps.sh")
bash=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Stand-ins in the folder $1, with sudo when $2 is yes. dpkg-query answers every package with
# $STATUS but those in $MISSING, which it does not know; the others write their calls to $CALLS.
standins() {
  local bin=$1 sudo=$2
  mkdir -p "$bin"
  cat >"$bin/dpkg-query" <<'END'
#!/bin/bash
package=${!#}
if [[ " $MISSING " == *" $package "* ]]; then
  echo "dpkg-query: no packages found matching $package" >&2
  exit 1
fi
printf '%s' "$STATUS"
END
  cat >"$bin/id" <<'END'
#!/bin/bash
echo "$USER_ID"
END
  # With LOCKED_ONCE set, the first update finds the package lists locked by another apt-get.
  cat >"$bin/apt-get" <<'END'
#!/bin/bash
first=yes
[[ $(<"$CALLS") == *update* ]] && first=no
echo "apt-get $*" >>"$CALLS"
if [[ -n $LOCKED_ONCE && $first == yes && " $* " == *" update "* ]]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
  exit 100
fi
END
  cat >"$bin/sleep" <<'END'
#!/bin/bash
echo "sleep" >>"$CALLS"
END
  if [[ $sudo == yes ]]; then
    cat >"$bin/sudo" <<'END'
#!/bin/bash
echo "sudo" >>"$CALLS"
exec "$@"
END
  fi
  chmod +x "$bin"/*
}

# check NAME STATUS MISSING USER_ID SUDO CODE CALLS ERR [LOCKED_ONCE]: CALLS (the calls, each
# ended by ";") and ERR (standard error) are extended regular expressions for the whole text.
check() {
  local name=$1 status=$2 missing=$3 uid=$4 sudo=$5 code=$6 calls=$7 err=$8 locked=${9:-}
  local bin=$work/$RANDOM$RANDOM
  standins "$bin" "$sudo"
  : >"$bin.calls"
  LOCKED_ONCE=$locked STATUS=$status MISSING=$missing USER_ID=$uid CALLS=$bin.calls PATH=$bin \
    "$bash" "$script" >"$bin.out" 2>"$bin.err"
  local got=$? gotCalls gotErr
  gotCalls=$(tr '\n' ';' <"$bin.calls")
  gotErr=$(cat "$bin.err")
  if [[ $got -ne $code ]] || ! [[ $gotCalls =~ ^($calls)$ ]] || ! [[ $gotErr =~ ^($err)$ ]]; then
    echo "FAILED: $name"
    echo "  exit $got (expected $code)"
    echo "  calls: $gotCalls"
    echo "  stderr: $gotErr"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

wait='-o DPkg::Lock::Timeout=[0-9]+'
check "installed" "install ok installed" "" 0 no 0 "" ""
check "installed, triggers pending" "install ok triggers-pending" "" 0 no 0 "" ""
check "installed, triggers awaited" "install ok triggers-awaited" "" 0 no 0 "" ""
check "installed and held" "hold ok installed" "" 0 no 0 "" ""
check "half installed is missing" "install ok half-installed" "" 0 no 0 \
  "apt-get update [^;]*;apt-get install [^;]* cmake [^;]*;" ""
check "only the configuration left is missing" "deinstall ok config-files" "" 0 no 0 \
  "apt-get update [^;]*;apt-get install [^;]* cmake [^;]*;" ""
check "root waits for dpkg's lock" "install ok installed" "cmake clang" 0 no 0 \
  "apt-get update [^;]*;apt-get install [^;]*$wait[^;]* clang cmake;" ""
check "the update waits for the lists' lock" "install ok installed" "cmake" 0 no 0 \
  "apt-get update [^;]*;sleep;apt-get update [^;]*;apt-get install [^;]*$wait[^;]* cmake;" \
  "E: Could not get lock [^
]*" yes
check "a user with sudo" "install ok installed" "cmake" 1000 yes 0 \
  "sudo;apt-get update [^;]*;sudo;apt-get install [^;]*$wait[^;]* cmake;" ""
check "a user without sudo" "install ok installed" "cmake clang" 1000 no 1 "" \
  "[^
]*missing: clang cmake[^
]*as root: apt-get install -y --no-install-recommends clang cmake[^
]*"

[[ $failures -eq 0 ]] && echo "install-deps checked" || exit 1
