// The live readings display on the real main window, fed through the real
// engine: values with their patterns, apparent power, lamps, font colours,
// the device clock and the Swap Words order.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/LiveReadings.h"
#include "modbus/Driver_Modbus.h"
#include "platform/Lamp.h"
#include "tests/live/InputRegisters.h"
#include "tests/live/LiveFixture.h"
#include "tests/support/Named.h"

namespace kestro::test {
namespace {

// The text as the locale writes it: the point replaced by its separator.
QString inLocale(const char* pointText, const LocaleCase& locale) {
    // Only the point is replaced, so with a comma locale "0.99" becomes "0,99" while whole numbers
    // such as "2690" stay as they are.
    return QString::fromLatin1(pointText).replace('.', locale.separator);
}

// Each test of this suite runs once per locale, with the locale from GetParam() held in scope for
// the whole test.
class LiveDisplayLocales : public LiveFixture, public ::testing::WithParamInterface<LocaleCase> {
  protected:
    LocaleScope locale{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(PointAndComma, LiveDisplayLocales,
                         ::testing::Values(kPointLocale, kCommaLocale), LocaleName);

TEST_P(LiveDisplayLocales, EveryValueReachesItsIndicatorWithItsPattern) {
    struct Case {
        int address;
        float value;
        QWidget* indicator;
        const char* shown;
    };
    // Three patterns are shown: one decimal for currents (4.25 to 4.3, 3.96 to 4.0), two decimals
    // for the power factor (0.987 to 0.99) and whole numbers for all others, where 229.5 rounds up
    // to 230. IndPtot and IndQTot are line edits, not labels, hence QWidget.
    const std::vector<Case> cases = {
        {kInIr, 4.25f, Named<QLabel>(*window, "IndIr"), "4.3"},
        {kInIs, 3.96f, Named<QLabel>(*window, "IndIs"), "4.0"},
        {kInIt, 0.04f, Named<QLabel>(*window, "IndIt"), "0.0"},
        {kInVr, 230.4f, Named<QLabel>(*window, "IndVr"), "230"},
        {kInVs, 229.5f, Named<QLabel>(*window, "IndVs"), "230"},
        {kInVt, 231.6f, Named<QLabel>(*window, "IndVt"), "232"},
        {kInP, 2690.0f, Named<QLabel>(*window, "IndP"), "2690"},
        {kInQ, -410.7f, Named<QLabel>(*window, "IndQ"), "-411"},
        {kInCos, 0.987f, Named<QLabel>(*window, "IndCos"), "0.99"},
        {kInF, 49.98f, Named<QLabel>(*window, "IndF"), "50"},
        {kInPr, 978.4f, Named<QLabel>(*window, "IndPr"), "978"},
        {kInQr, 120.5f, Named<QLabel>(*window, "IndQr"), "121"},
        {kInPs, 905.0f, Named<QLabel>(*window, "IndPs"), "905"},
        {kInQs, -300.2f, Named<QLabel>(*window, "IndQs"), "-300"},
        {kInPt, 806.6f, Named<QLabel>(*window, "IndPt"), "807"},
        {kInQt, -231.0f, Named<QLabel>(*window, "IndQt"), "-231"},
        {kInPtot, 12345.6f, Named<QLineEdit>(*window, "IndPtot"), "12346"},
        {kInQTot, 987.4f, Named<QLineEdit>(*window, "IndQTot"), "987"},
        {kInTemp, 36.5f, Named<QLabel>(*window, "IndTemp"), "37"},
    };
    // Unchecked, the display reads the high word first, the order setFloat writes by default.
    Named<QCheckBox>(*window, "cbSwapFloat")->setChecked(false);
    for (const Case& c : cases)
        setFloat(c.address, c.value);
    // One poll is enough because every value has its own register and all are written before it.
    poll();
    for (const Case& c : cases) {
        const auto* label = qobject_cast<QLabel*>(c.indicator);
        // A null label means the indicator is one of the two line edits.
        const QString text = label ? label->text() : qobject_cast<QLineEdit*>(c.indicator)->text();
        EXPECT_EQ(text, inLocale(c.shown, GetParam())) << c.indicator->objectName().toStdString();
    }
    // S holds no separator in either locale, so it is compared without inLocale.
    EXPECT_EQ(Named<QLabel>(*window, "IndS")->text(), "2721");  // sqrt(2690^2 + 411^2) = 2721.2
}

// Rounding to the nearest, halves away from zero, for each of the three
// display patterns.
TEST_P(LiveDisplayLocales, PatternsRoundHalvesAwayFromZero) {
    struct Case {
        float value;
        QLabel* indicator;
        const char* shown;
    };
    // 2.5, 0.25 and 0.125 are exact in binary, so they are true halves that truncation or rounding
    // to even would get wrong; 99.96 carries into a new digit; -0.04 and -0.4 round to zero and
    // must show without a minus sign.
    const Case cases[] = {
        {2.5f, Named<QLabel>(*window, "IndF"), "3"},
        {-2.5f, Named<QLabel>(*window, "IndF"), "-3"},
        {0.5f, Named<QLabel>(*window, "IndF"), "1"},
        {-0.4f, Named<QLabel>(*window, "IndF"), "0"},
        {1.4999f, Named<QLabel>(*window, "IndF"), "1"},
        {1234567.0f, Named<QLabel>(*window, "IndF"), "1234567"},
        {0.25f, Named<QLabel>(*window, "IndIr"), "0.3"},
        {-0.25f, Named<QLabel>(*window, "IndIr"), "-0.3"},
        {99.96f, Named<QLabel>(*window, "IndIr"), "100.0"},
        {-0.04f, Named<QLabel>(*window, "IndIr"), "0.0"},
        {0.125f, Named<QLabel>(*window, "IndCos"), "0.13"},
        {-0.125f, Named<QLabel>(*window, "IndCos"), "-0.13"},
        {0.999f, Named<QLabel>(*window, "IndCos"), "1.00"},
        {-1.0f, Named<QLabel>(*window, "IndCos"), "-1.00"},
    };
    // Maps each indicator to its register so a case writes only the value it tests.
    const std::pair<QLabel*, int> addressOf[] = {{Named<QLabel>(*window, "IndF"), kInF},
                                                 {Named<QLabel>(*window, "IndIr"), kInIr},
                                                 {Named<QLabel>(*window, "IndCos"), kInCos}};
    Named<QCheckBox>(*window, "cbSwapFloat")->setChecked(false);
    for (const Case& c : cases) {
        for (const auto& [label, address] : addressOf)
            if (label == c.indicator)
                setFloat(address, c.value);
        // Each case polls on its own, since the cases for one indicator share one register.
        poll();
        EXPECT_EQ(c.indicator->text(), inLocale(c.shown, GetParam())) << c.value;
    }
}

// S comes from the whole numbers on screen: 1.4 and 1.4 show as 1 and 1,
// so S is 1 (sqrt 2), not 2 (sqrt 3.92 = 1.98).
TEST_P(LiveDisplayLocales, ApparentPowerComesFromTheDisplayedPAndQ) {
    struct Case {
        float p, q;
        const char *shownP, *shownQ, *shownS;
    };
    // -2.5 and 0.4 show as -3 and 0, so S is sqrt(9 + 0) = 3; 3 and -4 give sqrt(9 + 16) = 5.
    const Case cases[] = {
        {1.4f, 1.4f, "1", "1", "1"},
        {3.0f, -4.0f, "3", "-4", "5"},
        {-2.5f, 0.4f, "-3", "0", "3"},
        {0.0f, 0.0f, "0", "0", "0"},
    };
    Named<QCheckBox>(*window, "cbSwapFloat")->setChecked(false);
    for (const Case& c : cases) {
        setFloat(kInP, c.p);
        setFloat(kInQ, c.q);
        poll();
        // P, Q and S are whole numbers, which read the same in both locales.
        EXPECT_EQ(Named<QLabel>(*window, "IndP")->text(), c.shownP);
        EXPECT_EQ(Named<QLabel>(*window, "IndQ")->text(), c.shownQ);
        EXPECT_EQ(Named<QLabel>(*window, "IndS")->text(), c.shownS) << c.p << " " << c.q;
    }
}

using LiveDisplay = LiveFixture;

// A NaN or infinity in P or Q shows as a non-number, S as one too, and the
// rest of the refresh still runs.
TEST_F(LiveDisplay, NonFinitePowerShowsAsNonNumberAndTheRefreshGoesOn) {
    struct Case {
        uint32_t p, q;
        const char *shownP, *shownQ, *shownS;
    };
    // Raw bit patterns, named by the columns beside them: a NaN in either input makes S NAN, an
    // infinity makes S INF even when it is -INF, and NaN with INF still gives NAN.
    const Case cases[] = {
        {0x7FC00000, 0x3F800000, "NAN", "1", "NAN"},   {0x3F800000, 0xFFC00000, "1", "NAN", "NAN"},
        {0x7F800000, 0x00000000, "INF", "0", "INF"},   {0x00000000, 0xFF800000, "0", "-INF", "INF"},
        {0x7FC00000, 0x7F800000, "NAN", "INF", "NAN"},
    };
    Named<QCheckBox>(*window, "cbSwapFloat")->setChecked(false);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        setFloatBits(kInP, c.p);
        setFloatBits(kInQ, c.q);
        // Each later step gets something new to show.
        const bool odd = i % 2 != 0;
        // Odd steps set bit 2 of the status word and bit 0 of the quantity word and even steps
        // clear them, so LEDPrRev and the colour of IndPr flip each step and show the refresh ran
        // past the non-finite values.
        setWord(kInStatusWord, odd ? 0x0004 : 0x0000);
        setWord(kInQuantityStateWord, odd ? 0x0001 : 0x0000);
        // The high byte is the minute in BCD: step i shows minute i + 1 and second 0, a valid BCD
        // digit for all five steps.
        setWord(kInClockMinSec, uint16_t((i + 1) << 8));
        setFloat(kInTemp, float(i + 1));
        poll();
        EXPECT_EQ(Named<QLabel>(*window, "IndP")->text(), c.shownP);
        EXPECT_EQ(Named<QLabel>(*window, "IndQ")->text(), c.shownQ);
        EXPECT_EQ(Named<QLabel>(*window, "IndS")->text(), c.shownS) << c.shownP << " " << c.shownQ;
        EXPECT_EQ(Named<kestro::Lamp>(*window, "LEDPrRev")->isChecked(), odd);
        EXPECT_EQ(colour(Named<QLabel>(*window, "IndPr")),
                  odd ? QColor(Qt::black) : QColor(Qt::red));
        // Only the tail is checked: hour 00 from the untouched weekday-and-hour word, the minute
        // written above, second 00 and ? for the weekday.
        EXPECT_TRUE(Named<QLineEdit>(*window, "edRTC")
                        ->text()
                        .endsWith(QStringLiteral("00:0%1:00, ?").arg(i + 1)))
            << Named<QLineEdit>(*window, "edRTC")->text().toStdString();
        // The temperature changes each step too, one more sign the refresh went on.
        EXPECT_EQ(Named<QLabel>(*window, "IndTemp")->text(), QString::number(i + 1));
    }
}

TEST_F(LiveDisplay, LampsFollowTheStatusWord) {
    struct Case {
        uint16_t statusWord;
        std::vector<const char*> lit;
    };
    // The six fault lamps answer to bits 0, 1 and 10 to 13 (0x3C03); each of the six quantities
    // has a Fwd and a Rev lamp with exactly one lit, and bit 2 turns Pr from Fwd to Rev (0x0004).
    const Case cases[] = {
        {0x0004, {"LEDPrRev", "LEDQrFwd", "LEDPsFwd", "LEDQsFwd", "LEDPtFwd", "LEDQtFwd"}},
        {0x3C03,
         {"LEDPhaseSeqErr", "LEDMissingPhase", "LEDSignalLoss", "LEDLossR", "LEDLossS", "LEDLossT",
          "LEDPrFwd", "LEDQrFwd", "LEDPsFwd", "LEDQsFwd", "LEDPtFwd", "LEDQtFwd"}},
        {0xC3FC,  // every direction reversed; the unused bits light nothing
         {"LEDPrRev", "LEDQrRev", "LEDPsRev", "LEDQsRev", "LEDPtRev", "LEDQtRev"}},
    };
    // Six fault lamps and twelve direction lamps; the count makes sure every lamp missing from a
    // case's list is checked to be off.
    const QList<Lamp*> lamps = window->findChildren<Lamp*>(QRegularExpression("^LED"));
    ASSERT_EQ(lamps.size(), 18);
    for (const Case& c : cases) {
        setWord(kInStatusWord, c.statusWord);
        poll();
        for (const Lamp* lamp : lamps) {
            const std::string name = lamp->objectName().toStdString();
            const bool expectLit = std::find(c.lit.begin(), c.lit.end(), name) != c.lit.end();
            EXPECT_EQ(lamp->isChecked(), expectLit) << std::hex << c.statusWord << " " << name;
        }
    }
}

TEST_F(LiveDisplay, FontColoursFollowTheQuantityStateWord) {
    struct Case {
        uint16_t word;
        std::vector<const char*> black;
    };
    // Only the twelve phase indicators are coloured, red unless their bit is set; bit 3 alone
    // blackens IndQr with IndIr, and bit 8, shared by 0x0124 and 0x0102, blackens IndVt with
    // IndIt.
    const Case cases[] = {
        {0x0000, {}},
        {0x0008, {"IndQr", "IndIr"}},
        {0x0124, {"IndPt", "IndQt", "IndVt", "IndIt"}},
        {0x0102, {"IndPs", "IndVt", "IndIs", "IndIt"}},
        {0xFE00, {}},  // unused bits
        {0x01FF,
         {"IndPr", "IndPs", "IndPt", "IndQr", "IndQs", "IndQt", "IndVr", "IndVs", "IndVt", "IndIr",
          "IndIs", "IndIt"}},
    };
    const QList<QLabel*> phaseIndicators = {
        Named<QLabel>(*window, "IndPr"), Named<QLabel>(*window, "IndPs"),
        Named<QLabel>(*window, "IndPt"), Named<QLabel>(*window, "IndQr"),
        Named<QLabel>(*window, "IndQs"), Named<QLabel>(*window, "IndQt"),
        Named<QLabel>(*window, "IndVr"), Named<QLabel>(*window, "IndVs"),
        Named<QLabel>(*window, "IndVt"), Named<QLabel>(*window, "IndIr"),
        Named<QLabel>(*window, "IndIs"), Named<QLabel>(*window, "IndIt")};
    const QList<QLabel*> uncoloured = {
        Named<QLabel>(*window, "IndP"), Named<QLabel>(*window, "IndQ"),
        Named<QLabel>(*window, "IndS"), Named<QLabel>(*window, "IndCos"),
        Named<QLabel>(*window, "IndF"), Named<QLabel>(*window, "IndTemp")};
    for (const Case& c : cases) {
        setWord(kInQuantityStateWord, c.word);
        poll();
        for (const QLabel* label : phaseIndicators) {
            const std::string name = label->objectName().toStdString();
            const bool black = std::find(c.black.begin(), c.black.end(), name) != c.black.end();
            EXPECT_EQ(colour(label), black ? QColor(Qt::black) : QColor(Qt::red))
                << std::hex << c.word << " " << name;
        }
        // Totals, frequency, power factor and temperature keep the window's own text colour
        // whatever the word holds.
        for (const QLabel* label : uncoloured)
            EXPECT_EQ(colour(label), window->palette().color(QPalette::WindowText))
                << label->objectName().toStdString();
    }
}

TEST_F(LiveDisplay, DeviceClockReadsItsBcdRegisters) {
    struct Case {
        uint16_t minSec, weekdayHour, date, year;
        const char* shown;
    };
    // Each register holds two BCD bytes: minutes and seconds, weekday and hour, day and month. The
    // year shows as "20" followed by the year word in hex, so 0x0126 gives 20126. Weekdays 1, 3
    // and 7 show as Monday, Wednesday and Sunday; 0, 9 and 0xFF show as ?.
    const Case cases[] = {
        {0x3507, 0x0314, 0x0912, 0x0026, "09:12:2026, 14:35:07, Wednesday"},
        {0x3507, 0x0314, 0x0912, 0x0126, "09:12:20126, 14:35:07, Wednesday"},
        {0x0000, 0x0100, 0x3112, 0x0099, "31:12:2099, 00:00:00, Monday"},
        {0x5959, 0x0723, 0x0101, 0x0000, "01:01:2000, 23:59:59, Sunday"},
        // Weekdays without a name.
        {0x0102, 0x0003, 0x0102, 0x0024, "01:02:2024, 03:01:02, ?"},
        {0x0102, 0x0903, 0x0102, 0x0024, "01:02:2024, 03:01:02, ?"},
        {0x0102, 0xFF03, 0x0102, 0x0024, "01:02:2024, 03:01:02, ?"},
    };
    for (const Case& c : cases) {
        setWord(kInClockMinSec, c.minSec);
        setWord(kInClockWeekdayHour, c.weekdayHour);
        setWord(kInClockDate, c.date);
        setWord(kInClockYear, c.year);
        poll();
        EXPECT_EQ(Named<QLineEdit>(*window, "edRTC")->text().toStdString(), c.shown);
    }
}

// The check box changes the word order of every 32-bit value from the next
// refresh on; words and the clock read the same in both orders.
TEST_F(LiveDisplay, SwapWordsChangesTheOrderOfEveryFloat) {
    // Fills the eighteen floats from address 0 to 34, and the temperature, with 50.0. The status,
    // quantity and clock registers hold plain words, which must read the same in either order.
    for (int address = 0; address < 36; address += 2)
        setFloat(address, 50.0f);
    setFloat(kInTemp, 50.0f);
    setWord(kInStatusWord, 0x0004);
    setWord(kInQuantityStateWord, 0x0008);
    setWord(kInClockMinSec, 0x3507);
    setWord(kInClockWeekdayHour, 0x0314);
    setWord(kInClockDate, 0x0912);
    setWord(kInClockYear, 0x0026);
    const QList<QLabel*> wholeNumbers = {
        Named<QLabel>(*window, "IndVr"),  Named<QLabel>(*window, "IndVs"),
        Named<QLabel>(*window, "IndVt"),  Named<QLabel>(*window, "IndP"),
        Named<QLabel>(*window, "IndQ"),   Named<QLabel>(*window, "IndF"),
        Named<QLabel>(*window, "IndPr"),  Named<QLabel>(*window, "IndQr"),
        Named<QLabel>(*window, "IndPs"),  Named<QLabel>(*window, "IndQs"),
        Named<QLabel>(*window, "IndPt"),  Named<QLabel>(*window, "IndQt"),
        Named<QLabel>(*window, "IndTemp")};
    // Checks every indicator at once: the clock, LEDPrRev and the two colours must stay the same
    // in each order while the float texts change.
    auto expectShown = [&](const char* whole, const char* oneDecimal, const char* twoDecimals,
                           const char* s) {
        for (const QLabel* label : wholeNumbers)
            EXPECT_EQ(label->text(), whole) << label->objectName().toStdString();
        EXPECT_EQ(Named<QLineEdit>(*window, "IndPtot")->text(), whole);
        EXPECT_EQ(Named<QLineEdit>(*window, "IndQTot")->text(), whole);
        for (const QLabel* label :
             {Named<QLabel>(*window, "IndIr"), Named<QLabel>(*window, "IndIs"),
              Named<QLabel>(*window, "IndIt")})
            EXPECT_EQ(label->text(), oneDecimal) << label->objectName().toStdString();
        EXPECT_EQ(Named<QLabel>(*window, "IndCos")->text(), twoDecimals);
        EXPECT_EQ(Named<QLabel>(*window, "IndS")->text(), s);
        EXPECT_EQ(Named<QLineEdit>(*window, "edRTC")->text(), "09:12:2026, 14:35:07, Wednesday");
        EXPECT_TRUE(Named<kestro::Lamp>(*window, "LEDPrRev")->isChecked());
        EXPECT_EQ(colour(Named<QLabel>(*window, "IndIr")), QColor(Qt::black));
        EXPECT_EQ(colour(Named<QLabel>(*window, "IndIs")), QColor(Qt::red));
    };

    ASSERT_TRUE(Named<QCheckBox>(*window, "cbSwapFloat")->isChecked());  // as the program starts
    // The box starts checked, so the high-word-first images are read in the wrong order.
    poll();
    // 4248h 0000h read low word first: a denormal near 2.4e-41.
    expectShown("0", "0.0", "0.00", "0");

    Named<QCheckBox>(*window, "cbSwapFloat")->setChecked(false);
    poll();
    // Read high word first the values are 50, and S is sqrt(50² + 50²) = 70.7, shown as 71.
    expectShown("50", "50.0", "50.00", "71");

    // Writes the images low word first and checks the box, so the same 50s come back only if the
    // box reverses the order.
    for (int address = 0; address < 36; address += 2)
        setFloat(address, 50.0f, true);
    setFloat(kInTemp, 50.0f, true);
    Named<QCheckBox>(*window, "cbSwapFloat")->setChecked(true);
    poll();
    expectShown("50", "50.0", "50.00", "71");
}

// The refresh follows InputRegistersValid, not just any processed frame:
// while the input registers fail, the answers to other requests leave the
// indicators as they were, even though Swap Words would show the table
// differently.
TEST_F(LiveDisplay, NothingChangesWhileTheInputRegistersAreNotValid) {
    Named<QCheckBox>(*window, "cbSwapFloat")->setChecked(false);
    setFloat(kInF, 50.0f);
    setFloat(kInIr, 4.2f);
    setWord(kInStatusWord, 0x0004);
    poll();
    // Confirms one valid refresh has run before the input registers start failing.
    ASSERT_EQ(Named<QLabel>(*window, "IndF")->text(), "50");

    // Read Input Registers (function 04h) gets exception code 2; every other request gets a normal
    // reply.
    rig.slave.chooser = [](const SlaveRequest& request) {
        return request.function == 0x04 ? Reply::exceptionCode(2) : Reply::prompt();
    };
    DB_Modbus.HoldingReadCount = 52;
    // Waits until the engine marks the input registers invalid before changing anything the
    // display could show.
    ASSERT_TRUE(rig.runUntil([] { return !DB_Modbus.InputRegistersValid; }, 5000));
    // Checking Swap Words and clearing the status word would both show at a refresh: IndF would
    // read 0 and LEDPrRev would go out.
    Named<QCheckBox>(*window, "cbSwapFloat")->setChecked(true);
    setWord(kInStatusWord, 0x0000);
    // Clears the status log so saw() only finds messages from the polls below.
    rig.status.clear();
    poll();
    poll();
    // Proves answers to 03h were still processed, so the indicators held because of
    // InputRegistersValid, not for want of frames.
    ASSERT_TRUE(rig.status.saw("Valid response received <03h>."));
    ASSERT_FALSE(DB_Modbus.InputRegistersValid);
    EXPECT_EQ(Named<QLabel>(*window, "IndF")->text(), "50");
    EXPECT_EQ(Named<QLabel>(*window, "IndIr")->text(), "4.2");
    EXPECT_TRUE(Named<kestro::Lamp>(*window, "LEDPrRev")->isChecked());

    // Restores normal answers; the first valid refresh then shows what was held back: 50 read low
    // word first becomes 0 and the lamp goes out.
    rig.slave.chooser = nullptr;
    ASSERT_TRUE(rig.runUntil([] { return DB_Modbus.InputRegistersValid; }, 5000));
    EXPECT_EQ(Named<QLabel>(*window, "IndF")->text(), "0");
    EXPECT_FALSE(Named<kestro::Lamp>(*window, "LEDPrRev")->isChecked());
}

// InstallLiveReadings must throw std::logic_error naming the missing cbSwapFloat; FAIL() marks the
// case where it returns normally.
TEST(LiveReadingsBinding, AWindowWithoutTheControlsIsRefused) {
    QWidget bare;
    try {
        InstallLiveReadings(&bare);
        FAIL() << "bound to a window without controls";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("cbSwapFloat"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kestro::test
