// The progress sink of long network and index builds.
#ifndef KORVEL_ROUTING_IROUTEPROGRESS_H
#define KORVEL_ROUTING_IROUTEPROGRESS_H

namespace korvel {

struct IRouteProgress {
    // Advances by one tick.
    virtual void Step() = 0;
    // Non-zero stops the build.
    virtual int IsCancelled() = 0;

protected:
    ~IRouteProgress() = default;
};

}  // namespace korvel

#endif
