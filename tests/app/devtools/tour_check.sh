#!/usr/bin/env bash
# Runs the tour on a fresh profile against the devnode: it must save every picture, with the node
# answering and without a warning from the toolkit.
set -euo pipefail
WALLET=$1 CONFIG=$2 OUT=$3
rm -rf "$OUT"
profile=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$profile" "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
"$WALLET" --config "$CONFIG" --profile "$profile" --tour "$OUT" >"$profile/out" 2>"$profile/err" || {
    cat "$profile/err" >&2
    exit 1
}
if [ -s "$profile/err" ]; then
    echo "the tour printed warnings:" >&2
    cat "$profile/err" >&2
    exit 1
fi
expected="01-intro 02-recover 03-recover-error 04-set-pin 05-set-pin-confirm 06-set-pin-mismatch
07-lock 08-lock-incorrect 09-home 10-send 11-receive 12-history 13-scan"
for name in $expected; do
    [ -s "$OUT/$name.png" ] || { echo "missing $OUT/$name.png" >&2; exit 1; }
done
# The user's real profile was never used: the throwaway one holds no PIN either.
[ ! -e "$profile/wallet.db" ] || { echo "the tour wrote into --profile" >&2; exit 1; }
echo "tour: $(ls "$OUT" | wc -l) pictures in $OUT"
