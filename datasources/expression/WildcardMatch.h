// The matching behind the expression language's LIKE: "?" matches one
// character, "*" any run of characters, everything else itself without
// regard to case (both sides folded to lower case, beyond ASCII too).
//
// One rule is kept from the original matcher for compatibility: when the
// text runs out, what is left of the pattern must be empty or exactly one
// "*", so "ab" does not match "ab**" although it matches "ab*".
#ifndef KORVEL_DATASOURCES_EXPRESSION_WILDCARDMATCH_H
#define KORVEL_DATASOURCES_EXPRESSION_WILDCARDMATCH_H

namespace korvel {

// False when either argument is null. Runs in time linear in the text for
// patterns without "?", and in O(text × pattern) at worst otherwise, however
// many stars the pattern holds.
bool WildcardMatch(const char16_t* text, const char16_t* pattern);

}  // namespace korvel

#endif
