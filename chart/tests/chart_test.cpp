// Charts of a made-up history: scales, the terminal chart at several sizes,
// and the SVG picture as a browser shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "chart/series.h"
#include "chart/svg_chart.h"
#include "chart/terminal_chart.h"
#include "png_image.h"
#include "quotes/quote_date.h"
#include "tests/support/temp_dir.h"

namespace chart {
namespace {

namespace fs = std::filesystem;

int32_t Day(int y, int m, int d) {
    int32_t day = 0;
    EXPECT_TRUE(quotes::DayOf({y, m, d}, day)) << y << "-" << m << "-" << d;
    return day;
}

// A price that rises steadily over a year of days, a range of 2 around it.
Series Rising(const std::string& name, double start, double perDay) {
    Series s{name, {}};
    for (int i = 0; i < 365; ++i) {
        const double close = start + perDay * i;
        s.points.push_back({Day(2023, 1, 1) + i, close + 1, close - 1, close, 1000.0 + i});
    }
    return s;
}

ChartData Data(std::vector<Series> series) {
    ChartData data;
    EXPECT_TRUE(MakeChartData(std::move(series), data));
    return data;
}

// Display cells of a UTF-8 line without escape sequences: every character
// the chart uses is one cell wide.
int Cells(const std::string& line) {
    int cells = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\033') {
            while (i < line.size() && line[i] != 'm') ++i;
            continue;
        }
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++cells;
    }
    return cells;
}

TEST(ChartScale, TicksAreRoundNumbersCoveringTheRange) {
    struct Case {
        double lo, hi;
        int most;
        double step;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {112.3, 139.9, 4, 10, {"120", "130"}},
        {0.52, 0.97, 5, 0.1, {"0.6", "0.7", "0.8", "0.9"}},
        {90, 131, 6, 10, {"90", "100", "110", "120", "130"}},
        {-3, 3, 3, 2, {"-2", "0", "2"}},
    };
    for (const Case& c : cases) {
        double step = 0;
        std::vector<std::string> labels;
        for (double t : Ticks(c.lo, c.hi, c.most, step)) labels.push_back(TickLabel(t, step));
        EXPECT_DOUBLE_EQ(step, c.step) << c.lo << ".." << c.hi;
        EXPECT_EQ(labels, c.labels) << c.lo << ".." << c.hi;
    }
    EXPECT_EQ(ShortVolume(950), "950");
    EXPECT_EQ(ShortVolume(3400), "3.4K");
    EXPECT_EQ(ShortVolume(12500), "12K");
    EXPECT_EQ(ShortVolume(112'400'000), "112M");
}

TEST(ChartScale, SeveralIssuesAreComparedFromOneHundred) {
    const ChartData data = Data({Rising("A", 50, 0.1), Rising("B", 200, -0.2)});
    EXPECT_TRUE(data.compared);
    EXPECT_DOUBLE_EQ(data.series[0].points.front().close, 100);
    EXPECT_DOUBLE_EQ(data.series[1].points.front().close, 100);
    EXPECT_NEAR(data.series[0].points.back().close, 100 * (50 + 36.4) / 50, 1e-9);
    EXPECT_NEAR(data.priceLo, 100 * (200 - 72.8) / 200, 1e-9);
    EXPECT_EQ(data.volumeHi, 0);  // no volume in a comparison

    Series clipped = Rising("A", 50, 0.1);
    Clip(clipped, Day(2023, 3, 1), Day(2023, 3, 31));
    ASSERT_EQ(clipped.points.size(), 31u);
    EXPECT_EQ(clipped.points.front().day, Day(2023, 3, 1));
    ChartData none;
    Clip(clipped, Day(2030, 1, 1), std::nullopt);
    EXPECT_FALSE(MakeChartData({clipped}, none));
}

// Both forms of the chart: UTF-8 (the close in braille, U+2800-28FF: E2 A0-A3
// ..; block bars) and ASCII, where the character set is not UTF-8.
struct Form {
    ChartGlyphs glyphs;
    const char* close;       // what a cell of the close line begins with
    const char* fullVolume;  // a full cell of a volume bar
    const char* axes;        // the date axis begins with these
    const char* legend;      // the marks of two compared issues
    const char* firstMark;
    const char* secondMark;
};
const Form kForms[] = {
    {ChartGlyphs::Utf8, "\xE2\xA0", "█", "└┬──", "• UP  + DOWN", "•", "+"},
    {ChartGlyphs::Ascii, "*", "#", "++--", "@ UP  & DOWN", "@", "&"},
};

bool AllAscii(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
        for (char c : l) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        }
    }
    return true;
}

