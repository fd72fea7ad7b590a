// Checks the data files that ship beside the program: the symbol catalog and its pictures,
// the style sheet with its arrow images, and the window icon.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Tests the shipped data files against each other and against what Qt can load. The catalog gives
// symbol ids, an id names an SVG file, and the grey placeholder colour in that file is swapped for
// another before rendering; pixel counts on the rendered images then show whether the swap worked.
// The style sheet has its arrow placeholders replaced by paths before Qt parses it. Qt reports
// trouble in both kinds of file through its message handler, so two tests install a catcher before
// that work and read its shared list afterwards.
const QString PLACEHOLDER = QStringLiteral("#e0e0e6");

QString resource_path(const QString &relative)
{
    return QStringLiteral(ORVANE_TEST_RESOURCES) + QLatin1Char('/') + relative;
}

// A file that cannot be opened reads as empty, just like one with no content, so one emptiness
// check after the call covers both.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct CatalogEntry
{
    QString id;
    QString label;
    QString category;
};

// Reads both arrays in catalog order; adds a test failure for every malformed entry.
std::vector<CatalogEntry> load_catalog()
{
    // Only EXPECT checks work here, because the ASSERT ones return without a value and need a void
    // function. A malformed catalog therefore still gives back whatever could be read.
    std::vector<CatalogEntry> entries;
    QJsonParseError error{};
    const QJsonDocument doc =
      QJsonDocument::fromJson(read_file(resource_path("icons/symbols.json")), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    for (const char *key : { "free", "extended" }) {
        const QJsonValue array = doc.object().value(QLatin1String(key));
        EXPECT_TRUE(array.isArray()) << key;
        for (const QJsonValue &value : array.toArray()) {
            const QJsonObject entry = value.toObject();
            EXPECT_TRUE(value.isObject());
            EXPECT_TRUE(entry.value("id").isString()) << key;
            EXPECT_TRUE(entry.value("label").isString()) << key;
            EXPECT_TRUE(entry.value("category").isUndefined() ||
                        entry.value("category").isString());
            // A malformed entry is kept too, with empty strings for a missing id or label. A
            // missing category becomes "Allgemein", so all such entries count as one category.
            entries.push_back({ entry.value("id").toString(),
                                entry.value("label").toString(),
                                entry.value("category").toString(QStringLiteral("Allgemein")) });
        }
    }
    return entries;
}

QString symbol_path(const QString &id)
{
    return resource_path(QStringLiteral("icons/symbols/%1.svg").arg(id));
}

// Collects Qt warnings (QSvgRenderer and the style sheet parser report through them).
class WarningCatcher
{
public:
    WarningCatcher()
    {
        // The handler is process-wide, so the earlier one is kept for the destructor to put back.
        // The list outlives each catcher and may still hold messages of the last one, so it is
        // emptied.
        previous_ = qInstallMessageHandler(&WarningCatcher::handle);
        messages().clear();
    }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    // Static because Qt takes a plain function pointer as handler, with no room for an object. Two
    // catchers alive at once would share the list.
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }

private:
    // Keeps warnings and worse and drops debug and info messages. Nothing is passed on to the
    // previous handler, so caught text shows up only through messages().
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            messages().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

QImage render_svg(const QByteArray &svg, int px)
{
    // Plain ARGB32, not premultiplied, lets the pixel tests read colour and alpha straight from
    // the rows. The fill is needed because a new QImage holds uninitialised memory.
    QImage image(px, px, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, px, px));
    painter.end();
    return image;
}

template<typename Match>
int count_pixels(const QImage &image, Match match)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a row as QRgb needs an image with 32 bits per pixel, as render_svg makes it.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += match(line[x]) ? 1 : 0;
    }
    return count;
}

// The limits skip half-covered edge pixels but allow for small rounding. The placeholder itself,
// 224, 224, 230, fails on green and blue, so it does not count as red.
bool is_red(QRgb p)
{
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}
bool is_opaque(QRgb p)
{
    return qAlpha(p) > 200;
}
bool is_dark_opaque(QRgb p)
{
    return qAlpha(p) > 200 && qGray(p) < 128;
}

} // namespace

TEST(SymbolCatalog, EntriesAreWellFormedAndUnique)
{
    const auto entries = load_catalog();
    // Lower-case letters and digits in words joined by single underscores: first_aid matches,
    // First_aid and first__aid do not.
    const QRegularExpression id_form(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));
    // One set spans both arrays of the catalog, so an id used once in each is a duplicate too.
    QSet<QString> ids;
    for (const auto &e : entries) {
        SCOPED_TRACE(e.id.toStdString());
        EXPECT_TRUE(id_form.match(e.id).hasMatch());
        EXPECT_FALSE(e.label.trimmed().isEmpty());
        EXPECT_FALSE(e.category.trimmed().isEmpty());
        EXPECT_FALSE(ids.contains(e.id)) << "duplicate id";
        ids.insert(e.id);
    }
}

