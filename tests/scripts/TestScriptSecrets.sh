#!/usr/bin/env bash
# The scripts keep database passwords to the calling account: what they write
# is readable by no other account, and no password shows on a command line
# (which every account can read in the process list). Looks at the private
# servers that scripts/test started, and at the scripts themselves.
set -uo pipefail
root=${1:?checkout folder}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Modes as octal text, e.g. 600.
mode() { stat -c %a "$1"; }

# Every file under a folder that holds the text and that another account could read.
exposed() { # folder text
    local file
    grep -rlF -- "$2" "$1" 2>/dev/null | while read -r file; do
        # Readable by others when the file is, and every folder on the way is passable.
        if [[ $(($(stat -c '0%a' "$file") & 044)) -ne 0 ]]; then
            local d
            d=$(dirname "$file")
            local open=1
            while [[ "$d" == "$1"* || "$d" == "$1" ]]; do
                if [[ $(($(stat -c '0%a' "$d") & 011)) -eq 0 ]]; then
                    open=0
                    break
                fi
                [[ "$d" == "$1" ]] && break
                d=$(dirname "$d")
            done
            [[ $open -eq 1 ]] && echo "$file"
        fi
    done
}

check_server() { # data folder
    local dir=$1
    [[ -f "$dir/env" ]] || { fail "$dir/env missing"; return; }
    local password
    password=$(sed -n 's/^DB_ADMIN_PASSWORD=//p' "$dir/env")
    [[ -n "$password" ]] || { fail "$dir/env holds no password"; return; }
    [[ $(mode "$dir/env") == 600 ]] || fail "$dir/env has mode $(mode "$dir/env"), not 600"
    [[ $(mode "$dir") == 700 ]] || fail "$dir has mode $(mode "$dir"), not 700"
    local leaks
    leaks=$(exposed "$dir" "$password")
    [[ -z "$leaks" ]] || fail "readable by other accounts and holding the password: $leaks"

    # The server's command line.
    local pid
    pid=$(cat "$dir/mariadbd.pid")
    if tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$password"; then
        fail "the server's command line holds the password"
    fi

    # The administrator's client, as the scripts run it, while it runs.
    "$root/scripts/dbserver" sql "$dir" -N -e "select sleep(2)" >/dev/null &
    local client=$!
    local seen=""
    for _ in $(seq 1 40); do
        seen=$(tr '\0' ' ' <"/proc/$client/cmdline" 2>/dev/null || true)
        [[ "$seen" == *mariadb* ]] && break
        sleep 0.05
    done
    [[ "$seen" == *mariadb* ]] || fail "the administrator's client was not seen running"
    [[ "$seen" != *"$password"* ]] || fail "the administrator's command line holds the password: $seen"
    wait "$client" || fail "the administrator's client could not log in over the socket"
    echo "ok: $dir"
}

check_server "${MONITOR_TEST_DB_DIR:?run through scripts/test}"
[[ -n "${MONITOR_TEST_TLS_DB_DIR:-}" ]] && check_server "$MONITOR_TEST_TLS_DB_DIR"

# The test certificates' keys are the account's alone.
if [[ -n "${MONITOR_TEST_TLS_DIR:-}" ]]; then
    for key in "$MONITOR_TEST_TLS_DIR"/*-key.pem; do
        [[ $(mode "$key") == 600 ]] || fail "$key has mode $(mode "$key"), not 600"
    done
fi

# No script passes a password as an option of a client, nor restricts a file
# only after writing it. (The benchmark programs take the monitor's access
# password, a constant written in scripts/bench itself, not a database password.)
while IFS= read -r hit; do
    fail "password on a command line: $hit"
done < <(grep -nE -- '(^|[[:space:]"(])(-p"?\$|--password[= ]"?\$)' "$root"/scripts/* | grep -v -- '--password "\$password"' || true)
while IFS= read -r hit; do
    fail "a file restricted after it was written: $hit"
done < <(grep -nE 'chmod (0?600|go-rwx|og-rwx)' "$root"/scripts/* || true)

if ((failures)); then
    echo "$failures problem(s)"
    exit 1
fi
echo "all checks passed"
