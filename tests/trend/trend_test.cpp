// The trend window offscreen, fed through a readings feed: the quantities
// chosen with their axes, a gap drawn as a gap, pause, the read-out and the
// PNG export; and the history it keeps.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>

#include <qcustomplot.h>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "tests/support/Named.h"
#include "tests/support/ScriptedInteraction.h"
#include "tools/trend/TrendWindow.h"

namespace kestro::test {
namespace {

// Epoch milliseconds. The chart and history compare times in seconds, so every expected time is
// written as kStartMs / 1000.0 plus an offset.
constexpr int64_t kStartMs = 1765460100000;  // a whole minute

// A reading at `seconds` after the start with Vr, Ir and Is as given.
ReadingSnapshot reading(double seconds, float vr = 230.0f, float ir = 4.0f, float is = 5.0f) {
    // Only Vr, Ir and Is are set, indexed by the Quantity cast to size_t. Every other quantity
    // keeps what ReadingSnapshot starts with.
    ReadingSnapshot s;
    s.values[static_cast<size_t>(Quantity::Vr)] = vr;
    s.values[static_cast<size_t>(Quantity::Ir)] = ir;
    s.values[static_cast<size_t>(Quantity::Is)] = is;
    // Milliseconds are truncated from seconds * 1000, so 30.5 s gives 30500. The second field
    // matches the one missed() uses, so readings and misses sit on one clock.
    s.taken = TimeStamp{kStartMs + int64_t(seconds * 1000), 3600};
    return s;
}

MissedReading missed(double seconds) {
    return {TimeStamp{kStartMs + int64_t(seconds * 1000), 3600}, "No response from slave device."};
}

// The run is a reading at 0 s, misses at 2 s and 4 s, a repeat at 5 s marked not new, and a new
// reading at 6 s. It must leave three samples: the first reading, one break for both misses, and
// the 6 s reading. The repeat is not stored.
TEST(TrendHistory, KeepsReadingsAndOneBreakPerRunOfMissedReadings) {
    TrendHistory history;
    history.readingTaken(reading(0));
    history.readingMissed(missed(2));
    history.readingMissed(missed(4));
    ReadingSnapshot repeated = reading(5);
    repeated.newReading = false;  // the refresh after a write
    history.readingTaken(repeated);
    history.readingTaken(reading(6, 231.0f));
    ASSERT_EQ(history.samples().size(), 3u);
    EXPECT_FALSE(history.samples()[0].isBreak);
    EXPECT_TRUE(history.samples()[1].isBreak);
    // A break carries NaN for its values, and the chart needs that to leave a hole in the line.
    EXPECT_TRUE(std::isnan(history.samples()[1].value(Quantity::Vr)));
    EXPECT_EQ(history.samples()[2].value(Quantity::Vr), 231.0f);
    EXPECT_EQ(history.nearest(kStartMs / 1000.0 + 1.0)->time, kStartMs / 1000.0);
    // The 6 s reading is nearest to 5 s, which also shows the repeat at 5 s was never kept. At 2.9
    // s the break from the missed run wins over both readings.
    EXPECT_EQ(history.nearest(kStartMs / 1000.0 + 5.0)->time, kStartMs / 1000.0 + 6.0);
    EXPECT_TRUE(history.nearest(kStartMs / 1000.0 + 2.9)->isBreak);
}

// Minutes 0 to 1500 are 1501 readings over 25 hours. The oldest kept sample is minute 60, exactly
// 86400 s before the newest, so trimming is measured back from the newest sample.
TEST(TrendHistory, KeepsTwentyFourHours) {
    TrendHistory history;
    for (int minute = 0; minute <= 25 * 60; ++minute)
        history.readingTaken(reading(minute * 60.0));
    ASSERT_FALSE(history.samples().empty());
    const double newest = history.samples().back().time;
    EXPECT_EQ(newest - history.samples().front().time, 24 * 3600.0);
}

class TrendWindowTest : public ::testing::Test {
  protected:
    // Runs after every member is built, so each publish lands in history, the same object the
    // window draws from.
    TrendWindowTest() { feed.subscribe(history); }
    void SetUp() override {
        window.resize(900, 600);
        window.show();
    }
    // Publishes readings every 2 s from 0 to 60 s, 31 in all. With a gap, 30 to 38 s are skipped
    // (five readings) and a single miss at 30.5 s is published in their place, leaving 26 readings
    // and one break.
    void feedMinute(bool withGap) {
        for (int s = 0; s <= 60; s += 2) {
            if (withGap && s >= 30 && s < 40) {
                if (s == 30)
                    feed.publish(missed(30.5));
                continue;
            }
            feed.publish(reading(s));
        }
    }

