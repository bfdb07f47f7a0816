/*
 * Keeps each hook in a function static, empty until assigned through its reference.
 */
#include "update_client_hooks.h"

std::function<void()> &UpdateClientHooks::stopAutoCheck()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &UpdateClientHooks::stopUpgrade()
{
    static std::function<void()> hook;
    return hook;
}
