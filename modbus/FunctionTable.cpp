#include "modbus/FunctionTable.h"

namespace kestro {

namespace {

using Db = DbModbusState;

// The characters the time-outs allow for: a frame of fixed size, or one
// that carries data (a multiple write's request, a read's answer).
constexpr FrameChars kPlainRequest{16, false};
constexpr FrameChars kDataRequest{17, true};
constexpr FrameChars kDataResponse{13, true};
constexpr FrameChars kEchoResponse{16, false};

constexpr int kMaxBitsPerRequest = 960;
constexpr int kMaxRegistersPerRequest = 120;

// Each entry: the code and its texts; layout, time-out characters and chunk
// size; the table its points map onto; the master's fields that serve it.
const std::array<FunctionInfo, kScanFunctions> kFunctions{{
    {kReadCoilStatus, "read coil status", "read coil status", true,  //
     RequestLayout::Read, PointKind::Bits, kPlainRequest, kDataResponse, kMaxBitsPerRequest,
     "coil status table", kStatusTablePoints,  //
     &Db::CoilReadStart, &Db::CoilReadCount, nullptr, nullptr, &Db::CoilDataValid, false, nullptr},
    {kReadInputStatus, "read input status", "read input status", true,  //
     RequestLayout::Read, PointKind::Bits, kPlainRequest, kDataResponse, kMaxBitsPerRequest,
     "input status table", kStatusTablePoints,  //
     &Db::InputStatusReadStart, &Db::InputStatusReadCount, nullptr, nullptr, &Db::InputStatusValid,
     false, nullptr},
    // An upload waits for this read of the configuration.
    {kReadHoldingRegisters, "read holding registers", "03h", false,  //
     RequestLayout::Read, PointKind::Registers, kPlainRequest, kDataResponse,
     kMaxRegistersPerRequest, "holding register table", kRegisterTableSize,  //
     &Db::HoldingReadStart, &Db::HoldingReadCount, nullptr, nullptr, &Db::HoldingRegistersValid,
     true, nullptr},
    {kReadInputRegisters, "read input registers", "04h", false,  //
     RequestLayout::Read, PointKind::Registers, kPlainRequest, kDataResponse,
     kMaxRegistersPerRequest, "input register table", kRegisterTableSize,  //
     &Db::InputReadStart, &Db::InputReadCount, nullptr, nullptr, &Db::InputRegistersValid, false,
     nullptr},
    // A single write's answer makes the table of its kind stale.
    {kForceSingleCoil, "force single coil", "force single coil", true,  //
     RequestLayout::SingleWrite, PointKind::Bits, kPlainRequest, kEchoResponse, 1,
     "coil status table", kStatusTablePoints,  //
     &Db::CoilWriteStart, &Db::CoilWriteCount, &Db::SingleCoilArmed, &Db::SingleCoilFailed,
     &Db::CoilDataValid, false,
     [] { return uint16_t(DB_Modbus.SingleCoilValue ? 0xFF00 : 0x0000); }},
    {kPresetSingleRegister, "preset single register", "preset single register", true,  //
     RequestLayout::SingleWrite, PointKind::Registers, kPlainRequest, kEchoResponse, 1,
     "holding register table", kRegisterTableSize,  //
     &Db::PresetStart, &Db::PresetCount, &Db::SingleRegisterArmed, &Db::SingleRegisterFailed,
     &Db::HoldingRegistersValid, false, [] { return DB_Modbus.SingleRegisterValue; }},
    // The coils written are taken from the coil status table.
    {kForceMultipleCoils, "force multiple coils", "force multiple coils", true,  //
     RequestLayout::MultipleWrite, PointKind::Bits, kDataRequest, kEchoResponse, kMaxBitsPerRequest,
     "coil status table", kStatusTablePoints,  //
     &Db::CoilWriteStart, &Db::CoilWriteCount, &Db::CoilsArmed, &Db::CoilsFailed, nullptr, false,
     nullptr},
    // Download, calibration and the other commands wait for their write.
    {kPresetMultipleRegisters, "preset multiple registers", "10h", false,  //
     RequestLayout::MultipleWrite, PointKind::Registers, kDataRequest, kEchoResponse,
     kMaxRegistersPerRequest, "preset register table", kRegisterTableSize,  //
     &Db::PresetStart, &Db::PresetCount, &Db::PresetArmed, &Db::PresetFailed, nullptr, true,
     nullptr},
}};

int chars(FrameChars frame, const FunctionInfo& function, int points) {
    return frame.fixed + (frame.withData ? DataBytes(function, points) : 0);
}

}  // namespace

const std::array<FunctionInfo, kScanFunctions>& Functions() {
    return kFunctions;
}

const FunctionInfo* FindFunction(int code) {
    for (const FunctionInfo& function : kFunctions) {
        if (function.code == code)
            return &function;
    }
    return nullptr;
}

int DataBytes(const FunctionInfo& function, int points) {
    return function.points == PointKind::Bits ? (points + 7) / 8 : 2 * points;
}

int RequestChars(const FunctionInfo& function, int points) {
    return chars(function.requestChars, function, points);
}

int ResponseChars(const FunctionInfo& function, int points) {
    return chars(function.responseChars, function, points);
}

}  // namespace kestro