TEST(SymbolCatalog, OffersEnoughSymbolsAndTheInitialRecentOnes)
{
    const auto entries = load_catalog();
    QSet<QString> ids;
    QSet<QString> categories;
    for (const auto &e : entries) {
        ids.insert(e.id);
        categories.insert(e.category);
    }
    EXPECT_GE(entries.size(), 48u);
    EXPECT_GE(categories.size(), 6);
    for (const char *id :
         { "check", "cross", "exclamation", "first_aid", "assembly_point", "construction" })
        EXPECT_TRUE(ids.contains(QLatin1String(id))) << id;
}

TEST(SymbolCatalog, ListsExactlyTheSymbolFiles)
{
    // The first loop checks entry to file and fills this set; only then can the second check file
    // to entry.
    QSet<QString> listed;
    for (const auto &e : load_catalog()) {
        listed.insert(e.id);
        EXPECT_TRUE(QFileInfo::exists(symbol_path(e.id)))
          << "no picture for " << e.id.toStdString();
    }
    // A picture without an entry can never be picked: it is a forgotten catalog line.
    const QDir dir(resource_path("icons/symbols"));
    const QStringList files = dir.entryList({ QStringLiteral("*.svg") }, QDir::Files);
    // Without this, an empty or missing folder would let the loop below pass without checking
    // anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files)
        EXPECT_TRUE(listed.contains(QFileInfo(file).completeBaseName())) << file.toStdString();
}

TEST(SymbolFiles, UseOnlyElementsTheRendererSupports)
{
    const QSet<QString> allowed_elements{ "svg",     "g",    "path",     "rect",   "circle",
                                          "ellipse", "line", "polyline", "polygon" };
    // Names are compared without their namespace prefix, so href also catches xlink:href.
    const QSet<QString> banned_attributes{ "style",        "class",      "href",
                                           "filter",       "mask",       "clip-path",
                                           "marker-start", "marker-mid", "marker-end" };
    for (const auto &e : load_catalog()) {
        SCOPED_TRACE(e.id.toStdString());
        const QByteArray bytes = read_file(symbol_path(e.id));
        ASSERT_FALSE(bytes.isEmpty());
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            EXPECT_TRUE(allowed_elements.contains(xml.name().toString()))
              << xml.name().toString().toStdString();
            for (const auto &attribute : xml.attributes()) {
                const QString name = attribute.name().toString();
                EXPECT_FALSE(banned_attributes.contains(name) ||
                             name.startsWith(QLatin1String("on")))
                  << name.toStdString();
            }
        }
        // The reader also counts as at its end after a parse error, so a broken file leaves the
        // loop early and only this check shows it.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

        // Only the exact lower-case spelling is recoloured; any other spelling would stay grey.
        const QString text = QString::fromUtf8(bytes);
        EXPECT_GT(text.count(PLACEHOLDER), 0);
        // The two counts differ as soon as a spelling such as #E0E0E6 is present.
        EXPECT_EQ(text.count(PLACEHOLDER, Qt::CaseInsensitive), text.count(PLACEHOLDER));
    }
}

TEST(SymbolFiles, RenderCleanlyAndTakeTheObjectColour)
{
    for (const auto &e : load_catalog()) {
        SCOPED_TRACE(e.id.toStdString());
        const QString text = QString::fromUtf8(read_file(symbol_path(e.id)));
        ASSERT_FALSE(text.isEmpty());
        const QByteArray original = text.toUtf8();
        const QByteArray red =
          QString(text).replace(PLACEHOLDER, QStringLiteral("#ff0000")).toUtf8();
        const QByteArray white =
          QString(text).replace(PLACEHOLDER, QStringLiteral("#ffffff")).toUtf8();

        // A new catcher for each symbol starts with an empty list, so a message is reported under
        // the symbol that caused it.
        WarningCatcher warnings;
        {
            QSvgRenderer renderer(original);
            ASSERT_TRUE(renderer.isValid());
            const QRectF box = renderer.viewBoxF();
            EXPECT_GT(box.width(), 0.0);
            EXPECT_DOUBLE_EQ(box.width(), box.height()) << "view box must be square";
        }
        for (int px : { 32, 600 }) {
            SCOPED_TRACE(px);
            // The limits below are shares of this area: at 32 pixels, 1024 in all, red must cover
            // more than 51 and the dark outline more than 10.
            const int area = px * px;
            const QImage plain = render_svg(original, px);
            const QImage recoloured = render_svg(red, px);
            // No red before the swap means that red counted afterwards comes from the placeholder.
            EXPECT_EQ(count_pixels(plain, is_red), 0);
            // The placeholder must cover a visible part of the picture, not a stray detail.
            EXPECT_GT(count_pixels(recoloured, is_red), area / 20);
            // At least one pixel must stay see-through, so a picture that fills its whole square
            // fails.
            EXPECT_LT(count_pixels(recoloured, is_opaque), area);
            // In white the dark outline still separates the symbol from a light photo.
            EXPECT_GT(count_pixels(render_svg(white, px), is_dark_opaque), area / 100);
        }
        EXPECT_TRUE(WarningCatcher::messages().isEmpty())
          << WarningCatcher::messages().join('\n').toStdString();
    }
}

