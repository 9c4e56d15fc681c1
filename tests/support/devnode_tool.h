#pragma once

#include <string>
#include <vector>

namespace plr::testing {

// The devnode the ctest fixture started (empty when the test runs outside ctest).
std::string devnodeDir();
// Runs the devnode script with `args`, failing the test on a non-zero exit; its output trimmed.
std::string devnodeTool(std::vector<std::string> args);
// A call straight to the node, past the proxy; an empty wallet means the node endpoint.
std::string nodeRpc(const std::string& wallet, const std::vector<std::string>& call);
void mineBlocks(int blocks);
// The devnode's second wallet, as its state file names it: the payer or payee of the tests.
std::string otherWalletName();

} // namespace plr::testing
