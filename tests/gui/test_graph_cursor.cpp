// The graph cursor as the user moves it: dragged with the mouse or stepped with the arrow keys,
// always on a whole record number within the plotted records, each move reported as a commit.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>

#include <vector>

#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiBuild.h"
#include "platform/UiInput.h"

namespace {

constexpr int G = 2;
std::vector<int> commits;
int recordGraph(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) commits.push_back(event);
    return 0;
}
void buildGraph(PanelBuilder &b) { b.graph(G, "Graph", recordGraph); }

int key(int qtKey) { return VAL_OTHER_KEY_BASE + (qtKey & 0xFFFF); }

class GraphCursor : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterPanelResource("CursorTest.uir", 1, buildGraph);
        panel_ = LoadPanel(0, "CursorTest.uir", 1);
        ASSERT_GT(panel_, 0);
        std::vector<double> y(50);
        for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<double>(i) * 2;
        ASSERT_GT(PlotY(panel_, G, y.data(), 50, VAL_CONNECTED_POINTS, VAL_SOLID, 0xFF0000), 0);
        SetGraphCursor(panel_, G, 1, 10, 0);
        commits.clear();
    }
    double cursor() const {
        double x = -1, y = -1;
        GetGraphCursor(panel_, G, 1, x, y);
        return x;
    }
    int panel_ = 0;
};

TEST_F(GraphCursor, ArrowKeysStopAtTheFirstAndLastRecord) {
    struct {
        double from;
        int qtKey;
        double at;
    } steps[] = {{10, Qt::Key_Left, 9},
                 {48, Qt::Key_Right, 49},
                 {49, Qt::Key_Right, 49},
                 {0, Qt::Key_Left, 0},
                 {1, Qt::Key_Left, 0}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.from);
        SetGraphCursor(panel_, G, 1, s.from, 0);
        ASSERT_EQ(UserKey(panel_, G, key(s.qtKey)), 0);
        EXPECT_EQ(cursor(), s.at);
    }
    EXPECT_EQ(commits.size(), std::size(steps));

    // Other keys leave the cursor where it is.
    UserKey(panel_, G, 'a');
    UserKey(panel_, G, key(Qt::Key_Up));
    EXPECT_EQ(cursor(), 0);
    EXPECT_EQ(commits.size(), std::size(steps));
}

TEST_F(GraphCursor, MouseDragSnapsToRecordsAndCommitsOnRelease) {
    DisplayPanel(panel_);
    auto *plot = PanelWidget(panel_)->findChild<QCustomPlot *>();
    ASSERT_NE(plot, nullptr);
    plot->resize(600, 400);
    plot->replot();
    const double py = plot->yAxis->coordToPixel(50);
    auto at = [&](double record) { return QPointF(plot->xAxis->coordToPixel(record), py); };
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, pos, plot->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(plot, &e);
    };

    send(QEvent::MouseButtonPress, at(20.3), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(cursor(), 20);
    send(QEvent::MouseMove, at(31.6), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(cursor(), 32);
    EXPECT_TRUE(commits.empty());  // still dragging
    send(QEvent::MouseButtonRelease, at(35.2), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(cursor(), 35);
    EXPECT_EQ(commits.size(), 1u);

    // Dragged past the last record, it stops there.
    send(QEvent::MouseButtonPress, at(40), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(75), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(cursor(), 49);
    EXPECT_EQ(commits.size(), 2u);

    // A move without a pressed button is no drag.
    send(QEvent::MouseMove, at(5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(cursor(), 49);
}

}  // namespace
