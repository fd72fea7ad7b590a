/*
 * Generates pictures with known text, along with a list of what was written where. A seeded random
 * engine is handed by reference from helper to helper, so text, fonts and layout follow from one
 * sequence of draws. make_sample_screenshot splits the canvas into three regions; fill_region
 * writes them line by line, takes text from random_secret or random_decoy and records it with the
 * box of pixels it touches. Adding, removing or reordering a draw changes what comes after it for
 * the same seed. make_small_sample draws fixed text and uses no random values.
 */
#include "samples/sample_screenshot.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <array>

namespace orvane::samples {

namespace {

// Both ends are included, and lo must not exceed hi. The distribution's algorithm is left to the
// standard library, so a seed may give other values on another platform.
int pick(std::mt19937 &rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Returns a reference into list, which must have at least one entry. A temporary array works as
// long as the result is used within the same expression.
template<typename T, size_t N>
const T &one_of(std::mt19937 &rng, const std::array<T, N> &list)
{
    return list[size_t(pick(rng, 0, int(N) - 1))];
}

QString digits(std::mt19937 &rng, int n, bool first_nonzero = false)
{
    QString s;
    // The range shrinks to 1 to 9 for the first place alone, so a number can be kept from starting
    // with 0 without changing its length.
    for (int i = 0; i < n; ++i)
        s += QChar('0' + pick(rng, (i == 0 && first_nonzero) ? 1 : 0, 9));
    return s;
}

QString chars(std::mt19937 &rng, int n, QStringView alphabet)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += alphabet[pick(rng, 0, int(alphabet.size()) - 1)];
    return s;
}

// I, O, l, o, 0 and 1 are missing, so text drawn from it has no pairs such as 0 and O that look
// alike in many fonts.
const QString ALNUM = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
const QString UPPER_DIGITS = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ234567");

// Groups of four from the left, as IBANs and cards are printed.
QString grouped(const QString &s, std::initializer_list<int> sizes)
{
    QString out;
    int at = 0;
    for (int n : sizes) {
        // Stops when the text runs out, so the sizes may add up to more than its length: 22
        // characters with eight groups of 4 become five groups of 4 and one of 2, with no trailing
        // space.
        if (at >= s.size())
            break;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += s.mid(at, n);
        at += n;
    }
    // Text beyond the listed sizes is kept as one last group.
    if (at < s.size())
        out += QLatin1Char(' ') + s.mid(at);
    return out;
}

QString make_iban(std::mt19937 &rng)
{
    struct Country
    {
        const char *code;
        const char *bban; // n digit, a capital letter
    };
    // A pattern covers what follows the country code and the two check digits, so an IBAN is four
    // characters longer than its pattern.
    static const std::array<Country, 6> countries = { {
      { "DE", "nnnnnnnnnnnnnnnnnn" },
      { "AT", "nnnnnnnnnnnnnnnn" },
      { "CH", "nnnnnnnnnnnnnnnnn" },
      { "GB", "aaaannnnnnnnnnnnnn" },
      { "FR", "nnnnnnnnnnnnnnnnnnnnnnn" },
      { "NL", "aaaannnnnnnnnn" },
    } };
    const Country &c = one_of(rng, countries);
    QString bban;
    for (const char *p = c.bban; *p; ++p)
        bban += *p == 'n' ? QChar('0' + pick(rng, 0, 9)) : QChar('A' + pick(rng, 0, 25));
    // Check digits: 98 minus the remainder of BBAN + country + "00".
    const QString moved = bban + QLatin1String(c.code) + QStringLiteral("00");
    int rem = 0;
    // Letters count as A = 10 to Z = 35 and take two decimal places, hence the factor 100.
    // Reducing at each character keeps the value below 10000, although the whole number would be
    // far too long for an int.
    for (QChar ch : moved) {
        const int v = ch.isDigit() ? ch.unicode() - '0' : ch.unicode() - 'A' + 10;
        rem = v >= 10 ? (rem * 100 + v) % 97 : (rem * 10 + v) % 97;
    }
    // Example: 370400440532013000 with DE leaves 9, and 98 - 9 gives 89. The result lies between 2
    // and 98, so it needs a leading zero below 10.
    const QString iban =
      QLatin1String(c.code) + QStringLiteral("%1").arg(98 - rem, 2, 10, QChar('0')) + bban;
    // One in four stays unspaced.
    return pick(rng, 0, 3) == 0 ? iban : grouped(iban, { 4, 4, 4, 4, 4, 4, 4, 4 });
}

QString make_card(std::mt19937 &rng)
{
    static const std::array<const char *, 5> prefixes = { "4", "51", "55", "37", "6011" };
    const QString prefix = QLatin1String(one_of(rng, prefixes));
    const int length = prefix == QLatin1String("37") ? 15 : 16;
    // One digit short, because the check digit is appended last: 4 plus 14 drawn digits make 15 of
    // 16.
    QString s = prefix + digits(rng, length - 1 - int(prefix.size()));
    // Luhn check digit.
    int sum = 0;
    // k counts from the right. The check digit isn't there yet, so the digit at k = 0 will stand
    // next to it and is the first to be doubled.
    for (int i = int(s.size()) - 1, k = 0; i >= 0; --i, ++k) {
        int d = s[i].unicode() - '0';
        // A doubled 7 is 14 and counts as 14 - 9 = 5, the sum of its digits.
        if (k % 2 == 0)
            d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    // Brings the sum up to a multiple of 10: 67 needs 3. The outer % 10 turns the 10 that a sum of
    // 70 would give into 0.
    s += QChar('0' + (10 - sum % 10) % 10);
    if (length == 15)
        return grouped(s, { 4, 6, 5 });
    return pick(rng, 0, 4) == 0 ? s : grouped(s, { 4, 4, 4, 4 });
}

QString make_phone(std::mt19937 &rng)
{
    // Eight equally likely shapes, international and national, with spaces, slash, hyphens or
    // brackets between the groups. The group after the area or mobile prefix doesn't begin with 0.
    switch (pick(rng, 0, 7)) {
        case 0:
            return QStringLiteral("+49 %1 %2").arg(pick(rng, 30, 89)).arg(digits(rng, 7, true));
        case 1:
            return QStringLiteral("0%1 %2")
              .arg(one_of(rng, std::array{ 151, 160, 171, 176 }))
              .arg(digits(rng, 7, true));
        case 2:
            return QStringLiteral("0%1/%2-%3")
              .arg(pick(rng, 30, 89))
              .arg(digits(rng, 4, true))
              .arg(digits(rng, 3));
        case 3:
            return QStringLiteral("+44 20 %1 %2").arg(digits(rng, 4, true)).arg(digits(rng, 4));
        case 4:
            return QStringLiteral("020 %1 %2").arg(digits(rng, 4, true)).arg(digits(rng, 4));
        case 5:
            return QStringLiteral("(%1) %2-%3")
              .arg(pick(rng, 201, 989))
              .arg(pick(rng, 201, 989))
              .arg(digits(rng, 4));
        case 6:
            return QStringLiteral("+1 %1-%2-%3")
              .arg(pick(rng, 201, 989))
              .arg(pick(rng, 201, 989))
              .arg(digits(rng, 4));
        default:
            return QStringLiteral("+33 1 %1 %2 %3 %4")
              .arg(digits(rng, 2, true))
              .arg(digits(rng, 2))
              .arg(digits(rng, 2))
              .arg(digits(rng, 2));
    }
}

QString make_email(std::mt19937 &rng)
{
    static const std::array<const char *, 8> names = { "max.mustermann", "j.schmidt",  "anna",
                                                       "support",        "k.oezdemir", "lena_weber",
                                                       "tom.baker",      "devops" };
    static const std::array<const char *, 6> domains = { "firma.de",         "example.com",
                                                         "mail.example.org", "posteo.de",
                                                         "gmx.net",          "corp.co.uk" };
    // One address in three gets two digits after the name, and the first may be 0, as in anna07.
    return QLatin1String(one_of(rng, names)) + (pick(rng, 0, 2) == 0 ? digits(rng, 2) : QString()) +
           QLatin1Char('@') + QLatin1String(one_of(rng, domains));
}

QString make_ip(std::mt19937 &rng)
{
    switch (pick(rng, 0, 3)) {
        case 0:
            return QStringLiteral("192.168.%1.%2").arg(pick(rng, 0, 255)).arg(pick(rng, 1, 254));
        case 1:
            // The first number stays below 224, where multicast begins, and the last avoids 0 and
            // 255.
            return QStringLiteral("%1.%2.%3.%4")
              .arg(pick(rng, 11, 223))
              .arg(pick(rng, 0, 255))
              .arg(pick(rng, 0, 255))
              .arg(pick(rng, 1, 254));
        case 2:
            // 2001:db8 is the prefix reserved for documentation. Width 0 means no padding, so a
            // group can be a single hex digit.
            return QStringLiteral("2001:db8:%1::%2")
              .arg(pick(rng, 1, 0xffff), 0, 16)
              .arg(pick(rng, 1, 0xffff), 0, 16);
        default:
            // Starting at 0x100 gives these groups three or four hex digits.
            return QStringLiteral("fe80::%1:%2:%3:%4")
              .arg(pick(rng, 0x100, 0xffff), 0, 16)
              .arg(pick(rng, 0x100, 0xffff), 0, 16)
              .arg(pick(rng, 0x100, 0xffff), 0, 16)
              .arg(pick(rng, 0x100, 0xffff), 0, 16);
    }
}

QString make_token(std::mt19937 &rng)
{
    // Six shapes start with fixed text; the default is a bare run of 28 to 40 characters with no
    // prefix to recognise it by.
    switch (pick(rng, 0, 6)) {
        case 0:
            return QStringLiteral("ghp_") + chars(rng, 36, ALNUM);
        case 1:
            return QStringLiteral("github_pat_11") + chars(rng, 20, UPPER_DIGITS) +
                   QLatin1Char('_') + chars(rng, 40, ALNUM);
        case 2:
            return QStringLiteral("AKIA") + chars(rng, 16, UPPER_DIGITS);
        case 3:
            return QStringLiteral("sk_live_") + chars(rng, 24, ALNUM);
        case 4:
            return QStringLiteral("xoxb-%1-%2-%3")
              .arg(digits(rng, 11, true))
              .arg(digits(rng, 12, true))
              .arg(chars(rng, 24, ALNUM));
        case 5:
            return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOi") + chars(rng, 18, ALNUM) +
                   QLatin1Char('.') + chars(rng, 22, ALNUM);
        default:
            return chars(rng, pick(rng, 28, 40), ALNUM);
    }
}

QString make_link(std::mt19937 &rng)
{
    static const std::array<const char *, 4> hosts = { "https://app.example.com/reset",
                                                       "https://api.example.org/v2/files",
                                                       "http://intranet.firma.de/login",
                                                       "https://share.example.net/d" };
    static const std::array<const char *, 4> keys = { "token", "api_key", "access_token", "key" };
    // The whole link is planted as one text, so a finding has to cover nearly all of it, not just
    // the value of the last parameter.
    return QLatin1String(one_of(rng, hosts)) + QStringLiteral("?id=%1&").arg(pick(rng, 10, 999)) +
           QLatin1String(one_of(rng, keys)) + QLatin1Char('=') +
           chars(rng, pick(rng, 16, 28), ALNUM);
}

} // namespace

QString random_secret(SecretCategory category, std::mt19937 &rng)
{
    switch (category) {
        case SecretCategory::Email:
            return make_email(rng);
        case SecretCategory::Phone:
            return make_phone(rng);
        case SecretCategory::Iban:
            return make_iban(rng);
        case SecretCategory::CardNumber:
            return make_card(rng);
        case SecretCategory::IpAddress:
            return make_ip(rng);
        case SecretCategory::Token:
            return make_token(rng);
        case SecretCategory::TokenLink:
            return make_link(rng);
    }
    // Reached only by a value that matches none of the cases.
    return {};
}

// Decoys resemble secrets in length, digits or punctuation but are planted without a category, so
// a finding that covers nothing else lowers precision.
QString random_decoy(std::mt19937 &rng)
{
    switch (pick(rng, 0, 13)) {
        case 0:
            // Days stop at 28, so the date exists in any month.
            return QStringLiteral("%1.%2.20%3")
              .arg(pick(rng, 1, 28), 2, 10, QChar('0'))
              .arg(pick(rng, 1, 12), 2, 10, QChar('0'))
              .arg(pick(rng, 18, 27));
        case 1:
            return QStringLiteral("20%1-%2-%3")
              .arg(pick(rng, 18, 27))
              .arg(pick(rng, 1, 12), 2, 10, QChar('0'))
              .arg(pick(rng, 1, 28), 2, 10, QChar('0'));
        case 2:
            return QStringLiteral("%1:%2:%3")
              .arg(pick(rng, 0, 23), 2, 10, QChar('0'))
              .arg(pick(rng, 0, 59), 2, 10, QChar('0'))
              .arg(pick(rng, 0, 59), 2, 10, QChar('0'));
        case 3:
            return QStringLiteral("v%1.%2.%3")
              .arg(pick(rng, 0, 12))
              .arg(pick(rng, 0, 30))
              .arg(pick(rng, 0, 99));
        case 4:
            // Four numbers with dots like an IPv4 address, but 19045 is beyond 255.
            return QStringLiteral("10.0.19045.%1").arg(pick(rng, 100, 4999));
        case 5:
            return QStringLiteral("%1.%2,%3 €")
              .arg(pick(rng, 1, 9))
              .arg(pick(rng, 100, 999))
              .arg(pick(rng, 0, 99), 2, 10, QChar('0'));
        case 6:
            return QStringLiteral("$%1.%2")
              .arg(pick(rng, 1, 999))
              .arg(pick(rng, 0, 99), 2, 10, QChar('0'));
        case 7:
            // 17 digits in groups, more than the 15 or 16 that make_card produces.
            return QStringLiteral("%1-%2-%3")
              .arg(digits(rng, 3, true))
              .arg(digits(rng, 7, true))
              .arg(digits(rng, 7, true));
        case 8:
            return QStringLiteral("AB-20%1-%2").arg(pick(rng, 18, 27)).arg(digits(rng, 6));
        case 9:
            // As long as the longest bare token, but drawn from the 16 hex digits alone.
            return chars(rng, 40, QStringLiteral("0123456789abcdef"));
        case 10:
            return chars(rng, 7, QStringLiteral("0123456789abcdef"));
        case 11:
            return QStringLiteral("978-3-%1-%2-%3")
              .arg(digits(rng, 2, true))
              .arg(digits(rng, 6))
              .arg(pick(rng, 0, 9));
        case 12:
            return QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2");
        default:
            return QStringLiteral("C:\\Users\\Max\\AppData\\Local\\Temp\\setup_%1.log")
              .arg(digits(rng, 4));
    }
}

namespace {

// The size has to match the entries: missing ones would be null pointers and come out as words
// without letters.
const std::array<const char *, 36> WORDS = {
    "Hallo",  "bitte",   "die",     "Zugangsdaten", "für",         "das",
    "neue",   "Projekt", "finden",  "Sie",          "unten",       "Danke",
    "und",    "Grüße",   "the",     "build",        "failed",      "on",
    "server", "deploy",  "Konto",   "Rechnung",     "Kontakt",     "Anruf",
    "morgen", "Termin",  "update",  "config",       "status",      "Nachricht",
    "from",   "with",    "Adresse", "Datei",        "gespeichert", "OK"
};

// ink is the text colour here, whereas Planted::ink is a rectangle.
struct Region
{
    QRect rect;
    QColor background;
    QColor ink;
    bool monospace;
};

QFont face(std::mt19937 &rng, bool monospace)
{
    static const std::array<const char *, 3> sans = { "Liberation Sans",
                                                      "DejaVu Sans",
                                                      "Liberation Serif" };
    static const std::array<const char *, 2> mono = { "Liberation Mono", "DejaVu Sans Mono" };
    // Qt substitutes another font when a family isn't installed, so pictures and boxes depend on
    // the fonts of the machine.
    QFont f(QLatin1String(monospace ? one_of(rng, mono) : one_of(rng, sans)));
    // Pixels rather than points, so the text height doesn't follow the screen's resolution.
    f.setPixelSize(pick(rng, 12, 14));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// The pixels `text` touches when drawn at `pos`: drawn alone on a blank picture.
QRect ink_box(const QString &text, const QFont &font, QPointF pos, QSize size)
{
    QFontMetricsF fm(font);
    // boundingRect is relative to the start of the baseline, so it is moved to pos. The 4 pixels
    // on each side leave room for soft edges beyond the measured box.
    const QRectF guess = fm.boundingRect(text).translated(pos).adjusted(-4, -4, 4, 4);
    const QRect area = guess.toAlignedRect().intersected(QRect(QPoint(0, 0), size));
    QImage scratch(area.size(), QImage::Format_Grayscale8);
    scratch.fill(0);
    {
        // The painter ends with this block, before the pixels are read.
        QPainter p(&scratch);
        p.setFont(font);
        p.setPen(Qt::white);
        // Whole pixels are subtracted, so a fractional x keeps its fraction and the antialiasing
        // falls as it does on the canvas.
        p.drawText(pos - QPointF(area.topLeft()), text);
    }
    // Starts inside out, so the first inked pixel sets all four limits and x1 stays -1 if there is
    // none.
    int x0 = scratch.width(), y0 = scratch.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < scratch.height(); ++y) {
        const uchar *row = scratch.constScanLine(y);
        for (int x = 0; x < scratch.width(); ++x) {
            // Even the faintest grey counts, so the box includes soft glyph edges.
            if (row[x] > 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0)
        return {};
    // Both corners belong to the QRect: 3 to 7 is a width of 5.
    return QRect(QPoint(x0, y0), QPoint(x1, y1)).translated(area.topLeft());
}

// Writes lines from top to bottom until the next one wouldn't fit, and appends the secrets and
// decoys it draws to planted. Their boxes are in canvas coordinates; size is the whole canvas, to
// which they are clipped.
void fill_region(QPainter &p,
                 const Region &r,
                 std::mt19937 &rng,
                 std::vector<Planted> &planted,
                 QSize size)
{
    p.fillRect(r.rect, r.background);
    p.setPen(r.ink);
    int y = r.rect.top() + 10;
    while (true) {
        const QFont font = face(rng, r.monospace);
        QFontMetricsF fm(font);
        // Rounded to whole pixels, so int(line) below loses nothing: a height of 16 gives 25.6 and
        // then 26.
        const qreal line = std::round(fm.height() * 1.6);
        if (y + line > r.rect.bottom())
            break;
        p.setFont(font);
        // drawText places text by its baseline, hence the ascent on top of y.
        const qreal baseline = y + fm.ascent();
        qreal x = r.rect.left() + 12;
        const qreal right = r.rect.right() - 12;
        // A few words, then a secret or a decoy, then words up to the line's end.
        const int items = pick(rng, 0, 4) == 0 ? 0 : 1;
        int before = pick(rng, 0, 3);
        // Draws one word and moves x past it, or returns false when the word and its space would
        // cross the right margin, which ends the calling loop.
        auto word = [&] {
            const QString w = QString::fromUtf8(one_of(rng, WORDS)) + QLatin1Char(' ');
            if (x + fm.horizontalAdvance(w) > right)
                return false;
            p.drawText(QPointF(x, baseline), w);
            x += fm.horizontalAdvance(w);
            return true;
        };
        for (int i = 0; i < before && word(); ++i) {
        }
        for (int i = 0; i < items; ++i) {
            Planted item;
            // Two items in three are secrets.
            if (pick(rng, 0, 2) != 0) {
                // 0 to 6 must stay in step with the values of SecretCategory and the cases of
                // random_secret.
                item.category = SecretCategory(pick(rng, 0, 6));
                item.text = random_secret(*item.category, rng);
            } else {
                item.text = random_decoy(rng);
            }
            const qreal w = fm.horizontalAdvance(item.text);
            // A text too wide for the rest of the line is dropped whole, neither drawn nor
            // recorded, so long kinds turn up less often in the narrow side region.
            if (x + w > right)
                break;
            p.drawText(QPointF(x, baseline), item.text);
            // Needs the same font and position as the drawText call before it, or the box would
            // miss the ink.
            item.ink = ink_box(item.text, font, QPointF(x, baseline), size);
            planted.push_back(item);
            x += w + fm.horizontalAdvance(QLatin1Char(' '));
        }
        for (int i = 0; i < pick(rng, 0, 4) && word(); ++i) {
        }
        y += int(line);
    }
}

} // namespace

SampleScreenshot make_sample_screenshot(QSize size, unsigned seed)
{
    std::mt19937 rng(seed);
    SampleScreenshot shot;
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(QColor(0xf5, 0xf5, 0xf7));
    const int title = 32;
    // At a width of 1920 the side region takes 288 pixels and the split lies at 1152; at 2560 it
    // is 384 and 1536.
    const int side = size.width() * 15 / 100;
    const int split = size.width() * 60 / 100;
    const bool dark_side = pick(rng, 0, 1) == 1;
    {
        // The painter has to finish before the canvas is converted, hence the block.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.fillRect(QRect(0, 0, size.width(), title), QColor(0x2d, 0x2d, 0x30));
        p.setPen(QColor(0xe0, 0xe0, 0xe6));
        QFont tf(QStringLiteral("Liberation Sans"));
        tf.setPixelSize(13);
        p.setFont(tf);
        // The title isn't added to planted, so a finding over it counts as false.
        p.drawText(
          QRect(0, 0, size.width(), title), Qt::AlignCenter, QStringLiteral("Posteingang – Mail"));
        // The second and third region start one pixel late, which leaves columns 288 and 1152 of a
        // 1920 picture in the canvas colour as dividers.
        const std::array<Region, 3> regions = { {
          { QRect(0, title, side, size.height() - title),
            dark_side ? QColor(0x25, 0x25, 0x26) : QColor(0xee, 0xee, 0xf0),
            dark_side ? QColor(0xcc, 0xcc, 0xcc) : QColor(0x33, 0x33, 0x33),
            false },
          { QRect(side + 1, title, split - side - 1, size.height() - title),
            QColor(Qt::white),
            QColor(0x20, 0x20, 0x20),
            false },
          { QRect(split + 1, title, size.width() - split - 1, size.height() - title),
            QColor(0x1e, 0x1e, 0x1e),
            QColor(0xd4, 0xd4, 0xd4),
            true },
        } };
        p.setPen(QColor(0xc8, 0xc8, 0xcc));
        // The regions share rng, so their order in the array affects what a seed produces.
        for (const Region &r : regions) {
            fill_region(p, r, rng, shot.planted, size);
        }
    }
    shot.image = canvas.convertToFormat(QImage::Format_RGB888);
    return shot;
}

SampleScreenshot make_small_sample()
{
    SampleScreenshot shot;
    QImage canvas(420, 70, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // Dark strip from y = 36 for the second text, whose baseline of 58 lies inside it; the first,
    // at 22, stays on white.
    p.fillRect(QRect(0, 36, 420, 34), QColor(0x1e, 0x1e, 0x1e));
    struct Piece
    {
        const char *family;
        QColor ink;
        int baseline;
        const char *before;
        const char *secret;
        SecretCategory category;
    };
    const Piece pieces[] = {
        { "Liberation Sans",
          QColor(0x20, 0x20, 0x20),
          22,
          "Mail an ",
          "max.mustermann@firma.de",
          SecretCategory::Email },
        { "Liberation Mono",
          QColor(0xd4, 0xd4, 0xd4),
          58,
          "IBAN ",
          "DE89 3704 0044 0532 0130 00",
          SecretCategory::Iban },
    };
    for (const Piece &piece : pieces) {
        QFont font(QLatin1String(piece.family));
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(piece.ink);
        const QFontMetricsF fm(font);
        const QString before = QLatin1String(piece.before);
        const QString secret = QLatin1String(piece.secret);
        p.drawText(QPointF(10, piece.baseline), before);
        // The secret is drawn apart from the words before it, so its box covers the secret alone.
        const QPointF at(10 + fm.horizontalAdvance(before), piece.baseline);
        p.drawText(at, secret);
        shot.planted.push_back(
          { piece.category, secret, ink_box(secret, font, at, canvas.size()) });
    }
    // p lives until the function returns, so it is ended by hand before the conversion.
    p.end();
    shot.image = canvas.convertToFormat(QImage::Format_RGB888);
    return shot;
}

} // namespace orvane::samples
