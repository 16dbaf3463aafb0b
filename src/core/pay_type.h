#pragma once
#include <string>

// The label staff see for an order's pay-type code ("1".."70"), on screens and tickets. The
// code is compared as text, so "07" or " 7" is no code; anything unknown is "선결제".
std::string GetPayTypeName(const std::string& code);
