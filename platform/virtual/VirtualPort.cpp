/*
 * Simulates a serial line on the virtual clock. Written bytes reach OnLineBytes when the line
 * would have finished sending them, and sendToMaster schedules incoming bytes chunk by chunk into
 * input_, announced through OnTriggerAvail. Every delayed callback holds a weak pointer to alive_
 * and a generation. Destruction stops all callbacks. A close bumps lineGeneration_ and so drops
 * every delivery still in flight.
 */
#include "platform/virtual/VirtualPort.h"

#include <algorithm>

namespace kestro {

VirtualPort::VirtualPort(VirtualClock& clock, int outBufferSize)
    : clock_(clock), outBufferSize_(outBufferSize), alive_(std::make_shared<bool>(true)) {}

VirtualPort::~VirtualPort() {
    *alive_ = false;
}

void VirtualPort::setOpen(bool open) {
    wantOpen_ = open;
    // A configured refusal wins over absence; both leave the port closed while wantOpen_ is still
    // set.
    if (open && !open_ && openRefusal.fault != PortFault::None)
        setProblem(openRefusal);
    else if (open && !open_ && !present_)
        setProblem({PortFault::Unplugged, {}, {}, {}});
    else if (open && !open_)
        openDevice();
    if (!open && open_)
        closeDevice();
}

void VirtualPort::openDevice() {
    setProblem({});
    open_ = true;
    input_.clear();
    // Transmit and receive timing start fresh from the moment of opening.
    txBusyUntil_ = rxBusyUntil_ = clock_.nowUs();
    if (OnPortOpen)
        OnPortOpen();
}

void VirtualPort::closeDevice() {
    open_ = false;
    // Deliveries scheduled before the close carry the old generation and are dropped.
    ++lineGeneration_;
    input_.clear();
    if (OnPortClose)
        OnPortClose();
}

void VirtualPort::unplug() {
    present_ = false;
    // A closed port is only marked absent; its next open fails with Unplugged.
    if (!open_)
        return;
    setProblem({PortFault::Unplugged, {}, {}, {}});
    closeDevice();
    scheduleReopenCheck();
}

void VirtualPort::replug() {
    present_ = true;
}

void VirtualPort::scheduleReopenCheck() {
    std::weak_ptr<bool> alive = alive_;
    // Polls once a second until the device is back. It stops when the port is no longer wanted or
    // is already open again.
    clock_.afterMs(1000, [this, alive] {
        if (alive.expired() || !wantOpen_ || open_)
            return;
        if (present_)
            openDevice();
        else
            scheduleReopenCheck();
    });
}

void VirtualPort::blockOutput(bool blocked) {
    outputBlocked_ = blocked;
}

TriggerHandle VirtualPort::addTimerTrigger() {
    triggers_.emplace_back();
    // Handles are 1-based indexes into triggers_, so 0 is never a valid handle.
    return static_cast<TriggerHandle>(triggers_.size());
}

void VirtualPort::setTimerTrigger(TriggerHandle handle, int ticks, bool activate) {
    if (handle == 0 || handle > triggers_.size())
        return;
    // Bumping the generation cancels any pending firing, whether or not a new one is started.
    const uint64_t generation = ++triggers_[handle - 1].generation;
    if (!activate)
        return;
    std::weak_ptr<bool> alive = alive_;
    clock_.afterUs(int64_t(ticks) * kTickMs * 1000, [this, alive, handle, generation] {
        if (alive.expired() || triggers_[handle - 1].generation != generation)
            return;
        if (OnTriggerTimer)
            OnTriggerTimer(handle);
    });
}

int64_t VirtualPort::charTimeUs() const {
    const LineSettings& s = settings();
    // Start bit plus data, stop and optional parity bits. For example, 8N1 at 9600 baud gives 10
    // bits, so 10*1000000/9600 = 1041 us per character.
    const int bits = 1 + s.dataBits + s.stopBits + (s.parity == Parity::None ? 0 : 1);
    return int64_t(bits) * 1000000 / std::max(1, s.baud);
}

int VirtualPort::outBuffFree() const {
    if (!open_)
        return outBufferSize_;
    if (outputBlocked_)
        return 0;
    // Output still on the line counts as buffered, rounded up to whole characters. For example,
    // 2000 us left at 1041 us per character counts as 2 characters.
    const int64_t busy = std::max<int64_t>(0, txBusyUntil_ - clock_.nowUs());
    const int64_t queued = (busy + charTimeUs() - 1) / charTimeUs();
    return std::max<int>(0, outBufferSize_ - int(queued));
}

void VirtualPort::writeBlock(const uint8_t* data, int length) {
    std::vector<uint8_t> block(data, data + length);
    if (!open_)
        return;  // a closed port's output goes nowhere
    written.insert(written.end(), block.begin(), block.end());
    // A new block queues behind any output still being sent.
    txBusyUntil_ = std::max(clock_.nowUs(), txBusyUntil_) + length * charTimeUs();
    std::weak_ptr<bool> alive = alive_;
    const uint64_t generation = lineGeneration_;
    clock_.atUs(txBusyUntil_, [this, alive, generation, block] {
        if (alive.expired() || generation != lineGeneration_)
            return;
        if (OnLineBytes)
            OnLineBytes(block);
    });
}

void VirtualPort::sendToMaster(const std::vector<uint8_t>& bytes, int delayMs, int chunkBytes,
                               int gapMs) {
    if (!open_)
        return;
    chunkBytes = std::max(1, chunkBytes);
    // Starts after the requested delay, but never before earlier incoming bytes have finished.
    int64_t t = std::max(clock_.nowUs() + int64_t(delayMs) * 1000, rxBusyUntil_);
    std::weak_ptr<bool> alive = alive_;
    const uint64_t generation = lineGeneration_;
    const size_t step = size_t(chunkBytes);
    for (size_t pos = 0; pos < bytes.size(); pos += step) {
        const size_t end = std::min(bytes.size(), pos + step);
        std::vector<uint8_t> chunk(bytes.data() + pos, bytes.data() + end);
        // Each chunk arrives once its own transmit time has passed. The gap is added after every
        // chunk, including the last, so rxBusyUntil_ includes a trailing gap. For example, 5 bytes
        // with chunkBytes 2 arrive as 2, 2 and 1.
        t += int64_t(chunk.size()) * charTimeUs();
        clock_.atUs(t, [this, alive, generation, chunk] {
            if (alive.expired() || generation != lineGeneration_)
                return;
            arrive(chunk);
        });
        t += int64_t(gapMs) * 1000;
    }
    rxBusyUntil_ = t;
}

void VirtualPort::arrive(std::vector<uint8_t> chunk) {
    if (!open_)
        return;
    input_.insert(input_.end(), chunk.begin(), chunk.end());
    // Arrivals at the same instant share one zero-delay notice, which reports the total buffered
    // count.
    if (availPending_)
        return;
    availPending_ = true;
    std::weak_ptr<bool> alive = alive_;
    clock_.afterUs(0, [this, alive] {
        if (alive.expired())
            return;
        availPending_ = false;
        if (open_ && !input_.empty() && OnTriggerAvail)
            OnTriggerAvail(int(input_.size()));
    });
}

int VirtualPort::getBlock(uint8_t* data, int length) {
    // Hands out at most what is buffered and removes it from the input.
    const int n = std::min<int>(length, int(input_.size()));
    std::copy_n(input_.begin(), n, data);
    input_.erase(input_.begin(), input_.begin() + n);
    return n;
}

}  // namespace kestro