    ScriptedInteraction interaction;
    ReadingsFeed feed;
    TrendHistory history;
    // Declared after history, so it is built after the history it refers to and destroyed before
    // it.
    TrendWindow window{history};
};

TEST_F(TrendWindowTest, ChosenQuantitiesShareAnAxisPerUnit) {
    feedMinute(false);
    // Nothing is plotted until a quantity is checked, even with a full minute of data in history.
    EXPECT_EQ(Named<QCustomPlot>(window, "chart")->graphCount(), 0);
    window.checkBoxOf(Quantity::Ir)->setChecked(true);
    window.checkBoxOf(Quantity::Vr)->setChecked(true);
    window.checkBoxOf(Quantity::Is)->setChecked(true);
    ASSERT_EQ(Named<QCustomPlot>(window, "chart")->graphCount(), 3);
    // Axes are looked up by unit text, so Ir and Is must share the "A" axis while Vr gets its own.
    QCPAxis* amperes = window.axisOf("A");
    QCPAxis* volts = window.axisOf("V");
    ASSERT_NE(amperes, nullptr);
    ASSERT_NE(volts, nullptr);
    EXPECT_NE(amperes, volts);
    EXPECT_EQ(amperes->label(), "A");
    EXPECT_EQ(volts->label(), "V");
    EXPECT_EQ(window.graphOf(Quantity::Ir)->valueAxis(), amperes);
    EXPECT_EQ(window.graphOf(Quantity::Is)->valueAxis(), amperes);
    EXPECT_EQ(window.graphOf(Quantity::Vr)->valueAxis(), volts);
    // 31 points, one per reading of feedMinute(false).
    EXPECT_EQ(window.graphOf(Quantity::Ir)->data()->size(), 31);
    // Each axis spans what its graphs show.
    EXPECT_TRUE(amperes->range().contains(4.0) && amperes->range().contains(5.0));
    // A bound under 10 with data at 4 A and 5 A shows the axis is fitted to what its graphs show.
    EXPECT_LT(amperes->range().upper, 10.0);
    EXPECT_TRUE(volts->range().contains(230.0));

    // Unchecking the only volt quantity removes its graph and the V axis as well.
    window.checkBoxOf(Quantity::Vr)->setChecked(false);
    EXPECT_EQ(window.graphOf(Quantity::Vr), nullptr);
    EXPECT_EQ(window.axisOf("V"), nullptr);
    EXPECT_EQ(Named<QCustomPlot>(window, "chart")->graphCount(), 2);
    EXPECT_EQ(window.checkBoxOf(Quantity::Temperature)->text(), QString::fromUtf8("\u00B0C"));
}

// Along the line of a constant 230 V the chart shows the graph's colour
// before and after the gap, and none within it.
TEST_F(TrendWindowTest, AGapIsDrawnAsAGap) {
    feedMinute(true);
    window.checkBoxOf(Quantity::Vr)->setChecked(true);
    QCPGraph* graph = window.graphOf(Quantity::Vr);
    // The x range is fixed to the fed minute so that coordToPixel maps each second onto the
    // rendered image.
    Named<QCustomPlot>(window, "chart")->xAxis->setRange(kStartMs / 1000.0, kStartMs / 1000.0 + 60);
    Named<QCustomPlot>(window, "chart")->replot();
    const QImage image = Named<QCustomPlot>(window, "chart")->toPixmap().toImage();
    const int y = int(std::lround(graph->valueAxis()->coordToPixel(230.0)));
    auto lineAt = [&](double seconds) {
        const int x = int(std::lround(
            Named<QCustomPlot>(window, "chart")->xAxis->coordToPixel(kStartMs / 1000.0 + seconds)));
        // Five pixel rows around the 230 V line are searched. A pixel counts only when its hue is
        // within 20 of the pen's and its saturation exceeds 100, so grey grid lines and the white
        // background do not match.
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = image.pixelColor(x, y + dy);
            if (std::abs(c.hue() - graph->pen().color().hue()) < 20 && c.saturation() > 100)
                return true;
        }
        return false;
    };
    // 27 s lies between the readings at 26 s and 28 s, still before the break. 31, 34 and 37 s
    // fall inside the skipped span.
    for (double s : {5.0, 15.0, 27.0, 45.0, 55.0})
        EXPECT_TRUE(lineAt(s)) << s << " s";
    for (double s : {31.0, 34.0, 37.0})
        EXPECT_FALSE(lineAt(s)) << s << " s";

