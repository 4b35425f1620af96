// Collecting received bytes into frames, and the port's timer triggers.
#include <vector>

#include "modbus/Driver_Modbus.h"
#include "modbus/FunctionTable.h"
#include "modbus/ProtocolCodes.h"

namespace kestro {

namespace {

// The frame given up on: the bytes collected so far and those dropped.
void reportOverflow(int collected, std::vector<uint8_t>& dropped) {
    if (!Host.frameObserver)
        return;
    // Tells the observer whether these bytes began a frame, that is, whether none had been
    // collected.
    NoteBytesArrived(collected == 0);
    // Puts the collected bytes ahead of the dropped ones, so the report shows the whole frame in
    // arrival order: 250 collected plus 20 new make one 270-byte report.
    dropped.insert(dropped.begin(), Ports.RxBuffer, Ports.RxBuffer + collected);
    ReportCollectedFrame(dropped.data(), int(dropped.size()), FrameOutcome::RxOverflow);
}

}  // namespace

void OnDataAvailable(int count) {
    // A fired end-of-frame trigger means the previous frame is complete, so this block starts a
    // new frame at the buffer's start.
    if (Ports.EndOfFrame.Fired)
        Ports.RxCount = 0;
    Ports.EndOfFrame.Fired = false;
    PortComponent* port = Ports.ComPort.get();
    if (!port || count <= 0)
        return;
    if (Ports.RxCount + count <= kMaxFrame) {
        NoteBytesArrived(Ports.RxCount == 0);
        Ports.RxCount += port->getBlock(Ports.RxBuffer + Ports.RxCount, count);
        // Set anew with each block received, so the end of the frame is counted from the last
        // bytes that arrived.
        port->setTimerTrigger(Ports.EndOfFrame.Handle, Ports.EndOfFrame.Ticks, true);
        return;
    }
    ErrorHook(kRxOverflowError);
    const int collected = Ports.RxCount;
    // The next block starts a fresh frame rather than adding to the lost one.
    Ports.RxCount = 0;
    SetStatus("Fatal error. Rx buffer overflow.", kErrorStatus);
    // Left in the port, these bytes would overflow every later frame too.
    std::vector<uint8_t> discard(size_t(count), 0);
    port->getBlock(discard.data(), count);
    reportOverflow(collected, discard);
}

void FailRequest(int function) {
    const FunctionInfo* info = FindFunction(function);
    if (!info)
        return;
    // A failed read makes its table invalid. A failed write is no longer armed and is marked
    // failed.
    if (info->layout == RequestLayout::Read) {
        DB_Modbus.*info->valid = false;
    } else {
        DB_Modbus.*info->armed = false;
        DB_Modbus.*info->failed = true;
    }
    // Only functions that a device command waits on clear RequestPending, so the waiting command
    // learns that its request has ended.
    if (info->releasesWait)
        DB_Modbus.RequestPending = false;
}

void AbandonTransaction() {
    Ports.AwaitingResponse = false;
    Ports.TxPending = false;
    // Lets the scan move on to its next step instead of waiting for an answer that will not come.
    Ports.StepDone = true;
    FailRequest(Ports.LastFunction);
}

namespace {

void onResponseTimeout() {
    Ports.ResponseTimeout.Fired = true;
    // Ignored when the answer already came, or when the request has not yet left. In the second
    // case onTxRetry and TxTimeout deal with the frame.
    if (!Ports.AwaitingResponse || Ports.TxPending)
        return;
    AbandonTransaction();
    RecordFailure(Ports.LastFunction, kNoResponse);
    SetStatus("No response from slave device.", kNoResponseStatus);
    ReportReadingMissed("No response from slave device.");
    ReportTimeout();
}

void onTxRetry() {
    Ports.TxRetry.Fired = true;
    if (!Ports.TxPending || WritePendingFrame())
        return;
    // The output buffer never had room before TxTimeout fired, so the frame is given up.
    if (Ports.TxTimeout.Fired) {
        DropPendingFrame();
        return;
    }
    Ports.TxRetry.Fired = false;
    if (Ports.ComPort)
        Ports.ComPort->setTimerTrigger(Ports.TxRetry.Handle, Ports.TxRetry.Ticks, true);
}

}  // namespace

void OnTimerTrigger(TriggerHandle handle) {
    if (handle == Ports.TxTimeout.Handle) {
        Ports.TxTimeout.Fired = true;
    } else if (handle == Ports.ResponseTimeout.Handle) {
        // While a probe is asking, its own code handles the time-out instead of the scan.
        Host.probe ? ProbeResponseTimeout() : onResponseTimeout();
    } else if (handle == Ports.TxRetry.Handle) {
        onTxRetry();
    } else if (handle == Ports.EndOfFrame.Handle) {
        Ports.EndOfFrame.Fired = true;
        // The poll picks up FrameReceived to process the collected frame.
        Ports.FrameReceived = true;
        // The scan is paused while a probe asks: its answer is handed over
        // at once rather than at the next poll tick.
        if (Host.probe)
            ProbeFrameCollected();
    } else if (handle == Ports.PollDelay.Handle) {
        Ports.PollDelay.Fired = true;
    }
}

}  // namespace kestro
