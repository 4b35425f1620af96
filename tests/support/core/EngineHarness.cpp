/*
 * Connects the engine's global link host to a platform that carries a scripted slave and a 100 ms
 * poll timer. Each timer tick runs the optional before and after hooks around PollTick. The host's
 * hooks capture this harness, so the destructor stops communications before it resets the host.
 */
#include "tests/support/core/EngineHarness.h"

#include <algorithm>

#include "modbus/Driver_Modbus.h"

namespace kestro::test {

EngineHarness::EngineHarness(int slaveAddress)
    : slave(uint8_t(slaveAddress)), slaveId(slaveAddress) {
    slave.attachTo(platform);
    pollTimer = platform.createTimer();
    pollTimer->setInterval(100);
    pollTimer->OnTimer = [this] {
        ++pollTicks;
        if (beforePollTick)
            beforePollTick();
        PollTick();
        if (afterPollTick)
            afterPollTick();
    };
    Host = LinkHost{};
    Host.platform = &platform;
    Host.status = &status;
    Host.slaveIdValue = [this] { return this->slaveId; };
    Host.enablePollTimer = [this](bool on) { pollTimer->setEnabled(on); };
    Host.errorHook = [this](int code) {
        if (recordHookCodes)
            hookCodes.push_back(code);
    };
}

EngineHarness::~EngineHarness() {
    StopCommunications();
    Host = LinkHost{};
}

void EngineHarness::start(uint16_t portNumber) {
    Host.selectPort = [portNumber] {
        OpenPort(portNumber);
        return true;
    };
    StartCommunications();
}

void EngineHarness::runTicks(int ticks) {
    // The wait allows 100 ms for each tick plus one spare: 5 ticks get 600 ms.
    const uint64_t target = pollTicks + uint64_t(ticks);
    runUntil([&] { return pollTicks >= target; }, int64_t(ticks) * 100 + 100);
}

}  // namespace kestro::test