TEST(TerminalChart, FitsEverySizeAndRisesToTheRight) {
    const ChartData data = Data({Rising("ACME", 100, 0.1)});
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.glyphs == ChartGlyphs::Utf8 ? "UTF-8" : "ASCII");
        for (TerminalSize size : {TerminalSize{80, 24}, TerminalSize{132, 42}, TerminalSize{40, 12},
                                  TerminalSize{20, 5}}) {
            SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
            const std::vector<std::string> lines =
                DrawTerminalChart(data, size, false, form.glyphs);
            const TerminalSize drawn{std::max(size.columns, kSmallestChart.columns),
                                     std::max(size.rows, kSmallestChart.rows)};
            ASSERT_EQ(static_cast<int>(lines.size()), drawn.rows);
            for (const std::string& line : lines) {
                EXPECT_LE(Cells(line), drawn.columns) << line;
                EXPECT_EQ(line.find('\033'), std::string::npos) << "no colour asked for";
            }
            EXPECT_EQ(AllAscii(lines), form.glyphs == ChartGlyphs::Ascii);
            EXPECT_TRUE(lines.front().starts_with("ACME  2023-01-01 to 2023-12-31"));
            EXPECT_NE(lines.back().find("2023-01-01"), std::string::npos) << lines.back();
            EXPECT_NE(lines[lines.size() - 2].find(form.axes), std::string::npos);
            // The close line is lowest at the left and highest at the right.
            int leftRow = -1, rightRow = -1;
            for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
                const std::string& l = lines[static_cast<size_t>(row)];
                const size_t first = l.find(form.close);
                if (first == std::string::npos) continue;
                if (rightRow < 0) rightRow = row;
                leftRow = row;
            }
            ASSERT_GE(rightRow, 1);
            EXPECT_GT(leftRow, rightRow);
            const auto& top = lines[static_cast<size_t>(rightRow)];
            const auto& bottom = lines[static_cast<size_t>(leftRow)];
            EXPECT_GT(top.find(form.close), bottom.find(form.close)) << top << "\n" << bottom;
        }
        // Volume bars under the prices; colour only when asked for.
        const std::vector<std::string> coloured =
            DrawTerminalChart(data, {80, 24}, true, form.glyphs);
        std::string all;
        for (const std::string& l : coloured) all += l + "\n";
        EXPECT_NE(all.find(form.fullVolume), std::string::npos);
        EXPECT_NE(all.find("\033[1;36m"), std::string::npos);
        EXPECT_EQ(AllAscii(coloured), form.glyphs == ChartGlyphs::Ascii);
    }
}

TEST(TerminalChart, ComparedIssuesHaveTheirOwnMarks) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.glyphs == ChartGlyphs::Utf8 ? "UTF-8" : "ASCII");
        const std::vector<std::string> lines = DrawTerminalChart(
            Data({Rising("UP", 50, 0.1), Rising("DOWN", 50, -0.1)}), {80, 24}, false, form.glyphs);
        EXPECT_NE(lines.front().find(form.legend), std::string::npos) << lines.front();
        // UP ends at the top right, DOWN at the bottom right.
        EXPECT_NE(lines[1].find(form.firstMark), std::string::npos) << lines[1];
        EXPECT_NE(lines[lines.size() - 3].find(form.secondMark), std::string::npos);
        EXPECT_EQ(AllAscii(lines), form.glyphs == ChartGlyphs::Ascii);
    }
}

TEST(SvgChart, IsStandaloneAndDescribesItself) {
    const std::string svg = DrawSvgChart(Data({Rising("AT&T", 100, 0.1)}), {});
    EXPECT_NE(svg.find("<title id=\"title\">AT&amp;T  2023-01-01 to 2023-12-31</title>"),
              std::string::npos);
    EXPECT_NE(svg.find("<desc id=\"desc\">Daily closing price of AT&amp;T"), std::string::npos);
    EXPECT_NE(svg.find("aria-labelledby=\"title desc\""), std::string::npos);
    for (const char* label : {">Price<", ">Volume<", ">Date<", ">2023-01-01<", ">2023-12-31<"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
    // Nothing from outside: no links, no URLs but the namespace.
    EXPECT_EQ(svg.find("href"), std::string::npos);
    EXPECT_EQ(svg.find("url("), std::string::npos);
    EXPECT_EQ(svg.find("http://", svg.find("xmlns") + 40), std::string::npos);
}

// The picture as headless Chromium shows it: the close line's colour lies
// inside the price panel, along its whole width, low at the left and high at
// the right as the prices are.
TEST(SvgChart, ChromiumShowsTheCloseLineWhereThePricesAre) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "chromium is not installed";
    }
    tally_test::TempDir tmp;
    const SvgSize size{800, 600};
    const fs::path svg =
        tmp.write("chart.svg", DrawSvgChart(Data({Rising("ACME", 100, 0.1)}), size));
    const fs::path png = tmp.path() / "chart.png";
    const std::string command =
        "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
        "--user-data-dir='" +
        (tmp.path() / "profile").string() + "' --screenshot='" + png.string() +
        "' --window-size=800,600 'file://" + svg.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(png, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    testing::Image image;
    ASSERT_TRUE(testing::DecodePng(bytes.str(), image));
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 600);

    // #1f5fbf, give or take the smoothing of its edges.
    auto isLine = [&](int x, int y) {
        const uint8_t* p = image.at(x, y);
        return std::abs(p[0] - 0x1f) < 40 && std::abs(p[1] - 0x5f) < 40 &&
               std::abs(p[2] - 0xbf) < 40;
    };
    const SvgPlotArea panel = PricePanel(size);
    int inside = 0, outside = 0;
    double leftY = 0, rightY = 0;
    int leftN = 0, rightN = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!isLine(x, y)) continue;
            const bool within = x >= panel.left - 2 && x <= panel.right + 2 && y >= panel.top - 2 &&
                                y <= panel.bottom + 2;
            ++(within ? inside : outside);
            if (within && x < panel.left + 40) leftY += y, ++leftN;
            if (within && x > panel.right - 40) rightY += y, ++rightN;
        }
    }
    // A 2-pixel line across about 700 pixels, rising by most of the panel.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
    ASSERT_GT(leftN, 20);
    ASSERT_GT(rightN, 20);
    EXPECT_GT(leftY / leftN, panel.bottom - 60);
    EXPECT_LT(rightY / rightN, panel.top + 60);
}

}  // namespace
}  // namespace chart
