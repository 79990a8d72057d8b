// The guard around the bodies of the datasource calls that answer 1 or 0.
#ifndef KORVEL_DATASOURCES_ZEROONTHROW_H
#define KORVEL_DATASOURCES_ZEROONTHROW_H

namespace korvel {

// Runs body and returns what it returns, or 0 when it throws. The
// internal datasource calls report failure as 0 and must not let an
// exception from the recordset or reader below them reach the caller.
template <class Body>
int Guard(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

}  // namespace korvel

#endif
