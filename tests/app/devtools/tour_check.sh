#!/usr/bin/env bash
# Runs the tour on a fresh profile against the devnode: it must save every picture, with the node
# answering and without a warning from the toolkit.
set -euo pipefail
WALLET=$1 CONFIG=$2 OUT=$3 SIZE=${4:-390x844}
rm -rf "$OUT"
profile=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$profile" "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
"$WALLET" --config "$CONFIG" --profile "$profile" --tour "$OUT" --tour-size "$SIZE" >"$profile/out" 2>"$profile/err" || {
    cat "$profile/err" >&2
    exit 1
}
if [ -s "$profile/err" ]; then
    echo "the tour printed warnings:" >&2
    cat "$profile/err" >&2
    exit 1
fi
expected="intro recover recover-error set-pin set-pin-confirm set-pin-mismatch lock lock-incorrect
home send receive history send-confirm scan
menu settings forget-server-key change-pin security-center"
expected="$expected sync nodes price price-error import import-error about legal legal-end"
# Where the account password can be checked, the lock screen's dialog is pictured too.
[ "${PLR_TOUR_EXPECT_OWNER_CHECK:-}" = 1 ] && expected="$expected forgot-pin"
for name in $expected; do
    ls "$OUT"/[0-9][0-9]-"$name".png >/dev/null 2>&1 || { echo "missing $OUT/NN-$name.png" >&2; exit 1; }
done
# The user's real profile was never used: the throwaway one holds no PIN either.
[ ! -e "$profile/wallet.db" ] || { echo "the tour wrote into --profile" >&2; exit 1; }
echo "tour: $(ls "$OUT" | wc -l) pictures in $OUT"
