#include "io_fixture.h"

#include <QGraphicsSimpleTextItem>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Any two of these colours, and each of them and black, differ by at least 100 in some channel.
// That is far beyond the tolerance of near(), so a flat area counts for one colour only.
const QColor IMAGE_COLOR(30, 60, 200);
const QColor MARK_COLOR(0, 160, 0);
const QColor HANDLE_COLOR(255, 0, 255);
const QColor BORDER_COLOR(255, 220, 0);

// A canvas item stand-in: a green block that paints big magenta handles while selected.
class MarkItem : public QGraphicsRectItem
{
public:
    MarkItem(ObjectPtr object, const QRectF &rect)
      : QGraphicsRectItem(rect)
      , obj(std::move(object))
    {
        // Qt ignores setSelected(true) on an item without this flag, and the handles would then
        // never be painted.
        setFlag(ItemIsSelectable);
    }
    // The handles reach 50 px beyond the corners, and an item must not paint outside its bounding
    // rectangle. The margin of 60 covers them.
    QRectF boundingRect() const override { return rect().adjusted(-60, -60, 60, 60); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(rect(), MARK_COLOR);
        if (!isSelected())
            return;
        // Each handle is a 100 px square centred on a corner. At a tenth of the size it still
        // covers about 10 x 10 px, enough for count_near() to find.
        for (const QPointF &corner :
             { rect().topLeft(), rect().topRight(), rect().bottomLeft(), rect().bottomRight() })
            painter->fillRect(QRectF(corner - QPointF(50, 50), QSizeF(100, 100)), HANDLE_COLOR);
    }
    // The document object this item stands for; the fixture's listener compares it with the
    // selected one.
    ObjectPtr obj;
};

bool near(QColor a, QColor b, int tolerance = 40)
{
    // Each channel is held to the tolerance on its own, not the sum. IMAGE_COLOR and MARK_COLOR
    // fail already on green, 60 against 160.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int count_near(const QImage &img, QColor color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += near(img.pixelColor(x, y), color);
    return n;
}

QString tool(const char *name)
{
    // A missing program gives an empty path and a recorded failure; run_tool() still goes on and
    // fails at its own checks.
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(found.isEmpty()) << name << " (poppler-utils) is not installed";
    return found;
}

