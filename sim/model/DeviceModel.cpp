/*
 * Simulates the analyzer as a Modbus slave. serve() sends a parsed request either to a register
 * read or to one of four command-block writes. Each outcome, accepted or refused, is queued as an
 * Event until takeEvents() hands the queue over. Readings come from measure() at the model's
 * elapsed time, using the shared faults and a per-phase scale derived from the full-scale values.
 * advance() integrates the energy meters in slices of at most one second and moves the device
 * clock. A new slave ID from a configuration write is held pending, shown by the holding
 * registers, and applied only by commitAddress().
 */
#include "sim/model/DeviceModel.h"

#include <algorithm>
#include <cmath>

#include "sim/model/Encoding.h"

namespace kestro::sim {

using namespace regmap;

namespace {

// Event keys for the twelve full-scale values, in the order of fullScale_ and of the configuration
// block: three current inputs, three voltage inputs, then the same six for the engineering values.
const char* const kFullScaleKeys[kFullScaleCount] = {"inp_ir", "inp_is", "inp_it", "inp_vr",
                                                     "inp_vs", "inp_vt", "eng_ir", "eng_is",
                                                     "eng_it", "eng_vr", "eng_vs", "eng_vt"};
// Event keys for the calibration points, three currents then three voltages, matching points[ph]
// and points[3 + ph] in writeCalibration.
const char* const kCalPointKeys[kCalPointCount] = {"cal_ir", "cal_is", "cal_it",
                                                   "cal_vr", "cal_vs", "cal_vt"};
// Largest register counts one request may carry; read() and write() refuse larger counts with an
// illegal-value exception.
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;
// Longest slice advance() integrates with one reading; 2500 ms becomes slices of 1000, 1000 and
// 500 ms.
constexpr int kEnergyStepMs = 1000;

// Rejects zero, negatives, NaN and infinities; used for full-scale values and calibration points.
bool positiveFinite(float value) {
    return std::isfinite(value) && value > 0;
}

// The only baud rates a configuration write may set; any other value refuses the whole block.
bool supportedBaud(uint16_t baud) {
    return baud == 1200 || baud == 2400 || baud == 4800 || baud == 9600 || baud == 19200;
}

bool testBit(uint16_t word, int bit) {
    return (word >> bit) & 1;
}

}  // namespace

// i % 6 < 3 selects indices 0–2 and 6–8, the current inputs and their engineering values; the rest
// are voltages.
DeviceModel::DeviceModel() {
    // 5 A current inputs, 500 V voltage inputs, engineering values equal to
    // the inputs: the readings are the line's own values.
    for (int i = 0; i < kFullScaleCount; ++i)
        fullScale_[i] = (i % 6) < 3 ? 5.0f : 500.0f;
}

// Sets the address directly and drops any pending change, so a later commitAddress() does nothing.
void DeviceModel::setAddress(int address) {
    address_ = address;
    pendingAddress_ = 0;
}

// Applies the slave ID that writeConfiguration left pending and logs it; with nothing pending it
// neither changes the address nor queues an event.
void DeviceModel::commitAddress() {
    if (pendingAddress_ == 0)
        return;
    address_ = pendingAddress_;
    pendingAddress_ = 0;
    events_.push_back(Event("address").withInt("slave_id", address_));
}

// Replaces the device clock and drops the sub-second remainder advance() carries, so the new time
// starts on a whole second.
void DeviceModel::setClock(const DeviceClock& clock) {
    clock_ = clock;
    clockMs_ = 0;
}

// Integrates energy with the midpoint rule: each slice's power is measured halfway through it. For
// example, 2500 ms from elapsedMs_ = 0 measures at 0.5 s, 1.5 s and 2.25 s, and each full slice
// adds p * (1000 / 3600000) / 1000 to the active total.
void DeviceModel::advance(int64_t ms) {
    for (int64_t done = 0; done < ms;) {
        const int64_t step = std::min<int64_t>(kEnergyStepMs, ms - done);
        const Readings mid =
            measure((double(elapsedMs_) + double(step) / 2.0) / 1000.0, faults, scale());
        const double hours = double(step) / 3600000.0;
        activeKWh_ += mid.p * hours / 1000.0;
        reactiveKVarh_ += mid.q * hours / 1000.0;
        elapsedMs_ += step;
        done += step;
    }
    // Whole seconds go to the clock and the remainder waits in clockMs_. For example, 1500 ms adds
    // 1 s and keeps 500; a following 700 ms makes 1200, adds 1 s and keeps 200.
    clockMs_ += ms;
    clock_.addSeconds(clockMs_ / 1000);
    clockMs_ %= 1000;
}

// Each phase's factor is engineering full scale over input full scale; with a 5 A input and 100 A
// engineering value, current[ph] is 20. Only positive finite values are ever stored, so the
// divisors are never zero.
PhaseScale DeviceModel::scale() const {
    PhaseScale s;
    for (int ph = 0; ph < kPhaseCount; ++ph) {
        s.current[ph] = double(fullScale_[6 + ph]) / fullScale_[ph];
        s.voltage[ph] = double(fullScale_[9 + ph]) / fullScale_[3 + ph];
    }
    return s;
}

// The instantaneous values behind the input registers and the status word, taken at elapsedMs_
// itself rather than at a slice midpoint.
Readings DeviceModel::readings() const {
    return measure(double(elapsedMs_) / 1000.0, faults, scale());
}

// Fault bits come from the shared faults. The per-phase reverse bits come from the sign of that
// phase's active and reactive power in the current readings.
uint16_t DeviceModel::statusWord() const {
    const Readings r = readings();
    uint16_t word = 0;
    auto set = [&word](int bit, bool on) {
        if (on)
            word |= uint16_t(1u << bit);
    };
    set(kStatusPhaseSeqErr, faults.sequenceFault);
    set(kStatusMissingPhase, faults.anyVoltageLost());
    set(kStatusSignalLoss, faults.allVoltageLost());
    for (int ph = 0; ph < kPhaseCount; ++ph) {
        set(kStatusActiveRev[ph], r.phase[ph].p < 0);
        set(kStatusReactiveRev[ph], r.phase[ph].q < 0);
        set(kStatusLoss[ph], faults.phase[ph].noVoltage());
    }
    return word;
}

// Starts with every quantity marked as measured, then clears the active, reactive and voltage bits
// of each phase that has no voltage.
uint16_t DeviceModel::quantityStateWord() const {
    uint16_t word = kQtyAllMask;
    for (int ph = 0; ph < kPhaseCount; ++ph) {
        // Without a voltage the analyzer measures neither the voltage nor
        // the phase's powers; the current alone it still measures.
        if (!faults.phase[ph].noVoltage())
            continue;
        word &= uint16_t(~(1u << kQtyActive[ph] | 1u << kQtyReactive[ph] | 1u << kQtyVoltage[ph]));
    }
    return word;
}

// Floats go in swapped order, low half first, unlike the holding image. The energy registers show
// the totals advance() integrated, not a reading. The clock's registers are copied in starting at
// kInClockMinSec.
InputImage DeviceModel::inputRegisters() const {
    InputImage regs{};
    const Readings r = readings();
    auto put = [&regs](int address, double value) {
        putFloat(&regs[size_t(address)], float(value), true);
    };
    for (int ph = 0; ph < kPhaseCount; ++ph) {
        put(kInCurrent[ph], r.phase[ph].i);
        put(kInVoltage[ph], r.phase[ph].v);
        put(kInActive[ph], r.phase[ph].p);
        put(kInReactive[ph], r.phase[ph].q);
    }
    put(kInP, r.p);
    put(kInQ, r.q);
    put(kInCos, r.pf);
    put(kInF, r.f);
    put(kInPtot, activeKWh_);
    put(kInQTot, reactiveKVarh_);
    put(kInTemp, r.temperature);
    regs[kInStatusWord] = statusWord();
    regs[kInQuantityStateWord] = quantityStateWord();
    const auto clockRegs = clock_.readRegisters();
    std::copy(clockRegs.begin(), clockRegs.end(), regs.begin() + kInClockMinSec);
    return regs;
}

// The slave ID register shows a pending address as soon as it is written, before commitAddress()
// applies it. Each full-scale value takes two registers, high half first, the order
// writeConfiguration reads back with getFloat.
HoldingImage DeviceModel::holdingRegisters() const {
    HoldingImage regs{};
    regs[kHoldBaud] = baud_;
    regs[kHoldSlaveID] = uint16_t(pendingAddress_ != 0 ? pendingAddress_ : address_);
    for (int i = 0; i < kFullScaleCount; ++i)
        putFloat(&regs[size_t(kHoldFullScale + 2 * i)], fullScale_[i], false);
    putText(&regs[kHoldFirmware], kFirmwareRegisters, firmware_);
    return regs;
}

// Only the two reads and the multiple-register write are served. Input reads are bounded by
// kInputReadCount, holding reads by the whole holding map.
Reply DeviceModel::serve(const Request& request) {
    switch (request.function) {
        case kFnReadInput:
            return read(request, kInputReadCount);
        case kFnReadHolding:
            return read(request, kHoldingMapSize);
        case kFnPresetMultiple:
            return write(request);
        default:
            return reject(request, kExIllegalFunction, "function not supported");
    }
}

// The count is checked before the address, so a bad count reports illegal value even when it also
// runs off the map. For example, address 10 with count 5 on a map of 12 is refused because 15 >
// 12. The image is built once per request and then sliced.
Reply DeviceModel::read(const Request& request, int mapSize) {
    if (!request.wellFormed || request.count < 1 || request.count > kMaxReadCount)
        return reject(request, kExIllegalValue, "register count");
    if (request.address + request.count > mapSize)
        return reject(request, kExIllegalAddress, "outside the register map");
    Reply reply;
    const auto regs = [&]() -> std::vector<uint16_t> {
        if (request.function == kFnReadInput) {
            const auto image = inputRegisters();
            return {image.begin(), image.end()};
        }
        const auto image = holdingRegisters();
        return {image.begin(), image.end()};
    }();
    reply.registers.assign(regs.begin() + request.address,
                           regs.begin() + request.address + request.count);
    return reply;
}

// A write must cover exactly one command block: both address and count must match. A partial or
// shifted write is refused as an illegal address and nothing of it is applied.
Reply DeviceModel::write(const Request& request) {
    if (!request.wellFormed || request.count < 1 || request.count > kMaxWriteCount)
        return reject(request, kExIllegalValue, "register count");
    auto is = [&request](const CommandBlock& block) {
        return request.address == block.address() && request.count == block.presetCount;
    };
    if (is(kBlockConfiguration))
        return writeConfiguration(request);
    if (is(kBlockCalibration))
        return writeCalibration(request);
    if (is(kBlockEnergyReset))
        return writeEnergyReset(request);
    if (is(kBlockClock))
        return writeClock(request);
    return reject(request, kExIllegalAddress, "not a command block");
}

// Every check runs before any state changes, so a refused block leaves baud, full scales and
// address as they were.
Reply DeviceModel::writeConfiguration(const Request& request) {
    const std::vector<uint16_t>& v = request.values;
    if (v[0] != kCodeConfiguration)
        return reject(request, kExIllegalValue, "wrong code word");
    const uint16_t baud = v[kHoldBaud];
    const uint16_t slave = v[kHoldSlaveID];
    if (!supportedBaud(baud))
        return reject(request, kExIllegalValue, "baud rate");
    if (slave < 1 || slave > 247)
        return reject(request, kExIllegalValue, "slave ID");
    // Parsed into a local array first, so a bad eleventh value cannot leave ten new ones in
    // fullScale_.
    float scales[kFullScaleCount];
    for (int i = 0; i < kFullScaleCount; ++i) {
        scales[i] = getFloat(&v[size_t(kHoldFullScale + 2 * i)]);
        if (!positiveFinite(scales[i]))
            return reject(request, kExIllegalValue, "full scale");
    }
    baud_ = baud;
    std::copy(scales, scales + kFullScaleCount, fullScale_);
    // Only a different ID is held pending; writing the current ID cancels any earlier pending
    // change.
    pendingAddress_ = slave != address_ ? slave : 0;
    Event event("write");
    event.withText("block", "configuration").withInt("baud", baud).withInt("slave_id", slave);
    for (int i = 0; i < kFullScaleCount; ++i)
        event.withNumber(kFullScaleKeys[i], scales[i]);
    events_.push_back(event);
    return {};
}

// The simulated line has no reference source to calibrate against: the
// device checks the block and reports it, and its readings stay as they are.
Reply DeviceModel::writeCalibration(const Request& request) {
    const std::vector<uint16_t>& v = request.values;
    if (v[0] != kCodeCalibration)
        return reject(request, kExIllegalValue, "wrong code word");
    // kCalControl is a register-map address; subtracting the block's start turns it into an index
    // into the written values, as with the point offsets below.
    const uint16_t control = v[kCalControl - kBlockCalibration.address()];
    if (control & ~kQtyAllMask)
        return reject(request, kExIllegalValue, "control word");
    float points[kCalPointCount];
    for (int i = 0; i < kCalPointCount; ++i)
        points[i] = getFloat(&v[size_t(kCalPoints - kBlockCalibration.address() + 2 * i)]);
    // A point is checked only where the control word needs it. An active or reactive bit needs the
    // phase's current point and its voltage point; a voltage bit alone needs only the voltage
    // point. For example, only phase 1's voltage bit set requires points[4] alone.
    for (int ph = 0; ph < kPhaseCount; ++ph) {
        const bool power = testBit(control, kQtyActive[ph]) || testBit(control, kQtyReactive[ph]);
        const bool voltage = power || testBit(control, kQtyVoltage[ph]);
        if ((power && !positiveFinite(points[ph])) || (voltage && !positiveFinite(points[3 + ph])))
            return reject(request, kExIllegalValue, "calibration point");
    }
    Event event("write");
    event.withText("block", "calibration").withInt("control", control);
    for (int i = 0; i < kCalPointCount; ++i)
        event.withNumber(kCalPointKeys[i], points[i]);
    events_.push_back(event);
    return {};
}

// The selector in the second value picks one meter; any other selector is refused and neither
// total changes.
Reply DeviceModel::writeEnergyReset(const Request& request) {
    const std::vector<uint16_t>& v = request.values;
    if (v[0] != kCodeEnergyReset)
        return reject(request, kExIllegalValue, "wrong code word");
    const uint16_t selector = v[1];
    if (selector == kSelectKWh) {
        activeKWh_ = 0;
    } else if (selector == kSelectKVarh) {
        reactiveKVarh_ = 0;
    } else {
        return reject(request, kExIllegalValue, "meter selector");
    }
    events_.push_back(Event("write")
                          .withText("block", "energy_reset")
                          .withInt("selector", selector)
                          .withText("meter", selector == kSelectKWh ? "kWh" : "kVarh"));
    return {};
}

// fromBlock decides whether the block holds a valid time. An empty result is refused; otherwise
// setClock replaces the time and clears the carried milliseconds.
Reply DeviceModel::writeClock(const Request& request) {
    const auto clock = DeviceClock::fromBlock(request.values.data());
    if (!clock)
        return reject(request, kExIllegalValue, "clock value");
    setClock(*clock);
    events_.push_back(Event("write")
                          .withText("block", "clock")
                          .withText("clock", clock->text())
                          .withInt("weekday", clock->weekday));
    return {};
}

// Every refusal is logged with the request's function, address, count and code, and the reply
// carries only the exception code.
Reply DeviceModel::reject(const Request& request, uint8_t code, const std::string& reason) {
    events_.push_back(Event("exception")
                          .withInt("function", request.function)
                          .withInt("address", request.address)
                          .withInt("count", request.count)
                          .withInt("code", code)
                          .withText("reason", reason));
    Reply reply;
    reply.exception = code;
    return reply;
}

// Swapping hands over the queue and leaves events_ empty, so each event is taken once.
std::vector<Event> DeviceModel::takeEvents() {
    std::vector<Event> taken;
    taken.swap(events_);
    return taken;
}

}  // namespace kestro::sim