TEST(StyleSheet, ArrowPlaceholdersResolveToExistingImages)
{
    const QString qss = QString::fromUtf8(read_file(resource_path("style.qss")));
    ASSERT_FALSE(qss.isEmpty());
    EXPECT_TRUE(qss.contains(QLatin1String("__UP_ARROW_PATH__")));
    EXPECT_TRUE(qss.contains(QLatin1String("__DOWN_ARROW_PATH__")));

    // The same plain replacement the window makes at start-up.
    const QString dir = QDir(QStringLiteral(ORVANE_TEST_RESOURCES)).absolutePath();
    QString applied = qss;
    applied.replace(QLatin1String("__UP_ARROW_PATH__"), dir + "/icons/up_arrow.svg")
      .replace(QLatin1String("__DOWN_ARROW_PATH__"), dir + "/icons/down_arrow.svg");
    // Quotes round the path are optional and stay outside capture 1, which is the bare path.
    const QRegularExpression url(QStringLiteral(R"re(url\(\s*"?([^")]+)"?\s*\))re"));
    int urls = 0;
    for (auto it = url.globalMatch(applied); it.hasNext(); ++urls) {
        const QString path = it.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    // The loop alone would also pass if the expression matched nothing.
    EXPECT_GE(urls, 2);
}

TEST(StyleSheet, ParsesWithoutWarningsWhenApplied)
{
    QString qss = QString::fromUtf8(read_file(resource_path("style.qss")));
    ASSERT_FALSE(qss.isEmpty());
    const QString dir = QDir(QStringLiteral(ORVANE_TEST_RESOURCES)).absolutePath();
    qss.replace(QLatin1String("__UP_ARROW_PATH__"), dir + "/icons/up_arrow.svg")
      .replace(QLatin1String("__DOWN_ARROW_PATH__"), dir + "/icons/down_arrow.svg");

    // Set up before the window to catch what parsing reports, and destroyed after it, since locals
    // go in reverse order.
    WarningCatcher warnings;
    QMainWindow window;
    auto *spin = new QSpinBox(&window);
    window.setCentralWidget(spin);
    window.setStyleSheet(qss);
    // The window is never shown, so polishing is forced; otherwise the style sheet might not have
    // reached the spin box when its palette is read.
    window.ensurePolished();
    spin->ensurePolished();
    // A rule the theme really sets must have reached the widget.
    EXPECT_EQ(spin->palette().color(QPalette::Base), QColor("#2b2b36"));
    EXPECT_TRUE(WarningCatcher::messages().isEmpty())
      << WarningCatcher::messages().join('\n').toStdString();
}

TEST(StyleSheet, ArrowImagesAreVisibleSvgs)
{
    for (const char *name : { "icons/up_arrow.svg", "icons/down_arrow.svg" }) {
        SCOPED_TRACE(name);
        const QByteArray svg = read_file(resource_path(QLatin1String(name)));
        ASSERT_TRUE(QSvgRenderer(svg).isValid());
        EXPECT_GT(count_pixels(render_svg(svg, 24), is_opaque), 10);
    }
    // The down arrow is the up arrow turned over, and the two are not the same picture.
    const QImage up = render_svg(read_file(resource_path("icons/up_arrow.svg")), 24);
    const QImage down = render_svg(read_file(resource_path("icons/down_arrow.svg")), 24);
    // Adds up the alpha differences pixel by pixel; colour plays no part. Both images must have
    // the same size, here 24 pixels square.
    auto difference = [](const QImage &a, const QImage &b) {
        int sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                sum += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
        return sum;
    };
    // An upper bound for the arrow's alpha sum: 100 touched pixels give 25500, so the flipped
    // arrow may differ by less than 2550, and the unflipped one must differ by more than 12750.
    const int ink = count_pixels(up, [](QRgb p) { return qAlpha(p) > 0; }) * 255;
    EXPECT_LT(difference(up.mirrored(false, true), down), ink / 10);
    EXPECT_GT(difference(up, down), ink / 2);
}

TEST(AppIcon, HoldsEverySizeTheDesktopAsksFor)
{
    const QString path = resource_path("app_icon.ico");
    QImageReader reader(path);
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_GT(reader.imageCount(), 1);

    QSet<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << "image " << i << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.width(), image.height());
        EXPECT_TRUE(image.hasAlphaChannel());
        // The width alone can stand for the size because the check above demands a square.
        sizes.insert(image.width());
    }
    for (int size : { 16, 32, 48, 64, 128, 256 })
        EXPECT_TRUE(sizes.contains(size)) << size;

    // The window takes the icon by file name; every size must reach the QIcon.
    EXPECT_GE(QIcon(path).availableSizes().size(), 6);
}
