/*
 * Decodes a Modbus RTU frame into its slave, function, exception flag and the body fields its
 * function's layout and direction imply, then renders them as one line of text. The CRC is checked
 * over the whole frame first; the body is read only as far as its length, without the CRC, allows.
 * DecodedText turns a timeout into "no response" instead of decoding.
 */
#include "tools/traffic/FrameDecoder.h"

#include <cstdio>

#include "modbus/Crc.h"
#include "modbus/FunctionTable.h"
#include "modbus/ProtocolCodes.h"

namespace kestro {

namespace {

constexpr int kCrcBytes = 2;

// Big-endian word; the caller makes sure i + 1 is within the frame.
int wordAt(const std::vector<uint8_t>& b, size_t i) {
    return b[i] << 8 | b[i + 1];
}

// An unknown function matches no layout.
bool hasLayout(int f, RequestLayout layout) {
    const FunctionInfo* info = FindFunction(f);
    return info && info->layout == layout;
}

// The fields after slave and function, where the frame holds them.
void decodeBody(FrameDirection direction, const std::vector<uint8_t>& b, DecodedFrame& d) {
    // n counts the bytes before the CRC: a read request of 8 bytes gives n 6 (slave, function,
    // address, count).
    const size_t n = b.size() >= kCrcBytes ? b.size() - kCrcBytes : 0;  // without the CRC
    const int f = d.function;
    const bool request = direction == FrameDirection::Sent;
    // An exception response holds only its code at index 2.
    if (d.exception) {
        if (n >= 3)
            d.exceptionCode = b[2];
        return;
    }
    // A read response holds a byte count at index 2 and then data, but no address.
    if (hasLayout(f, RequestLayout::Read) && !request) {
        if (n >= 3)
            d.byteCount = b[2];
        return;
    }
    // Every request, and the echo of a write, names an address and then a
    // count or the single write's value.
    if (n >= 6 && FindFunction(f)) {
        d.address = wordAt(b, 2);
        if (hasLayout(f, RequestLayout::SingleWrite))
            d.value = wordAt(b, 4);
        else
            d.count = wordAt(b, 4);
    }
    // A multiple-write request also carries its byte count after the address and count, at index
    // 6.
    if (hasLayout(f, RequestLayout::MultipleWrite) && request && n >= 7)
        d.byteCount = b[6];
}

std::string hexWord(int w) {
    char text[8];
    // Masks to 16 bits and pads to four digits: 0x1F gives "001Fh".
    std::snprintf(text, sizeof text, "%04Xh", unsigned(w) & 0xFFFFu);
    return text;
}

}  // namespace

std::string FunctionName(int function) {
    const FunctionInfo* info = FindFunction(function);
    // An unknown code such as 100 reads "function 100".
    return info ? info->name : "function " + std::to_string(function);
}

std::string ExceptionName(int code) {
    switch (code) {
        case 1:
            return "illegal function";
        case 2:
            return "illegal data address";
        case 3:
            return "illegal data value";
        case 4:
            return "slave device failure";
        case 5:
            return "acknowledge";
        case 6:
            return "slave device busy";
        case 7:
            return "negative acknowledge";
        case 8:
            return "memory parity error";
        default:
            return "";
    }
}

DecodedFrame DecodeFrame(FrameDirection direction, const std::vector<uint8_t>& bytes) {
    DecodedFrame d;
    InitCrcTable();
    // The CRC is checked even when the frame is too short to decode.
    d.crcOk = CrcCheck(bytes.data(), int(bytes.size()));
    // Returns before slave is set; text() reports a negative slave as too short.
    if (bytes.size() < 2)
        return d;
    d.slave = bytes[0];
    d.exception = (bytes[1] & kExceptionFlag) != 0;
    // The function is stored without the exception flag, so layout lookups work on exception
    // responses too.
    d.function = bytes[1] & ~kExceptionFlag;
    decodeBody(direction, bytes, d);
    return d;
}

std::string DecodedFrame::text() const {
    if (slave < 0)
        return "too short";
    std::string t = "slave " + std::to_string(slave) + ", " + FunctionName(function);
    if (address)
        t += ", address " + std::to_string(*address);
    if (count)
        t += ", count " + std::to_string(*count);
    if (value)
        t += ", value " + hexWord(*value);
    if (byteCount)
        t += ", " + std::to_string(*byteCount) + " bytes";
    // A known code gets its name after the number; a flag without a code, when the frame was cut
    // short, shows a bare "exception".
    if (exceptionCode) {
        const std::string name = ExceptionName(*exceptionCode);
        t += ", exception " + std::to_string(*exceptionCode) + (name.empty() ? "" : ": " + name);
    } else if (exception) {
        t += ", exception";
    }
    return t + (crcOk ? ", CRC ok" : ", CRC failed");
}

std::string DecodedText(const FrameEvent& event) {
    // A timeout has no bytes to decode.
    if (event.outcome == FrameOutcome::Timeout)
        return "no response";
    return DecodeFrame(event.direction, event.bytes).text();
}

}  // namespace kestro
