// The transmit state machine: one step per poll tick through the eight
// functions, skipping those with nothing to do and splitting windows that are
// larger than one request may carry.
#include <algorithm>
#include <string>

#include "modbus/Driver_Modbus.h"
#include "modbus/FunctionTable.h"
#include "modbus/ProtocolCodes.h"

namespace kestro {

namespace {

constexpr int kAddressSpace = 65536;

std::string params(int sa, int nop) {
    return " Params <SA:" + std::to_string(sa) + "> <NOP:" + std::to_string(nop) + ">";
}

uint8_t targetSlave() {
    return uint8_t(DB_Modbus.TargetSlave & 0xFF);
}

// The state after a function's state: the next function of the scan, or
// state 0 after the last.
int nextState(int state) {
    const auto& functions = Functions();
    for (size_t i = 0; i + 1 < functions.size(); ++i) {
        if (functions[i].code == state)
            return functions[i + 1].code;
    }
    return 0;
}

// A read window or a multiple write, and how its addresses map onto a table:
// a read stores address a at index a - start, a write takes address a from
// index a - 1.
struct Block {
    const FunctionInfo& function;
    int start;
    int count;
    int firstIndex;  // table index of `start`
};

Block blockOf(const FunctionInfo& f) {
    const int start = DB_Modbus.*f.start;
    return {f, start, DB_Modbus.*f.count, f.layout == RequestLayout::Read ? 0 : start - 1};
}

bool blockFits(const Block& b) {
    return b.start >= 1 && b.start + b.count - 1 <= kAddressSpace && b.firstIndex >= 0 &&
           b.firstIndex + b.count <= b.function.tableSize;
}

// Fails what was asked of a block that cannot be served, so that nobody
// waits for it: a read loses its valid flag, a write is disarmed and failed.
void refuse(const Block& b, const std::string& why) {
    SetStatus(std::string("Query <") + b.function.name + "> refused." + why, kErrorStatus);
    Ports.StepDone = true;
    FailRequest(b.function.code);
}

std::string queryText(const FunctionInfo& f, int first, int n) {
    const std::string text = std::string("Query <") + f.shownAs + "> issued...";
    return f.queryShowsParams ? text + params(first, n) : text;
}

// Puts the data of a write chunk into StagingBuffer; returns its byte count.
int stageWriteData(const FunctionInfo& f, int first, int n) {
    uint8_t* out = Driver_Modbus.StagingBuffer;
    if (f.layout != RequestLayout::MultipleWrite)
        return 0;
    if (f.points == PointKind::Bits)
        return PackCoils(uint16_t(first), uint16_t(n), out);
    for (int i = 0; i < n; ++i) {
        const uint16_t value = DB_Modbus.PresetRegisterTable[first - 1 + i];
        out[2 * i] = uint8_t(value >> 8);
        out[2 * i + 1] = uint8_t(value & 0xFF);
    }
    return 2 * n;
}

// On a two-wire line a request sent while a slave is still answering (a
// late answer after its time-out) collides with it: bytes that arrived
// without the end-of-frame silence after them mean the line is in use.
bool lineInUse() {
    return Ports.RxCount > 0 && !Ports.EndOfFrame.Fired;
}

// Poll ticks the next request has waited for a quiet line. The wait is
// bounded by more than the longest frame the receive buffer holds (1024
// bytes, 1.1 s at 9600 baud), so that a line that never falls silent cannot
// stop the scan, nor a command that waits for its write.
int quietLineWait = 0;
constexpr int kMaxQuietLineWaitTicks = 15;

// True while the request is to wait for the line to fall silent.
bool awaitQuietLine() {
    if (!lineInUse() || quietLineWait >= kMaxQuietLineWaitTicks) {
        quietLineWait = 0;
        return false;
    }
    ++quietLineWait;
    return true;
}

// Builder of a chunked state: waits while an answer is awaited, skips the
// state when it has nothing to send, waits for the poll delay and a quiet
// line, then sends the next chunk. Remaining counts the points still to
// request; the chunk must lie inside its block, which the requester may have
// changed while the state was running.
void buildChunk(const Block& b, bool gate) {
    const FunctionInfo& f = b.function;
    if (Ports.AwaitingResponse)
        return;
    // With nothing left to request the block was opened after this state
    // had begun; the next pass serves it.
    if (!gate || DB_Modbus.Remaining == 0) {
        Ports.StepDone = true;
        return;
    }
    if (!Ports.PollDelay.Fired || awaitQuietLine())
        return;
    const int n = std::min<int>(DB_Modbus.Remaining, f.maxPointsPerRequest);
    const int first = b.start + b.count - DB_Modbus.Remaining;
    if (!blockFits(b)) {
        refuse(b, params(b.start, b.count) + " do not fit the " + f.table + ".");
        return;
    }
    if (DB_Modbus.Remaining > b.count) {
        refuse(b, params(b.start, b.count) + " changed while being served.");
        return;
    }
    DB_Modbus.Remaining = uint16_t(DB_Modbus.Remaining - n);
    const int byteCount = stageWriteData(f, first, n);
    BuildRequest(targetSlave(), f.code, uint16_t(first), Driver_Modbus.StagingBuffer, byteCount,
                 uint16_t(n));
    ShowQueryStatus(queryText(f, first, n));
}

// Builder of 05h and 06h; a single write counts as one point of its kind.
void buildSingleWriteState(const FunctionInfo& f, bool gate) {
    if (Ports.AwaitingResponse)
        return;
    if (!gate) {
        Ports.StepDone = true;
        return;
    }
    if (!Ports.PollDelay.Fired || awaitQuietLine())
        return;
    DB_Modbus.*f.count = 1;
    const uint16_t address = DB_Modbus.*f.start;
    BuildSingleWrite(targetSlave(), f.code, address, f.singleValue());
    ShowQueryStatus(queryText(f, address, 1));
}

// A read runs while its window is open; a write once it is armed.
bool hasWork(const FunctionInfo& f) {
    if (f.layout == RequestLayout::SingleWrite)
        return DB_Modbus.*f.armed;
    return DB_Modbus.*f.count != 0 && (!f.armed || DB_Modbus.*f.armed);
}

void runBuilder(const FunctionInfo& f) {
    if (f.layout == RequestLayout::SingleWrite)
        buildSingleWriteState(f, hasWork(f));
    else
        buildChunk(blockOf(f), hasWork(f));
}

// The state that follows when the current one ends: a requested jump wins.
int followingState(int next) {
    if (!Ports.JumpRequest)
        return next;
    Ports.JumpRequest = false;
    return Ports.JumpState;
}

void enterState(int state) {
    Ports.TxState = state;
    Ports.StepDone = false;
    LoadRemaining();
    ArmPollDelay();
}

// Shared by both builders once BeginFrame has accepted the frame.
void finishRequest(uint8_t function, uint16_t first, uint16_t n) {
    SendFrame();
    DB_Modbus.LastStart = first;
    DB_Modbus.LastCount = n;
    Ports.LastFunction = function;
}

}  // namespace

void PollTick() {
    if (!Ports.PortOpen)
        return;
    TxStep();
    if (!Ports.FrameReceived)
        return;
    ProcessResponse();
    Ports.FrameReceived = false;
    if (Host.refreshIfValid)
        Host.refreshIfValid();
}

void TxStep() {
    const int state = Ports.TxState;
    if (state == 0) {
        enterState(followingState(Functions().front().code));
        return;
    }
    const FunctionInfo* function = FindFunction(state);
    if (!function) {
        ErrorHook(kInvalidTxStateError);
        ShowQueryStatus("Fatal error. Invalid Tx state.");
        // Reported once; the scan starts over instead of stalling here.
        enterState(0);
        return;
    }
    if (!Ports.StepDone) {
        runBuilder(*function);
        return;
    }
    enterState(followingState(nextState(state)));
}

void LoadRemaining() {
    const FunctionInfo* function = FindFunction(Ports.TxState);
    // A single write's count is its one point, set when it goes out.
    if (function && function->layout != RequestLayout::SingleWrite)
        DB_Modbus.Remaining = DB_Modbus.*function->count;
}

void BuildRequest(uint8_t slave, uint8_t function, uint16_t firstAddress, const uint8_t* data,
                  int byteCount, uint16_t n) {
    if (!Ports.PortOpen) {
        Ports.StepDone = true;
        return;
    }
    if (!BeginFrame(slave, function))
        return;
    ComputeTimeouts(function, n);
    PutWord(uint16_t(firstAddress - 1));
    PutWord(n);
    if (byteCount != 0) {
        PutByte(uint8_t(byteCount));
        PutBytes(data, byteCount);
    }
    finishRequest(function, firstAddress, n);
}

void BuildSingleWrite(uint8_t slave, uint8_t function, uint16_t address, uint16_t value) {
    if (!Ports.PortOpen) {
        Ports.StepDone = true;
        return;
    }
    if (!BeginFrame(slave, function))
        return;
    ComputeTimeouts(function, 1);
    PutWord(uint16_t(address - 1));
    PutWord(value);
    finishRequest(function, address, 1);
}

// The builder has made sure that the coils lie in the table.
int PackCoils(uint16_t first, uint16_t n, uint8_t* out) {
    const int byteCount = (n + 7) / 8;
    std::fill(out, out + byteCount, uint8_t(0));
    for (int i = 0; i < n; ++i) {
        if (StatusPoint(DB_Modbus.CoilStatusTable, first - 1 + i))
            out[i / 8] |= uint8_t(1u << (i % 8));
    }
    return byteCount;
}

}  // namespace kestro
