/*
 * Turns one table of input registers into a ReadingSnapshot. Each quantity with a register address
 * is read as a float, with the word order chosen by `swapWords`. Apparent power is then worked out
 * from P and Q as the indicators show them. The status word and the quantity-state word are split
 * into per-phase flags, and the four clock registers are decoded from BCD and checked for a real
 * date and time.
 */
#include "device/ReadingSnapshot.h"

#include <cmath>

#include "device/RegisterMap.h"
#include "device/Utility.h"
#include "platform/core/NumberFormat.h"

namespace kestro {

using namespace regmap;

namespace {

// Two BCD digits, or -1 when a nibble is not a decimal digit.
int bcd(unsigned byte) {
    // Each nibble must be 0 to 9. For example, 0x59 gives 59, and 0x5A gives -1.
    const unsigned tens = byte >> 4, units = byte & 0x0F;
    return tens > 9 || units > 9 ? -1 : int(tens * 10 + units);
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Indexing needs a month from 1 to 12. The check in decodeClock only reaches this call once
    // the month is in that range.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// 38 minutes<<8 | seconds, 39 weekday<<8 | hours, 40 day<<8 | month, 41
// the year within the century; all BCD but the weekday.
DeviceClock decodeClock(const std::array<uint16_t, 4>& r) {
    DeviceClock clock;
    clock.minute = bcd(r[0] >> 8);
    clock.second = bcd(r[0] & 0xFF);
    clock.weekday = r[1] >> 8;
    clock.hour = bcd(r[1] & 0xFF);
    clock.day = bcd(r[2] >> 8);
    clock.month = bcd(r[2] & 0xFF);
    // The year register's high byte must be zero. For example, 0x0026 becomes 2026, while any
    // nonzero high byte marks the year as -1.
    const int century = r[3] >> 8 == 0 ? bcd(r[3] & 0xFF) : -1;
    clock.year = century < 0 ? -1 : 2000 + century;
    // Every -1 from a bad BCD nibble fails these ranges. The day is checked against the month's
    // length, including leap years.
    clock.valid = clock.minute >= 0 && clock.minute < 60 && clock.second >= 0 &&
                  clock.second < 60 && clock.hour >= 0 && clock.hour < 24 && clock.weekday >= 1 &&
                  clock.weekday <= 7 && clock.year >= 0 && clock.month >= 1 && clock.month <= 12 &&
                  clock.day >= 1 && clock.day <= daysInMonth(clock.year, clock.month);
    return clock;
}

StatusFlags decodeStatus(uint16_t word) {
    StatusFlags flags;
    flags.phaseSequenceFault = TestBit(word, kStatusPhaseSeqErr);
    flags.missingPhase = TestBit(word, kStatusMissingPhase);
    flags.signalLoss = TestBit(word, kStatusSignalLoss);
    for (size_t phase = 0; phase < kPhaseCount; ++phase) {
        flags.phaseLoss[phase] = TestBit(word, kStatusLoss[phase]);
        flags.activeReverse[phase] = TestBit(word, kStatusActiveRev[phase]);
        flags.reactiveReverse[phase] = TestBit(word, kStatusReactiveRev[phase]);
    }
    return flags;
}

QuantityFlags decodeQuantityStates(uint16_t word) {
    QuantityFlags flags;
    for (size_t phase = 0; phase < kPhaseCount; ++phase) {
        flags.active[phase] = TestBit(word, kQtyActive[phase]);
        flags.reactive[phase] = TestBit(word, kQtyReactive[phase]);
        flags.voltage[phase] = TestBit(word, kQtyVoltage[phase]);
    }
    return flags;
}

// What a whole-number indicator shows, read back as a number.
double shownWhole(double value) {
    double shown;
    // For example, 2690.4 is formatted as "2690" and read back as 2690. If that text does not
    // parse, the raw value is kept.
    return TryStrToFloat(FormatFixed(value, 0, '.'), '.', shown) ? shown : value;
}

}  // namespace

double ApparentPowerShown(double p, double q) {
    const double shownP = shownWhole(p), shownQ = shownWhole(q);
    // With P 2690 and Q -410, S is the square root of 7404200, about 2721.07.
    return std::sqrt(shownP * shownP + shownQ * shownQ);
}

ReadingSnapshot DecodeReadings(const uint16_t* table, bool swapWords, TimeStamp taken) {
    ReadingSnapshot snapshot;
    for (const QuantityInfo& info : Quantities()) {
        // Quantities with a negative address are not read from the table.
        if (info.address >= 0)
            snapshot.values[size_t(info.quantity)] = RegFloat(table, info.address, swapWords);
    }
    // S is set here whatever its address. Using the shown P and Q keeps it in step with the
    // indicators.
    snapshot.values[size_t(Quantity::S)] =
        ApparentPowerShown(snapshot.value(Quantity::P), snapshot.value(Quantity::Q));
    snapshot.statusWord = RegWord(table, kInStatusWord);
    snapshot.quantityStateWord = RegWord(table, kInQuantityStateWord);
    snapshot.status = decodeStatus(snapshot.statusWord);
    snapshot.quantityStates = decodeQuantityStates(snapshot.quantityStateWord);
    snapshot.clockRegisters = {RegWord(table, kInClockMinSec), RegWord(table, kInClockWeekdayHour),
                               RegWord(table, kInClockDate), RegWord(table, kInClockYear)};
    snapshot.deviceClock = decodeClock(snapshot.clockRegisters);
    snapshot.taken = taken;
    snapshot.swapWords = swapWords;
    return snapshot;
}

}  // namespace kestro
