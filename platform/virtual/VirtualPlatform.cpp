/*
 * Runs the platform's ports, status lights and timers on a VirtualClock, so time moves only when
 * the clock is driven. Each VirtualTimer re-arms itself through the clock after every tick, and a
 * generation counter drops callbacks that a later setInterval or setEnabled has replaced.
 */
#include "platform/virtual/VirtualPlatform.h"

namespace kestro {

VirtualTimer::VirtualTimer(VirtualClock& clock) : clock_(clock) {}

VirtualTimer::~VirtualTimer() {
    *alive_ = false;
}

void VirtualTimer::setInterval(int ms) {
    // A zero or negative interval becomes 1 ms.
    intervalMs_ = ms > 0 ? ms : 1;
    if (enabled_)
        schedule();
}

void VirtualTimer::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    ++generation_;
    if (enabled_)
        schedule();
}

void VirtualTimer::schedule() {
    // Each scheduling takes a new generation, so only the most recent pending callback can fire.
    const uint64_t generation = ++generation_;
    std::weak_ptr<bool> alive = alive_;
    clock_.afterMs(intervalMs_, [this, alive, generation] {
        if (alive.expired() || generation != generation_ || !enabled_)
            return;
        // Re-arming before OnTimer lets a handler that disables the timer cancel the tick just
        // scheduled.
        schedule();
        if (OnTimer)
            OnTimer();
    });
}

std::unique_ptr<PortComponent> VirtualPlatform::createPort() {
    auto created = std::make_unique<VirtualPort>(clock);
    // With no device present, the port starts unplugged, so opening it reports Unplugged.
    if (!devicePresent)
        created->unplug();
    port = created.get();
    if (OnPortCreated)
        OnPortCreated(*created);
    return created;
}

std::unique_ptr<StatusLightMonitor> VirtualPlatform::createStatusLights(PortComponent& monitored) {
    auto lights = std::make_unique<StatusLightController>(&txLight, &rxLight);
    lights->setComPort(&monitored);
    lights->setMonitoring(true);
    return lights;
}

std::unique_ptr<WindowTimer> VirtualPlatform::createTimer() {
    return std::make_unique<VirtualTimer>(clock);
}

}  // namespace kestro
