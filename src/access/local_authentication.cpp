/*
 * Answers every evaluation with failure whenever a reply is given.
 */
#include "access/local_authentication.h"

namespace plr {

void NoLocalAuthentication::evaluate(Policy, const std::string&, Reply reply) {
    if (reply)
        reply(false);
}

} // namespace plr