    // Near 31 s the nearest sample is the break, which reads "no reading". At 10 s the constant
    // 230 V is written without decimals.
    EXPECT_TRUE(window.readout(kStartMs / 1000.0 + 31.0).endsWith("no reading"));
    EXPECT_TRUE(window.readout(kStartMs / 1000.0 + 10.0).endsWith("Vr 230 V"))
        << window.readout(kStartMs / 1000.0 + 10.0).toStdString();
}

TEST_F(TrendWindowTest, WhilePausedReadingsArriveButTheViewStays) {
    // Checked before feeding, so the graph and the x range follow each incoming reading.
    window.checkBoxOf(Quantity::Vr)->setChecked(true);
    feedMinute(false);
    const QCPRange before = Named<QCustomPlot>(window, "chart")->xAxis->range();
    // The view ends at the newest sample (60 s) and by default spans 300 s.
    EXPECT_EQ(before.upper, kStartMs / 1000.0 + 60);
    EXPECT_EQ(before.size(), 300.0);  // 5 minutes
    Named<QPushButton>(window, "pauseButton")->click();
    EXPECT_EQ(Named<QPushButton>(window, "pauseButton")->text(), "&Resume");
    feed.publish(reading(62));
    // While paused, data still reaches the graph (32 points) but the visible range is left as it
    // was.
    EXPECT_EQ(Named<QCustomPlot>(window, "chart")->xAxis->range(), before);
    EXPECT_EQ(window.graphOf(Quantity::Vr)->data()->size(), 32);
    Named<QPushButton>(window, "pauseButton")->click();
    // Resuming jumps the view to the newest sample, the one at 62 s that arrived while paused.
    EXPECT_EQ(Named<QCustomPlot>(window, "chart")->xAxis->range().upper, kStartMs / 1000.0 + 62);
    Named<QComboBox>(window, "spanBox")->setCurrentIndex(2);
    EXPECT_EQ(Named<QCustomPlot>(window, "chart")->xAxis->range().size(), 24 * 3600.0);
}

TEST_F(TrendWindowTest, ExportsTheChartAsPng) {
    QTemporaryDir folder;
    const QString path = folder.filePath("trend.png");
    window.checkBoxOf(Quantity::Ir)->setChecked(true);
    feedMinute(true);
    // The scripted file dialog will answer with this path.
    interaction.files = {path};
    Named<QPushButton>(window, "exportButton")->click();
    ASSERT_EQ(interaction.dialogs.size(), 1u);
    EXPECT_TRUE(interaction.dialogs[0].fileName.endsWith(".png"));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The export has the chart widget's pixel size.
    EXPECT_EQ(image.size(), Named<QCustomPlot>(window, "chart")->size());
    // An empty message list means no error was shown during export.
    EXPECT_TRUE(interaction.messages.empty());

    // Only when this variable names a file is a window grab saved there, with Vr added to the
    // chart.
    const QString shot = qEnvironmentVariable("KESTRO_TREND_SCREENSHOT");
    if (!shot.isEmpty()) {
        window.checkBoxOf(Quantity::Vr)->setChecked(true);
        window.grab().save(shot);
    }
}

}  // namespace
}  // namespace kestro::test
