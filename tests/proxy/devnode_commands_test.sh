#!/usr/bin/env bash
# The devnode's own commands against the running fixture: status, rpc on the node and on a
# wallet, mine. Usage: devnode_commands_test.sh DEVNODE_SCRIPT DIR
set -euo pipefail
devnode=$1
dir=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$devnode" status --dir "$dir" >/dev/null || fail "status reports something stopped"
wallet=$(sed -n 's/^  "wallet_name": "\(.*\)",$/\1/p' "$dir/wallet-config.json")
[ -n "$wallet" ] || fail "no wallet_name in wallet-config.json"
height=$("$devnode" rpc --dir "$dir" getblockcount)
"$devnode" rpc --dir "$dir" --wallet "$wallet" getwalletinfo | grep -q "\"walletname\": \"$wallet\"" ||
    fail "rpc --wallet did not reach $wallet"
"$devnode" mine 2 --dir "$dir" | grep -q "height $((height + 2))" || fail "mine 2 did not add two blocks"
[ "$("$devnode" rpc --dir "$dir" getblockcount)" -eq $((height + 2)) ] || fail "height after mining"
if "$devnode" rpc --dir "$dir" nosuchmethod >/dev/null 2>&1; then
    fail "rpc hid the node's error"
fi
echo "devnode commands: ok"
