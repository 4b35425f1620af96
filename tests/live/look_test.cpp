// The main window as the user sees it with live readings: started the way
// the program starts (port chosen in the selection dialog, the window's own
// poll timer), every value, unit label and lamp must show in full and
// without overlapping. With KESTRO_SCREENSHOT set to a file name the
// window's picture is saved there.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>

#include "modbus/DB_Modbus.h"
#include "platform/Lamp.h"
#include "shell/Comselect.h"
#include "tests/live/InputRegisters.h"
#include "tests/live/LiveFixture.h"
#include "tests/support/Named.h"
#include "tests/support/TextMetrics.h"

namespace kestro::test {
namespace {

// Fixture that starts the main window through the port-selection step with both selection hooks
// replaced, and shows the window before each test.
class LiveLook : public LiveFixture {
  protected:
    void SetUp() override {
        // The probe answers true only for port 1, described as "virtual line"; every other port
        // number probes as absent.
        ComSelectProbe = [](int port) { return PortProbeResult{port == 1, "virtual line"}; };
        // The selection dialog is never run; it reports Accepted as if the user had confirmed it.
        RunComSelect = [](TfrmComSelect&) { return int(QDialog::Accepted); };
        window->show();
    }
    void TearDown() override {
        window->close();
        // Resetting both hooks to nullptr keeps these replacements from reaching tests that run
        // later in the same process.
        ComSelectProbe = nullptr;
        RunComSelect = nullptr;
    }

    // Writes float readings, both status words and the clock words, waits up to 5000 ms for
    // DB_Modbus to report valid input registers, then polls once so the window shows them. An
    // ASSERT failure here only returns from this helper, so the calling test keeps running.
    void showRealisticReadings() {
        const std::pair<int, float> values[] = {
            {kInIr, 4.2f},       {kInIs, 3.9f},     {kInIt, 4.4f},    {kInVr, 230.1f},
            {kInVs, 229.4f},     {kInVt, 231.0f},   {kInP, 2690.0f},  {kInQ, -410.0f},
            {kInCos, 0.98f},     {kInF, 49.98f},    {kInPr, 950.0f},  {kInQr, 120.0f},
            {kInPs, 880.0f},     {kInQs, -300.0f},  {kInPt, 860.0f},  {kInQt, -230.0f},
            {kInPtot, 12345.0f}, {kInQTot, 987.0f}, {kInTemp, 36.0f},
        };
        for (const auto& [address, value] : values)
            setFloat(address, value, true);
        // Only the QsRev status bit is set, which the LEDQsRev check in the test relies on.
        setWord(kInStatusWord, 1u << kStatusQsRev);
        // Every quantity-state bit is set except the one for Vs.
        setWord(kInQuantityStateWord, kQtyAllMask & ~(1u << kQtyVs));
        // The four clock words give edRTC a text, which is checked for fit below.
        setWord(kInClockMinSec, 0x3507);
        setWord(kInClockWeekdayHour, 0x0314);
        setWord(kInClockDate, 0x0912);
        setWord(kInClockYear, 0x0026);
        ASSERT_TRUE(rig.runUntil([] { return DB_Modbus.InputRegistersValid; }, 5000));
        poll();
    }
};

// Builds a failure message from the object name and the geometry as "(x,y wxh)", in parent
// coordinates.
std::string describe(const QWidget* widget) {
    const QRect g = widget->geometry();
    return widget->objectName().toStdString() + QStringLiteral(" (%1,%2 %3x%4)")
                                                    .arg(g.x())
                                                    .arg(g.y())
                                                    .arg(g.width())
                                                    .arg(g.height())
                                                    .toStdString();
}

// Measures the text in the widget's own font; a text exactly as wide as the room still fits.
bool fits(const QWidget* widget, const QString& text, int room) {
    return widget->fontMetrics().horizontalAdvance(text) <= room;
}

TEST_F(LiveLook, RealisticReadingsShowInFullAndApart) {
    if (!TextCanBeMeasured())
        GTEST_SKIP() << kNoFontToMeasure;
    showRealisticReadings();
    ASSERT_EQ(Named<QLabel>(*window, "IndVr")->text(), "230");
    // 2721 is sqrt(2690² + 410²) ≈ 2721.06, shown as a whole number.
    ASSERT_EQ(Named<QLabel>(*window, "IndS")->text(), "2721");
    ASSERT_TRUE(Named<kestro::Lamp>(*window, "LEDQsRev")->isChecked());

    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QString name = label->objectName();
        EXPECT_TRUE(fits(label, label->text(), label->contentsRect().width()))
            << name.toStdString() << " \"" << label->text().toStdString() << "\"";
    }
    for (const QLineEdit* edit :
         {Named<QLineEdit>(*window, "IndPtot"), Named<QLineEdit>(*window, "IndQTot"),
          Named<QLineEdit>(*window, "edRTC")}) {
        // Room is the width less a default frame on each side and 4 more pixels: for a width of
        // 100 and a frame of 2, 100 - 4 - 4 = 92.
        const int room =
            edit->width() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
        EXPECT_TRUE(fits(edit, edit->text(), room))
            << describe(edit) << " \"" << edit->text().toStdString() << "\" needs "
            << edit->fontMetrics().horizontalAdvance(edit->text()) << " of " << room;
    }

    // Indicators, unit labels and lamps of one group must not cover each other.
    for (const QGroupBox* group : window->findChildren<QGroupBox*>()) {
        // Only direct children are compared, so all geometries share the group's coordinate
        // system.
        QList<QWidget*> parts;
        for (QWidget* child : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                parts.append(child);
        // Each pair is checked once: n visible parts give n(n-1)/2 checks.
        for (int i = 0; i < parts.size(); ++i)
            for (int j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                    << describe(parts[i]) << " and " << describe(parts[j]);
    }
    // Every lamp named with the LED prefix must be visible and at least as wide as its lamp.
    for (const Lamp* lamp : window->findChildren<Lamp*>(QRegularExpression("^LED"))) {
        EXPECT_TRUE(lamp->isVisible()) << lamp->objectName().toStdString();
        EXPECT_GE(lamp->width(), lamp->lampSize()) << lamp->objectName().toStdString();
    }

    // An unset variable yields an empty string, so no picture is saved.
    const QString file = qEnvironmentVariable("KESTRO_SCREENSHOT");
    if (!file.isEmpty()) {
        // QPixmap::save picks the image format from the file's suffix and returns false if writing
        // fails.
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
    }
}

}  // namespace
}  // namespace kestro::test
