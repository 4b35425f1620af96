#pragma once
// What belongs to each function code, kept in one place: how the status
// texts name it, how its request and response are laid out, the characters
// its time-outs count, and the master's fields that serve it. Every decision
// the engine takes by function code reads this table.

#include <array>
#include <cstdint>

#include "modbus/DB_Modbus.h"
#include "modbus/ProtocolCodes.h"

namespace kestro {

// What follows the slave address and the function code in a request.
enum class RequestLayout {
    Read,           // first address, number of points
    SingleWrite,    // address, value
    MultipleWrite,  // first address, number of points, byte count, data
};

// The points a function reads or writes, and so the data bytes n take.
enum class PointKind { Bits, Registers };

// Characters of a frame on the line: a fixed part, and the data bytes of its
// points when the frame carries them.
struct FrameChars {
    int fixed;
    bool withData;
};

struct FunctionInfo {
    FunctionCode code;
    const char* name;       // in refusals and invalid-response texts
    const char* shownAs;    // in query and valid-response texts
    bool queryShowsParams;  // the query text ends in " Params <SA:..> <NOP:..>"
    RequestLayout layout;
    PointKind points;
    FrameChars requestChars;
    FrameChars responseChars;
    int maxPointsPerRequest;  // larger windows and writes go out in chunks
    const char* table;        // the table its points map onto
    int tableSize;            // points or registers of that table
    // The read window or write request, 1-based; a single write's count is
    // set to 1 when it goes out.
    uint16_t DbModbusState::*start;
    uint16_t DbModbusState::*count;
    bool DbModbusState::*armed;   // writes: posted and not yet done
    bool DbModbusState::*failed;  // writes: ended without success
    // Cleared by a failure of the function: the table it fills or whose
    // contents it makes stale. Null when there is none.
    bool DbModbusState::*valid;
    bool releasesWait;          // a device command waits for it to end
    uint16_t (*singleValue)();  // the value a single write sends
};

constexpr int kScanFunctions = 8;

// The functions in the order of a scan.
const std::array<FunctionInfo, kScanFunctions>& Functions();

// The table's entry for a function code, or null for any other number.
const FunctionInfo* FindFunction(int code);

// Data bytes of n points of the function.
int DataBytes(const FunctionInfo& function, int points);

int RequestChars(const FunctionInfo& function, int points);
int ResponseChars(const FunctionInfo& function, int points);

}  // namespace kestro