QString run_tool(const char *name, const QStringList &args)
{
    QProcess p;
    p.start(tool(name), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Only output on the standard stream comes back here. Tools that write files are read through
    // the path their caller passed in.
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PdfExportTest : public DocumentTest
{
protected:
    // The scene owns this item from addItem() on, so the fixture must not delete it.
    MarkItem *mark = nullptr;
    ObjectPtr marked;

    // A 3000 x 2000 scene like the canvas builds it: picture, frame, one object item and a
    // text, with the state's selection mirrored onto the items as the canvas view does.
    void SetUp() override
    {
        DocumentTest::SetUp();
        QImage picture(3000, 2000, QImage::Format_RGB888);
        picture.fill(IMAGE_COLOR);
        state.load_image_from_memory(picture, QStringLiteral("test"));
        marked = create_object(QStringLiteral("rectangle"),
                               { { "x1", 1000 }, { "y1", 600 }, { "x2", 1800 }, { "y2", 1200 } });
        state.add_object(marked);

        QGraphicsScene &scene = host.stub_scene;
        scene.setSceneRect(0, 0, 3000, 2000);
        host.picture = scene.addPixmap(QPixmap::fromImage(picture));
        // The picture lies at -1, the frame at -0.5 and the markups at the default 0, so the frame
        // covers the picture's edge but no markup.
        host.picture->setZValue(-1);
        // The pen is centred on the scene's edge, so half of its 40 px, a band of 20 px, falls
        // inside the page.
        auto *border = scene.addRect(QRectF(0, 0, 3000, 2000), QPen(BORDER_COLOR, 40));
        border->setZValue(-0.5);
        host.border = border;
        mark = new MarkItem(marked, QRectF(1000, 600, 800, 600));
        scene.addItem(mark);
        auto *text = scene.addSimpleText(QStringLiteral("Messpunkt Nordwand"), test_font(120));
        text->setBrush(Qt::black);
        text->setPos(200, 1500);

        // Registered only once mark exists, since the callback uses it at each notification.
        state.register_listener(
          [this] { mark->setSelected(same_object(state.selected_object, mark->obj)); });
        // The object was added before the listener was there, so this call brings the selection to
        // the item.
        state.notify_listeners();
        ASSERT_TRUE(mark->isSelected());
        // The later checks that the document stays unsaved mean something only if it is unsaved to
        // begin with.
        ASSERT_TRUE(state.is_dirty);
    }

    // The dpi value sets the scale: the 720 pt page is 10 inches wide, so 30 dpi give 300 px.
    QImage rasterise(const QString &pdf, int dpi)
    {
        const QString prefix = path(QStringLiteral("page"));
        run_tool("pdftoppm",
                 { QStringLiteral("-png"),
                   QStringLiteral("-r"),
                   QString::number(dpi),
                   QStringLiteral("-singlefile"),
                   pdf,
                   prefix });
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
    }
};

} // namespace

TEST_F(PdfExportTest, PageIsImageSizeAt300DpiAndShowsSceneWithoutHandlesOrFrame)
{
    // The stand-ins must show handles and frame when painted as they are, or the absence
    // checks below would prove nothing.
    QImage preview(300, 200, QImage::Format_RGB888);
    {
        QPainter p(&preview);
        // Maps the 3000 x 2000 scene onto 300 x 200 px. The block around it ends the painter
        // before the pixels are read.
        host.stub_scene.render(&p, QRectF(0, 0, 300, 200), host.stub_scene.sceneRect());
    }
    ASSERT_GT(count_near(preview, HANDLE_COLOR), 0);
    ASSERT_GT(count_near(preview, BORDER_COLOR), 0);

    const QString pdf = path(QStringLiteral("export.pdf"));
    dialogs->save_answer = { pdf, QStringLiteral("PDF Dokument (*.pdf)") };
    manager->save_pdf();

    ASSERT_EQ(dialogs->file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs->file_dialogs[0].title, QStringLiteral("PDF speichern unter"));
    EXPECT_EQ(dialogs->file_dialogs[0].filter, QStringLiteral("PDF Dokument (*.pdf)"));
    const ShownMessage m = only_message();
    EXPECT_EQ(m.kind, MessageKind::Information);
    EXPECT_EQ(m.title, QStringLiteral("Gespeichert"));
    EXPECT_EQ(m.text,
              QStringLiteral("PDF wurde erfolgreich als echtes Vektor-Dokument gespeichert."));
    // Like an image file, a PDF cannot be edited again: the document stays unsaved.
    EXPECT_TRUE(state.is_dirty);

    // 3000 x 2000 px at 300 dpi: 254 mm x 169.33 mm, i.e. 720 x 480 pt.
    const QByteArray bytes = read_file(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // Captures the four numbers between the brackets. Width and height are taken as differences
    // below, so the box need not start at 0.
    const QRegularExpression media_box(QStringLiteral("/MediaBox\\s*\\[([^\\]]*)\\]"));
    const auto match = media_box.match(QString::fromLatin1(bytes));
    ASSERT_TRUE(match.hasMatch());
    const QStringList box = match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_EQ(box.size(), 4);
    EXPECT_NEAR(box[2].toDouble() - box[0].toDouble(), 720.0, 0.01);
    EXPECT_NEAR(box[3].toDouble() - box[1].toDouble(), 480.0, 0.01);

    // Text stays text.
    const QString text = run_tool("pdftotext", { pdf, QStringLiteral("-") });
    EXPECT_TRUE(text.contains(QStringLiteral("Messpunkt Nordwand"))) << text.toStdString();

    // At 30 dpi the page is 300 x 200 px, the scale of the preview above.
    const QImage page = rasterise(pdf, 30);
    ASSERT_EQ(page.size(), QSize(300, 200));
    // Pixel (1, 1) covers the scene from 10 to 20 px, inside the 20 px band of the frame. A frame
    // left in the PDF would therefore show here as well as in the count below.
    for (const QPoint corner : { QPoint(1, 1), QPoint(298, 1), QPoint(1, 198), QPoint(298, 198) })
        EXPECT_TRUE(near(page.pixelColor(corner), IMAGE_COLOR)) << "the picture fills the page";
    // This pixel stands for (1400, 900), the centre of the block that spans 1000 to 1800 by 600 to
    // 1200.
    EXPECT_TRUE(near(page.pixelColor(140, 90), MARK_COLOR));
    EXPECT_GT(count_near(page, Qt::black), 50) << "the text is drawn";
    EXPECT_EQ(count_near(page, HANDLE_COLOR), 0) << "handles reached the PDF";
    EXPECT_EQ(count_near(page, BORDER_COLOR), 0) << "the image frame reached the PDF";

    // Afterwards the canvas looks as before.
    EXPECT_TRUE(same_object(state.selected_object, marked));
    // The item is checked beside the state, because a selection restored without notifying the
    // listeners would leave the two apart.
    EXPECT_TRUE(mark->isSelected());
    EXPECT_TRUE(host.border->isVisible());
    EXPECT_TRUE(host.picture->isVisible()) << "drawn by the export itself, then shown again";
}

TEST_F(PdfExportTest, FailureRestoresSelectionAndFrameAndKeepsDirtyFlag)
{
    // A plain file takes the place of the folder, so no file can be created below it, whatever
    // rights the user running the test has.
    ASSERT_TRUE(write_file(path(QStringLiteral("datei")), "x"));
    dialogs->save_answer = { path(QStringLiteral("datei/export.pdf")),
                             QStringLiteral("PDF Dokument (*.pdf)") };

    manager->save_pdf();

    const ShownMessage m = only_message();
    EXPECT_EQ(m.kind, MessageKind::Critical);
    EXPECT_EQ(m.title, QStringLiteral("Fehler"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("PDF konnte nicht gespeichert werden:\n")));
    // The fixed first line is 37 characters long with its newline, so a text of more than 40 must
    // carry at least 4 characters of detail.
    EXPECT_GT(m.text.size(), 40) << "the details are missing";
    EXPECT_TRUE(state.is_dirty);
    EXPECT_TRUE(same_object(state.selected_object, marked));
    EXPECT_TRUE(mark->isSelected());
    EXPECT_TRUE(host.border->isVisible());
    // The file standing in the way must survive the failed attempt.
    EXPECT_EQ(read_file(path(QStringLiteral("datei"))), QByteArray("x"));
}

TEST_F(PdfExportTest, CancelChangesNothing)
{
    // An empty answer stands for a dialog closed without a choice.
    dialogs->save_answer = {};
    manager->save_pdf();
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(state.is_dirty);
    EXPECT_TRUE(mark->isSelected());
    // The folder must be empty, so not even a temporary file may be left over.
    EXPECT_TRUE(dir_entries(dir.path()).isEmpty());
}

TEST_F(PdfExportTest, NameWithoutEndingGetsPdfEnding)
{
    dialogs->save_answer = { path(QStringLiteral("bericht")),
                             QStringLiteral("PDF Dokument (*.pdf)") };
    manager->save_pdf();
    EXPECT_TRUE(read_file(path(QStringLiteral("bericht.pdf"))).startsWith("%PDF"));
    // The ending has to be added before writing; a file under the bare name as well would be a
    // stray copy.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("bericht"))));
}

TEST_F(DocumentTest, PdfStoresThePictureLosslessly)
{
    // A screenshot-like picture: hard edges and noise, where JPEG would change pixels.
    QImage picture(240, 160, QImage::Format_RGB888);
    // Red and green change from pixel to pixel, and blue switches every 8 columns between 0 and
    // 255. At (10, 20) this gives red 590 & 255 = 78, green 10 ^ 20 = 30 and blue 255.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(
              x, y, QColor((x * 37 + y * 11) & 0xff, (x ^ y) & 0xff, (x / 8 % 2) * 255));
    state.load_image_from_memory(picture, QStringLiteral("screenshot"));
    host.stub_scene.setSceneRect(0, 0, 240, 160);
    host.stub_scene.addPixmap(QPixmap::fromImage(picture));

    const QString pdf = path(QStringLiteral("bild.pdf"));
    dialogs->save_answer = { pdf, QStringLiteral("PDF Dokument (*.pdf)") };
    manager->save_pdf();
    ASSERT_EQ(only_message().kind, MessageKind::Information);

    // pdfimages -list: one image of the picture's size, encoded as "image" (Flate), not "jpeg".
    const QString list = run_tool("pdfimages", { QStringLiteral("-list"), pdf });
    std::printf("%s", qPrintable(list));
    const QStringList rows = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // A single row also shows that the picture was not cut into strips or tiles.
    ASSERT_EQ(rows.size(), 1) << list.toStdString();
    const QStringList cols = rows[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(cols.size(), 10);
    EXPECT_EQ(cols[3], QStringLiteral("240"));
    EXPECT_EQ(cols[4], QStringLiteral("160"));
    EXPECT_EQ(cols[8], QStringLiteral("image")) << list.toStdString();

    // And the stored pixels are the picture's own.
    run_tool("pdfimages", { QStringLiteral("-png"), pdf, path(QStringLiteral("img")) });
    // QImage compares the format along with the pixels, so the extracted file is brought to the
    // RGB888 of the original first.
    const QImage stored =
      QImage(path(QStringLiteral("img-000.png"))).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(stored, picture);
}
