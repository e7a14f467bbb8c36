// The tablet window under Xvfb: synthetic tablet events from a pen calibrate the default sheet and a tap
// on its printed play button starts playback; the sheet prints to a PDF file at its true size.

#include "ui/input/sheet_painter.h"
#include "ui/input/sheet_printer.h"
#include "ui/input/tablet_studio.h"
#include "ui/input/tablet_window.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform_headless.h"
#include "input/joystick_profile.h"
#include "model/object_data.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointingDevice>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabletEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace qv {
namespace {

// Fake playback that records, in order, every command passed to RunCommand. It reports a fixed 100
// frames and ignores frame and speed changes, so the tests can only observe commands.
struct TRecordingPlayback : ITabletPlayback {
    std::vector<int> commands;
    int32_t FrameCount() const override { return 100; }
    void SetCurrentFrame(int32_t) override {}
    void SetSpeed(int32_t, bool) override {}
    void RunCommand(int command) override { commands.push_back(command); }
};

// Absolute path of the shipped A5 sheet description, resolved against the source tree so the tests
// do not depend on the working directory.
std::string DefaultSheet() {
    return (qvtest::SourceDir() / "data/tabletSheets/genericA5_Nr1.xml").string();
}

// Hands out one device per pointer type, created on first request and cached in a static map for
// the whole run, so every event of a type carries the same device pointer. The id 4242 plus the
// type's value keeps the ids of different types apart.
const QPointingDevice* Device(QPointingDevice::PointerType type) {
    static std::map<int, QPointingDevice*> devices;
    QPointingDevice*& d = devices[static_cast<int>(type)];
    if (!d)
        d = new QPointingDevice("Test pen", 4242 + static_cast<int>(type), QInputDevice::DeviceType::Stylus,
                                type, QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                                1, 3);
    return d;
}

// Builds a tablet event at a window position, with its global position mapped from the widget. The
// acting button is none for moves and left otherwise, and the held buttons are none for a release
// and left otherwise. sendEvent delivers it synchronously, so the tablet's state can be checked on
// the next line.
void Send(QWidget& w, QEvent::Type type, QPointF pos, double pressure,
          QPointingDevice::PointerType pointer = QPointingDevice::PointerType::Pen) {
    QTabletEvent e(type, Device(pointer), pos, w.mapToGlobal(pos), pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                   type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                   type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(&w, &e);
}

// A press at 0.8 pressure followed by a zero-pressure release at the same point.
void Tap(QWidget& w, QPointF pos) {
    Send(w, QEvent::TabletPress, pos, 0.8);
    Send(w, QEvent::TabletRelease, pos, 0.0);
}

TEST(TabletWindow, PenCalibratesTheSheetAndItsPlayButtonStartsPlayback) {
    TLog log;
    TRecordingPlayback playback;
    TTablet tablet(TTabletServices{.log = &log, .playback = &playback});
    tablet.enabled = true;
    tablet.sheetName = DefaultSheet();
    TTabletWindow window(tablet);
    window.resize(1000, 720);
    window.show();
    tablet.Initialise(true, &window);
    ASSERT_TRUE(tablet.LoadSheet());
    // Tablet coordinates are the window's pixels times kUnitsPerPixel, so the extents follow the
    // window's width of 1000.
    EXPECT_EQ(tablet.Extents().width, window.width() * TTabletWindow::kUnitsPerPixel);
    EXPECT_STREQ(tablet.StatusKey(), "TabletNeedsCalibration");

    // The sheet lies at 4 pixels per millimetre with its outer corner at (50, 60): its marks are 5 mm in.
    const double k = 4;
    // at() maps sheet millimetres to window pixels: at(5, 5) is (70, 80) and at(205, 143) is (870,
    // 632).
    const QPointF corner(50, 60);
    auto at = [&](double xMm, double yMm) { return corner + QPointF(xMm * k, yMm * k); };
    tablet.StartCalibration();
    window.Refresh();
    // 205 and 143 are the A5 sheet's 210 by 148 mm less the 5 mm inset of its marks.
    Tap(window, at(205, 143)); // bottom-right first: either order calibrates
    Tap(window, at(5, 5));
    ASSERT_EQ(tablet.State(), tsCalibrated);
    // The calibrated scale is tablet units per sheet millimetre: 4 pixels per mm times the units
    // per pixel.
    EXPECT_NEAR(tablet.ScaleX(), k * TTabletWindow::kUnitsPerPixel, 1e-9);
    EXPECT_NEAR(tablet.ScaleY(), k * TTabletWindow::kUnitsPerPixel, 1e-9);

    // The play button: (92, 2) + 16 x 14 inside the 10 mm margin.
    Send(window, QEvent::TabletPress, at(10 + 100, 10 + 9), 0.7);
    // The button's command is not run on the press, only on the release that follows.
    EXPECT_TRUE(playback.commands.empty());
    Send(window, QEvent::TabletRelease, at(10 + 100, 10 + 9), 0.0);
    // The centre of the play button is (92 + 8, 2 + 7) = (100, 9), offset by the 10 mm margin to
    // (110, 19) on the sheet.
    EXPECT_EQ(playback.commands, std::vector<int>{jcPlay});
    // A light touch below the threshold presses nothing; the eraser is cursor 2.
    Send(window, QEvent::TabletPress, at(10 + 64, 10 + 9), 0.1, QPointingDevice::PointerType::Eraser);
    EXPECT_FALSE(tablet.Pen().pressed);
    EXPECT_EQ(tablet.Pen().cursor, 2);
    Send(window, QEvent::TabletRelease, at(10 + 64, 10 + 9), 0.0, QPointingDevice::PointerType::Eraser);
    // Still only the play command from the pen: the light eraser touch and its release added none.
    EXPECT_EQ(playback.commands.size(), 1u);

    // A hovering move over the play button, then a refresh and an event pass so the window is
    // painted before the optional screenshot.
    Send(window, QEvent::TabletMove, at(10 + 100, 10 + 9), 0.0);
    window.Refresh();
    QApplication::processEvents();
    // Saved only when the variable names a file; the test passes either way.
    if (const char* shot = std::getenv("QV_TABLET_WINDOW_SHOT")) window.grab().save(QString::fromUtf8(shot));
}

TEST(TabletWindow, FullScreenAndThePenOverTheButtons) {
    // No log, playback or groups: the window and the tablet must work without any services.
    TTablet tablet(TTabletServices{.log = nullptr, .playback = nullptr, .groups = nullptr, .sheetPath = {}});
    tablet.enabled = true;
    tablet.sheetName = DefaultSheet();
    TTabletWindow window(tablet);
    window.show();
    tablet.Initialise(true, &window);
    ASSERT_TRUE(tablet.LoadSheet());
    auto* fullScreen = window.findChild<QPushButton*>("fullScreen");
    ASSERT_NE(fullScreen, nullptr);
    // Clicking the checkable button enters full screen. Escape leaves it and also clears the
    // button's checked state.
    fullScreen->click();
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_FALSE(fullScreen->isChecked());

    // Over the buttons the pen is no packet; below them it is.
    const QRect bars = window.findChild<QWidget*>("bars")->geometry();
    // A move over the button bars is taken by the window itself and does not bring the pen into
    // proximity.
    Send(window, QEvent::TabletMove, bars.center(), 0.0);
    EXPECT_FALSE(tablet.Pen().inProximity);
    // 40 pixels below the bars the move reaches the tablet as a packet. Its raw y is the window
    // point passed through ToTablet.
    Send(window, QEvent::TabletMove, QPointF(bars.center().x(), bars.bottom() + 40), 0.0);
    EXPECT_TRUE(tablet.Pen().inProximity);
    EXPECT_EQ(tablet.Pen().rawY, window.ToTablet(QPointF(bars.center().x(), bars.bottom() + 40)).y());
}

// Pointer types map to cursor numbers: pen 1, eraser 2, and the puck-like cursor 0.
TEST(TabletWindow, CursorOfPointerTypes) {
    struct TCase {
        QPointingDevice::PointerType type;
        int cursor;
    } cases[] = {{QPointingDevice::PointerType::Pen, 1},
                 {QPointingDevice::PointerType::Eraser, 2},
                 {QPointingDevice::PointerType::Cursor, 0}};
    for (const TCase& c : cases) {
        QTabletEvent e(QEvent::TabletMove, Device(c.type), QPointF(1, 1), QPointF(1, 1), 0, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(TabletCursorOf(e), c.cursor);
    }
}

TEST(TabletSheetPdf, PageSizeAndMarkAreExact) {
    TTabletSheet sheet;
    ASSERT_TRUE(sheet.Load(DefaultSheet()));
    qvtest::TTempDir dir;
    const QString path = QString::fromStdString((dir / "sheet.pdf").string());
    QString error;
    ASSERT_TRUE(PrintTabletSheetToPdf(sheet, path, 0, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Latin-1 maps each byte to one character, so the regular expressions can search the binary
    // file.
    const QString pdf = QString::fromLatin1(bytes);
    // 210 x 148 mm in points (72 per inch); Qt keeps page sizes in whole points.
    const QRegularExpression box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
    const QRegularExpressionMatch m = box.match(pdf);
    ASSERT_TRUE(m.hasMatch());
    // 210 mm is 595.28 points and 148 mm is 419.53. The tolerance of 0.5 allows for sizes rounded
    // to whole points.
    EXPECT_NEAR(m.captured(1).toDouble(), 210 / 25.4 * 72, 0.5);
    EXPECT_NEAR(m.captured(2).toDouble(), 148 / 25.4 * 72, 0.5);

    // The page's drawing: its first stream after the information, deflated.
    const qsizetype start = bytes.indexOf("stream\n", bytes.indexOf("/Length")) + 7;
    const qsizetype end = bytes.indexOf("endstream", start);
    ASSERT_GT(start, 7);
    // qUncompress expects a 4-byte big-endian length header before the zlib data, so one is
    // prepended to the raw stream.
    QByteArray packed = QByteArray::fromHex("00100000") + bytes.mid(start, end - start);
    const QString drawing = QString::fromLatin1(qUncompress(packed));
    // The page matrix scales by a, flips y and moves the origin down by the page height. Its scale
    // converts drawing units to points, and times 25.4 / 72 to millimetres.
    const QRegularExpression matrix(R"(([0-9.]+) 0 0 -([0-9.]+) 0 ([0-9.]+) cm)");
    const QRegularExpressionMatch cm = matrix.match(drawing);
    ASSERT_TRUE(cm.hasMatch()) << drawing.left(300).toStdString();
    const double mmPerUnit = cm.captured(1).toDouble() * 25.4 / 72;
    // The horizontal line through the bottom-right mark: 143 mm down, from 200 to 210 mm.
    bool found = false;
    const QRegularExpression line(R"(([0-9.]+) ([0-9.]+) m\n([0-9.]+) ([0-9.]+) l)");
    for (auto it = line.globalMatch(drawing); it.hasNext();) {
        const QRegularExpressionMatch l = it.next();
        const double x1 = l.captured(1).toDouble() * mmPerUnit, y1 = l.captured(2).toDouble() * mmPerUnit;
        const double x2 = l.captured(3).toDouble() * mmPerUnit, y2 = l.captured(4).toDouble() * mmPerUnit;
        // The line must lie within 0.01 mm of y = 143 at both ends and run from x = 200 to x =
        // 210, the mark's arm out to the sheet edge.
        if (std::abs(y1 - 143) < 0.01 && std::abs(y2 - 143) < 0.01 && std::abs(x1 - 200) < 0.01 &&
            std::abs(x2 - 210) < 0.01)
            found = true;
    }
    EXPECT_TRUE(found) << drawing.left(1200).toStdString();
    // Optional copies of the output for inspection; neither affects the result.
    if (const char* out = std::getenv("QV_TABLET_SHEET_PDF")) QFile::copy(path, QString::fromUtf8(out));
    if (const char* out = std::getenv("QV_TABLET_SHEET_PNG")) {
        // The printed page as it looks, at 5 pixels per millimetre.
        QImage page(210 * 5, 148 * 5, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintTabletSheet(painter, sheet, QPointF(0, 0), 5);
        painter.end();
        page.save(QString::fromUtf8(out));
    }
}

// The scale is 1 whenever the sheet fits, so 287 by 200 does not enlarge it. Otherwise the tighter
// side decides: 138 / 210 ≈ 0.657 beats 195 / 148, 74 / 148 = 0.5 beats 287 / 210, and a zero
// width gives 0.
TEST(TabletSheetPrinter, ScaleKeepsTheTrueSizeWhenTheSheetFits) {
    TTabletSheet sheet;
    sheet.width = 210;
    sheet.height = 148;
    struct TCase {
        double w, h, scale;
    } cases[] = {{287, 200, 1.0}, {210, 148, 1.0}, {138, 195, 138.0 / 210}, {287, 74, 0.5}, {0, 100, 0}};
    for (const TCase& c : cases)
        EXPECT_NEAR(SheetPrintScale(sheet, c.w, c.h), c.scale, 1e-12) << c.w << " x " << c.h;
}

TEST(TabletSheetPrinter, PrintsOnAPrinter) {
    TTabletSheet sheet;
    QPrinter printer(QPrinter::HighResolution);
    qvtest::TTempDir dir;
    const QString path = QString::fromStdString((dir / "printed.pdf").string());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    QString error;
    // A sheet that has not been loaded fails to print and fills in the error text.
    EXPECT_FALSE(PrintTabletSheet(sheet, printer, 10, &error)) << "no sheet loaded";
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(sheet.Load(DefaultSheet()));
    ASSERT_TRUE(PrintTabletSheet(sheet, printer, 10, &error)) << error.toStdString();
    // More than 1000 bytes shows the drawing was written, not just an empty page.
    EXPECT_GT(QFile(path).size(), 1000);
}

// The x coordinates, in millimetres, of every line a PDF page draws.
std::vector<double> LineXs(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    // The page's drawing: the deflated stream that sets the page's matrix (a printer's page moves its origin
    // to the printable area).
    const QRegularExpression matrix(R"(([0-9.]+) 0 0 -([0-9.]+) ([0-9.]+) ([0-9.]+) cm)");
    QString drawing;
    QRegularExpressionMatch cm;
    for (qsizetype at = bytes.indexOf("/Length"); at >= 0 && !cm.hasMatch();
         at = bytes.indexOf("/Length", at + 1)) {
        const qsizetype start = bytes.indexOf("stream\n", at) + 7;
        const qsizetype end = bytes.indexOf("endstream", start);
        // Stops when no further stream is found or its end precedes its start.
        if (start <= 7 || end < start) break;
        drawing =
            QString::fromLatin1(qUncompress(QByteArray::fromHex("00100000") + bytes.mid(start, end - start)));
        cm = matrix.match(drawing);
    }
    if (!cm.hasMatch()) return {};
    const double mmPerUnit = cm.captured(1).toDouble() * 25.4 / 72;
    std::vector<double> xs;
    // Collects the x of every move (m) and line (l) point. The page's translation is not removed,
    // which is why callers compare spans only.
    const QRegularExpression point(R"(([0-9.]+) ([0-9.]+) [ml]\n)");
    for (auto it = point.globalMatch(drawing); it.hasNext();)
        xs.push_back(it.next().captured(1).toDouble() * mmPerUnit);
    return xs;
}

// The width from the leftmost to the rightmost point, which does not depend on where the page's
// origin lies; 0 for an empty list.
double Span(const std::vector<double>& xs) {
    if (xs.empty()) return 0;
    const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
    return *hi - *lo;
}

// The named sizes are ISO boxes with the long side first. Maximum is valid with an empty box. A
// user size needs both sides non-zero, or it fails with the invalid-size message.
TEST(TabletSheetPrinter, LimitBoxOfEachChoice) {
    struct TCase {
        int limitTo, userW, userH;
        bool valid;
        QSizeF box;
    } cases[] = {{splA6, 0, 0, true, {148, 105}},     {splA5, 0, 0, true, {210, 148}},
                 {splA4, 0, 0, true, {297, 210}},     {splMaximum, 50, 50, true, {}},
                 {splUser, 120, 90, true, {120, 90}}, {splUser, 0, 90, false, {}},
                 {splUser, 120, 0, false, {}}};
    for (const TCase& c : cases) {
        TSheetPrintOptions options;
        // The margin of -5 is stored as 0.
        options.Set(c.limitTo, c.userW, c.userH, -5);
        EXPECT_EQ(options.LimitTo(), c.limitTo);
        EXPECT_EQ(options.Margin(), 0) << "a negative margin is none";
        // The user width spin box is enabled only for the user choice.
        EXPECT_EQ(options.findChild<QSpinBox*>("limitW")->isEnabled(), c.limitTo == splUser);
        QSizeF box;
        QString error;
        EXPECT_EQ(options.LimitBox(box, &error), c.valid) << c.limitTo;
        if (c.valid) {
            EXPECT_EQ(box, c.box) << c.limitTo;
        } else {
            EXPECT_EQ(error.toStdString(), KeyText(mkInvalidLimitationSize));
        }
    }
}

// The default A5 sheet on A4 landscape paper: at its true size without a limit, and within an A6 box with
// that limit (148 / 210 of its width).
TEST(TabletSheetPrinter, ALimitShrinksThePrintedSheet) {
    TTabletSheet sheet;
    ASSERT_TRUE(sheet.Load(DefaultSheet()));
    qvtest::TTempDir dir;
    auto print = [&](const char* name, QSizeF limit) {
        const QString path = QString::fromStdString((dir / name).string());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        QString error;
        EXPECT_TRUE(PrintTabletSheet(sheet, printer, 10, &error, limit)) << error.toStdString();
        return LineXs(path);
    };
    // Printed with no limit, with an A6 box, and with a 1000 mm box larger than the A4 page.
    const double full = Span(print("full.pdf", {}));
    const double a6 = Span(print("a6.pdf", {148, 105}));
    const double tooLarge = Span(print("large.pdf", {1000, 1000}));
    ASSERT_GT(full, 150) << "the sheet's lines reach across it";
    EXPECT_NEAR(full, sheet.width, 1.0) << "true size";
    // The A6 box scales the 210 mm width to 148 mm, a ratio of about 0.705.
    EXPECT_NEAR(a6 / full, 148.0 / 210, 0.002);
    EXPECT_LE(a6, 148.0 + 0.01);
    EXPECT_NEAR(tooLarge, full, 0.01) << "a limit the page cannot hold is not applied";
}

// "Print..." with a user size that has no size prints nothing and says why; a valid limit prints and says
// the sheet has been sent.
TEST(TabletSheetPrinter, UserLimitWithoutASizePrintsNothing) {
    TScriptedMessageDialog dialog;
    // Puts the platform dialog back when the test ends, including when an assertion returns early.
    struct TScope {
        IMessageDialog* saved = Platform().dialog;
        ~TScope() { Platform().dialog = saved; }
    } scope;
    Platform().dialog = &dialog;
    TTablet tablet(TTabletServices{.log = nullptr, .playback = nullptr, .groups = nullptr, .sheetPath = {}});
    tablet.sheetName = DefaultSheet();
    TTabletWindow window(tablet);
    tablet.Initialise(true, &window);
    ASSERT_TRUE(tablet.LoadSheet());
    qvtest::TTempDir dir;
    const QString path = QString::fromStdString((dir / "printed.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    TSheetPrintOptions options;
    options.Set(splUser, 0, 0, 10);
    // A user limit of 0 by 0 fails before anything is printed: no file and exactly one message.
    EXPECT_FALSE(window.PrintWith(printer, options));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(dialog.Shown().size(), 1u);
    EXPECT_EQ(dialog.Shown()[0].text, KeyText(mkInvalidLimitationSize));
    // With a valid A6 limit the same printer writes the file and a second message reports that it
    // was sent.
    options.Set(splA6, 0, 0, 10);
    EXPECT_TRUE(window.PrintWith(printer, options));
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_EQ(dialog.Shown().size(), 2u);
    EXPECT_EQ(dialog.Shown()[1].text, KeyText(mkTabletSheetHasBeenSentToPrinter));
}

TEST(TabletWindow, StudioEntryOpensTheWindowWithTheShippedDefaultSheet) {
    QWidget parent;
    TTabletStudioPtr studio;
    // Called with an empty studio pointer; the window appears as a child of the parent.
    ShowTabletWindow(studio, &parent, nullptr);
    auto* window = parent.findChild<TTabletWindow*>("TabletWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QString status = window->findChild<QLabel*>("status")->text();
    // The fresh sheet is uncalibrated and no animation is linked, and the status label says both.
    EXPECT_TRUE(status.contains("needs calibration")) << status.toStdString();
    EXPECT_TRUE(status.contains("No animation linked")) << status.toStdString();
    // Outside a studio there is nothing to link: the choices say so.
    EXPECT_FALSE(window->AnimationBox()->isEnabled());
    EXPECT_FALSE(window->AnimationBox()->toolTip().isEmpty());
    // A second call reuses the open window instead of adding another.
    ShowTabletWindow(studio, &parent, nullptr);
    EXPECT_EQ(parent.findChildren<QWidget*>("TabletWindow").size(), 1);
    // Releasing the studio pointer removes the window from the parent, so the window's lifetime
    // follows that pointer.
    studio.reset();
    EXPECT_EQ(parent.findChildren<QWidget*>("TabletWindow").size(), 0);
}

} // namespace
} // namespace qv
