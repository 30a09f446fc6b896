/*
 * Defines the virtual destructor out of line; it never examines the count.
 */
#include "ZelShared.hpp"

ZelShared::~ZelShared() = default;
