/*
 * Searches one line of recognised text for secrets and returns non-overlapping matches in line
 * order. find_secrets() passes the line to one finder per pattern family; each adds half-open
 * ranges to a shared candidate list, and resolve() settles overlaps at the end. The number and
 * IPv6 finders get copies with misread characters repaired, which keep the line's length so that
 * every range still fits the original. Where a pattern is loose, a stricter check such as
 * iban_valid(), luhn_valid(), phone_shape() or ipv6_valid() decides. No state is kept between
 * calls beyond constant tables and compiled patterns.
 */
#include "ocr/secret_rules.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvane {

const char *category_key(SecretCategory category)
{
    switch (category) {
        case SecretCategory::Email:
            return "email";
        case SecretCategory::Phone:
            return "phone";
        case SecretCategory::Iban:
            return "iban";
        case SecretCategory::CardNumber:
            return "card";
        case SecretCategory::IpAddress:
            return "ip";
        case SecretCategory::Token:
            return "token";
        case SecretCategory::TokenLink:
            return "link";
    }
    return "";
}

QString category_label(SecretCategory category)
{
    // Indexed by the category's integer value, so the entries must follow the enum's order. Only
    // the source texts are stored; translation happens at each call and follows the translators
    // installed then.
    static const char *const labels[] = {
        QT_TRANSLATE_NOOP("orvane::SecretCategory", "E-Mail"),
        QT_TRANSLATE_NOOP("orvane::SecretCategory", "Telefon"),
        QT_TRANSLATE_NOOP("orvane::SecretCategory", "IBAN"),
        QT_TRANSLATE_NOOP("orvane::SecretCategory", "Kartennummer"),
        QT_TRANSLATE_NOOP("orvane::SecretCategory", "IP-Adresse"),
        QT_TRANSLATE_NOOP("orvane::SecretCategory", "Schlüssel/Token"),
        QT_TRANSLATE_NOOP("orvane::SecretCategory", "Link mit Token"),
    };
    return QCoreApplication::translate("orvane::SecretCategory", labels[int(category)]);
}

namespace {

bool is_word_char(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Misread letters for the digit they stand for.
QChar as_digit(QChar c)
{
    switch (c.unicode()) {
        case 'O':
        case 'o':
        case 'D':
        case 'Q':
            return QLatin1Char('0');
        case 'l':
        case 'I':
        case 'i':
        case '|':
        case '!':
            return QLatin1Char('1');
        case 'S':
        case 's':
            return QLatin1Char('5');
        case 'B':
            return QLatin1Char('8');
        case 'Z':
            return QLatin1Char('2');
        default:
            return c;
    }
}

QChar as_letter(QChar c)
{
    switch (c.unicode()) {
        case '0':
            return QLatin1Char('O');
        case '1':
            return QLatin1Char('I');
        case '5':
            return QLatin1Char('S');
        case '8':
            return QLatin1Char('B');
        default:
            return c.toUpper();
    }
}

// The line with the letters of mostly-digit words read as digits; same length, so positions
// stay those of the line.
QString repair_numbers(QStringView line)
{
    QString out = line.toString();
    qsizetype start = 0;
    while (start < out.size()) {
        qsizetype end = out.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = out.size();
        // digits counts true digits, letters the characters as_digit() would change. With "O30"
        // that is 2 and 1, so 2 >= 2 * 1 holds and the word becomes "030"; "SO5" has 1 and 2 and
        // stays. The 100 for any other letter outweighs the digits of ordinary words, so "12abc"
        // is left alone.
        int digits = 0, letters = 0;
        for (qsizetype i = start; i < end; ++i) {
            if (out[i].isDigit())
                ++digits;
            else if (as_digit(out[i]) != out[i])
                ++letters;
            else if (out[i].isLetter())
                letters += 100; // a real letter: not a number
        }
        if (digits >= 2 && digits >= 2 * letters)
            for (qsizetype i = start; i < end; ++i)
                out[i] = as_digit(out[i]);
        start = end + 1;
    }
    return out;
}

// The line with misread digits of colon-separated hexadecimal words (IPv6) repaired.
QString repair_hex_groups(QStringView line)
{
    QString out = line.toString();
    qsizetype start = 0;
    while (start < out.size()) {
        qsizetype end = out.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = out.size();
        const QStringView word = QStringView(out).sliced(start, end - start);
        // Two colons mark a possible IPv6 word. B and D are valid hexadecimal and stay, unlike in
        // repair_numbers(); "fe8O::l" becomes "fe80::1".
        if (word.count(QLatin1Char(':')) >= 2) {
            for (qsizetype i = start; i < end; ++i) {
                const QChar c = out[i];
                if (!c.isDigit() && !QStringView(u"abcdefABCDEF:").contains(c))
                    out[i] = as_digit(c);
            }
        }
        start = end + 1;
    }
    return out;
}

struct Candidate
{
    SecretCategory category;
    qsizetype start, end; // [start, end)
};

// The boundaries of a match: not in the middle of a longer word or number.
bool free_before(QStringView s, qsizetype at, QStringView also = {})
{
    return at == 0 || !(is_word_char(s[at - 1]) || also.contains(s[at - 1]));
}
// `at` is the index just past the match. The clause test comes before `also`, so with u".,/" the
// number in "1234, then" is free while the one in "1234,5" is not.
bool free_after(QStringView s, qsizetype at, QStringView also = {})
{
    if (at >= s.size())
        return true;
    // A comma or full stop that ends a clause, not a number.
    if ((s[at] == QLatin1Char(',') || s[at] == QLatin1Char('.') || s[at] == QLatin1Char(';')) &&
        (at + 1 == s.size() || s[at + 1] == QLatin1Char(' ')))
        return true;
    return !(is_word_char(s[at]) || also.contains(s[at]));
}

void add_regex(std::vector<Candidate> &out,
               QStringView line,
               const QRegularExpression &re,
               SecretCategory category)
{
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back({ category, m.capturedStart(), m.capturedEnd() });
    }
}

// --- e-mail, links, prefixed keys -----------------------------------------------------------

void find_emails(std::vector<Candidate> &out, QStringView line)
{
    static const QRegularExpression re(QStringLiteral(
      R"((?<![\w.%+-])[A-Za-z0-9][A-Za-z0-9._%+-]*@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}(?![\w-]))"));
    add_regex(out, line, re, SecretCategory::Email);
}

void find_links(std::vector<Candidate> &out, QStringView line)
{
    static const QRegularExpression url(QStringLiteral(R"(\b(?:https?|ftp)://[^\s"'<>]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression key(
      QStringLiteral(R"([?&#;](?:[a-z_]*token|[a-z_]*key|apikey|secret|client_secret|sig|)"
                     R"(signature|auth|code|password|passwd|pwd|session|sid|jwt)=[^&\s]{6,})"),
      QRegularExpression::CaseInsensitiveOption);
    auto it = url.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        qsizetype end = m.capturedEnd();
        // Trailing punctuation belongs to the sentence. It is cut before the key test so that it
        // can't count towards the six characters a value needs: "?token=abc12." leaves a value of
        // five and isn't reported.
        while (end > m.capturedStart() && QStringView(u".,;:)]!").contains(line[end - 1]))
            --end;
        if (key.match(line.sliced(m.capturedStart(), end - m.capturedStart())).hasMatch())
            out.push_back({ SecretCategory::TokenLink, m.capturedStart(), end });
    }
}

void find_prefixed_keys(std::vector<Candidate> &out, QStringView line)
{
    // The prefix is the evidence here, so no randomness test follows. The key bodies, except after
    // AKIA and ASIA, also accept brackets and bars, so a key with such characters read into it is
    // matched whole.
    static const QRegularExpression re(QStringLiteral(
      R"((?<![A-Za-z0-9])(?:gh[pousr]_[A-Za-z0-9\]\[|]{30,}|github_pat_[A-Za-z0-9_\]\[|]{30,}|)"
      R"((?:AKIA|ASIA)[A-Z0-9]{14,18}|[sr]k_(?:live|test)_[A-Za-z0-9\]\[|]{16,}|)"
      R"(xox[abposr]-[A-Za-z0-9\]\[|-]{10,}|)"
      R"(eyJ[A-Za-z0-9_\]\[|-]{8,}\.[A-Za-z0-9_\]\[|-]{8,}(?:\.[A-Za-z0-9_\]\[|-]+)?)(?![A-Za-z0-9]))"));
    add_regex(out, line, re, SecretCategory::Token);
}

// Long strings of letters and digits that look random: mixed classes, frequent switches
// between them, high entropy; not hexadecimal (commit hashes) and not words joined.
bool looks_random(QStringView s)
{
    if (s.size() < 20)
        return false;
    int upper = 0, lower = 0, digit = 0, hex = 0, switches = 0;
    auto kind = [](QChar c) { return c.isDigit() ? 0 : c.isUpper() ? 1 : c.isLower() ? 2 : 3; };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        upper += c.isUpper();
        lower += c.isLower();
        digit += c.isDigit();
        hex += c.isDigit() || QStringView(u"abcdefABCDEFOo").contains(c);
        if (i > 0 && kind(c) != kind(s[i - 1]))
            ++switches;
    }
    // Commit and file hashes, also with a digit or two misread as a letter.
    if (hex >= 0.85 * double(s.size()))
        return false;
    const int classes = (upper >= 2) + (lower >= 2) + (digit >= 2);
    if (classes < 3 && !(classes == 2 && digit >= 4 && s.size() >= 24))
        return false;
    // In 20 characters this needs 6 changes of class. An entropy of 3.6 bits takes at least 13
    // different characters, since 12 used equally often reach only about 3.58.
    return switches >= 0.3 * double(s.size()) && shannon_entropy(s) >= 3.6;
}

void find_random_strings(std::vector<Candidate> &out, QStringView line)
{
    static const QRegularExpression re(QStringLiteral(R"((?<![\w./\\-])[A-Za-z0-9_+=-]{20,})"));
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!free_after(line, m.capturedEnd(), u"./\\"))
            continue;
        // Parts of a name joined by dashes or underscores are looked at one by one.
        QStringView token = m.capturedView();
        qsizetype start = m.capturedStart();
        // "name=value": the value is the secret.
        static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_-]+="));
        if (const auto a = assignment.match(token);
            a.hasMatch() && a.capturedLength() < token.size()) {
            // The start moves along with the token, so only the value is reported: "API_KEY="
            // shifts it by 8. The length check above keeps a token that has nothing after its
            // equals sign.
            start += a.capturedLength();
            token = token.sliced(a.capturedLength());
        }
        // The whole token is tried first, then its parts, each of which must itself be 20
        // characters or longer to pass. One random part reports the whole token, not just that
        // part.
        bool random = looks_random(token);
        if (!random) {
            for (const QStringView part : token.split(QRegularExpression(QStringLiteral("[-_+=]"))))
                random = random || looks_random(part);
        }
        if (random)
            out.push_back({ SecretCategory::Token, start, m.capturedEnd() });
    }
}

// --- IBAN -----------------------------------------------------------------------------------

// BBAN layouts: n digits, a capital letters, c either; a count after each.
const QHash<QString, QString> &iban_layouts()
{
    // The counts add up to the length after the country code and the two check digits: "n18" for
    // DE means 22 characters in all, "n10c11n2" for FR 27. Countries without an entry are never
    // reported.
    static const QHash<QString, QString> layouts = {
        { "DE", "n18" },   { "AT", "n16" },     { "CH", "n5c12" },    { "LI", "n5c12" },
        { "GB", "a4n14" }, { "IE", "a4n14" },   { "FR", "n10c11n2" }, { "MC", "n10c11n2" },
        { "NL", "a4n10" }, { "BE", "n12" },     { "IT", "a1n10c12" }, { "SM", "a1n10c12" },
        { "ES", "n20" },   { "PT", "n21" },     { "PL", "n24" },      { "LU", "n3c13" },
        { "DK", "n14" },   { "SE", "n20" },     { "NO", "n11" },      { "FI", "n14" },
        { "CZ", "n20" },   { "SK", "n20" },     { "HU", "n24" },      { "SI", "n15" },
        { "HR", "n17" },   { "RO", "a4c16" },   { "BG", "a4n6c8" },   { "GR", "n7c16" },
        { "CY", "n8c16" }, { "MT", "a4n5c18" }, { "EE", "n16" },      { "LV", "a4c13" },
        { "LT", "n16" },   { "IS", "n22" },     { "TR", "n6c16" },
    };
    return layouts;
}

// The expected kind of each BBAN position ('n', 'a' or 'c').
QString expand_layout(const QString &layout)
{
    QString kinds;
    for (qsizetype i = 0; i < layout.size();) {
        const QChar kind = layout[i++];
        int count = 0;
        while (i < layout.size() && layout[i].isDigit())
            count = count * 10 + layout[i++].digitValue();
        kinds += QString(count, kind);
    }
    return kinds;
}

// Takes the remainder step by step, because the full number would overflow the built-in integer
// types. A letter stands for two digits, A = 10 to Z = 35, hence the factor 100; rem stays below
// 97, so the largest intermediate value is 9635. Anything but digits must be A to Z, which
// iban_valid() checks first.
int mod97(QStringView moved)
{
    int rem = 0;
    for (QChar ch : moved) {
        if (ch.isDigit())
            rem = (rem * 10 + ch.digitValue()) % 97;
        else
            rem = (rem * 100 + (ch.unicode() - 'A' + 10)) % 97;
    }
    return rem;
}

void find_ibans(std::vector<Candidate> &out, QStringView line)
{
    for (qsizetype at = 0; at + 4 <= line.size(); ++at) {
        if (!line[at].isUpper() || !line[at + 1].isUpper() || !free_before(line, at))
            continue;
        const QString country = line.sliced(at, 2).toString();
        const auto layout = iban_layouts().find(country);
        if (layout == iban_layouts().end())
            continue;
        // The two check digits come first, so kinds covers everything after the country code;
        // compact already holds those two letters, which is why the index below is compact.size()
        // - 2.
        const QString kinds = QStringLiteral("nn") + expand_layout(*layout);
        // Gather the characters, single spaces allowed between them.
        QString compact = country;
        qsizetype i = at + 2, end = i;
        while (i < line.size() && compact.size() < kinds.size() + 2) {
            // Skips a single space between groups, but not right after the country code; two
            // spaces in a row end the number.
            if (line[i] == QLatin1Char(' ') && i + 1 < line.size() &&
                line[i + 1] != QLatin1Char(' ') && compact.size() > 2) {
                ++i;
                continue;
            }
            if (!line[i].isLetterOrNumber())
                break;
            const QChar kind = kinds[compact.size() - 2];
            const QChar c = line[i];
            // The layout decides how a doubtful character is read: O becomes 0 at an 'n' position
            // and 0 becomes O at an 'a' position. A 'c' position may hold either, so only the case
            // changes.
            compact += kind == QLatin1Char('n')   ? as_digit(c)
                       : kind == QLatin1Char('a') ? as_letter(c)
                                                  : c.toUpper();
            end = ++i;
        }
        if (compact.size() != kinds.size() + 2 || !free_after(line, end))
            continue;
        if (iban_valid(compact)) {
            out.push_back({ SecretCategory::Iban, at, end });
            // Goes on behind the IBAN; the loop's own step skips at most the character at end,
            // which free_after() has shown not to be part of a word.
            at = end;
        }
    }
}

// --- numbers: cards, phones, IPv4 ----------------------------------------------------------

// An issuer's number range with the lengths its cards have.
bool card_prefix(QStringView digits)
{
    const qsizetype n = digits.size();
    auto starts = [&](int lo, int hi, int len) {
        const int v = digits.left(len).toInt();
        return v >= lo && v <= hi;
    };
    if (starts(34, 34, 2) || starts(37, 37, 2))
        return n == 15; // American Express
    if (starts(51, 55, 2) || starts(2221, 2720, 4))
        return n == 16; // Mastercard
    if (digits.startsWith(u'4'))
        return n == 13 || n == 16 || n == 19; // Visa
    if (starts(300, 305, 3) || starts(36, 36, 2) || starts(38, 39, 2))
        return n >= 14 && n <= 16; // Diners
    return (starts(6011, 6011, 4) || starts(65, 65, 2) || starts(644, 649, 3) ||
            starts(35, 35, 2) || starts(62, 62, 2) || starts(50, 50, 2) || starts(56, 69, 2)) &&
           n >= 16;
}

// Takes the lengths of the digit runs, at least one. An unbroken number passes, as do 4-6-5 and
// 4-6-4; otherwise each run but the last must have 4 digits and the last 1 to 4, so 4-4-4-4-3
// passes and 3-4-4-4 doesn't.
bool card_grouping(const std::vector<int> &groups)
{
    if (groups.size() == 1)
        return true;
    if (groups == std::vector<int>{ 4, 6, 5 } || groups == std::vector<int>{ 4, 6, 4 })
        return true;
    for (size_t i = 0; i + 1 < groups.size(); ++i)
        if (groups[i] != 4)
            return false;
    return groups.back() >= 1 && groups.back() <= 4;
}

void find_cards(std::vector<Candidate> &out, QStringView line)
{
    static const QRegularExpression re(QStringLiteral(R"((?<![\w.,/+-])\d+(?:[ -]\d+)*)"));
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!free_after(line, m.capturedEnd(), u".,/"))
            continue;
        QString digits;
        std::vector<int> groups;
        for (const QStringView g :
             m.capturedView().split(QRegularExpression(QStringLiteral("[ -]")))) {
            groups.push_back(int(g.size()));
            digits += g;
        }
        // Luhn alone lets about one number in ten through, so length, grouping and issuer range
        // have to fit as well.
        if (digits.size() >= 13 && digits.size() <= 19 && card_grouping(groups) &&
            card_prefix(digits) && luhn_valid(digits))
            out.push_back({ SecretCategory::CardNumber, m.capturedStart(), m.capturedEnd() });
    }
}

bool phone_shape(QStringView s)
{
    QString digits;
    for (QChar c : s)
        if (c.isDigit())
            digits += c;
    static const QRegularExpression us(
      QStringLiteral(R"(^(?:\([2-9]\d\d\) ?|[2-9]\d\d[ .-])[2-9]\d\d[ .-]\d{4}$)"));
    // Tested before the full-stop rule below, because this shape may use full stops as separators.
    if (us.match(s).hasMatch())
        return true;
    if (s.contains(QLatin1Char('.')))
        return false; // dates, versions, addresses
    if (s.startsWith(QLatin1Char('+')))
        return digits.size() >= 8 && digits.size() <= 15;
    // Has to come before the single-zero case, whose limit of 12 would refuse a number of 13 to 17
    // digits that starts with 00.
    if (s.startsWith(u"00"))
        return digits.size() >= 10 && digits.size() <= 17;
    if (s.startsWith(QLatin1Char('0')))
        return digits.size() >= 10 && digits.size() <= 12;
    return false;
}

void find_phones(std::vector<Candidate> &out, QStringView line)
{
    // Takes nearly any run of digits with brackets, dots, slashes, dashes and single spaces;
    // phone_shape() decides. The characters refused around it keep out amounts, percentages, times
    // and parts of paths.
    static const QRegularExpression re(QStringLiteral(
      R"((?<![\w.,:/\\$€£+-])(?:\+|\()?\d[\d()/.-]*(?: ?[-/]? ?[\d(][\d()/.-]*)*\d)"));
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!free_after(line, m.capturedEnd(), u".,:/\\%€$-"))
            continue;
        if (phone_shape(m.capturedView()))
            out.push_back({ SecretCategory::Phone, m.capturedStart(), m.capturedEnd() });
    }
}

void find_ipv4(std::vector<Candidate> &out, QStringView line)
{
    static const QRegularExpression re(
      QStringLiteral(R"((?<![\w.])(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})(?![\w]|\.\d))"));
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        bool ok = true;
        for (int g = 1; g <= 4; ++g)
            ok = ok && m.capturedView(g).toInt() <= 255;
        if (ok)
            out.push_back({ SecretCategory::IpAddress, m.capturedStart(), m.capturedEnd() });
    }
}

bool ipv6_valid(QStringView s)
{
    const qsizetype gap = s.indexOf(u"::");
    if (gap >= 0 && s.indexOf(u"::", gap + 1) >= 0)
        return false;
    // Adds the groups of one side to count. An empty side is allowed, as "::" may open or close an
    // address, but an empty group within a side is not. Only lengths are checked; the pattern in
    // find_ipv6() ensures the hexadecimal digits.
    auto groups = [](QStringView part, int &count) {
        if (part.isEmpty())
            return true;
        for (const QStringView g : part.split(QLatin1Char(':'))) {
            if (g.isEmpty() || g.size() > 4)
                return false;
            ++count;
        }
        return true;
    };
    int count = 0;
    // Without "::" all eight groups must be there, which turns away clock times such as
    // "12:30:45". With it, one to seven may be: "fe80::1" counts 2, while a bare "::" counts 0 and
    // fails.
    if (gap < 0)
        return groups(s, count) && count == 8;
    return groups(s.left(gap), count) && groups(s.sliced(gap + 2), count) && count <= 7 &&
           count >= 1;
}

void find_ipv6(std::vector<Candidate> &out, QStringView line)
{
    static const QRegularExpression re(
      QStringLiteral(R"((?<![\w:.])[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}(?![\w:]))"));
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        if (ipv6_valid(m.capturedView()))
            out.push_back({ SecretCategory::IpAddress, m.capturedStart(), m.capturedEnd() });
    }
}

// Of overlapping candidates the longest wins; on a tie the more specific category.
std::vector<SecretMatch> resolve(std::vector<Candidate> candidates)
{
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        const qsizetype la = a.end - a.start, lb = b.end - b.start;
        if (la != lb)
            return la > lb;
        // The enum's order is the rank, so moving its entries changes which category wins a tie.
        return int(a.category) > int(b.category);
    });
    std::vector<Candidate> kept;
    // Longest first, so a candidate only has to be checked against those kept: a link that holds a
    // random string wins over the string alone. Ranges are half-open, so neighbours that only
    // touch both stay.
    for (const Candidate &c : candidates) {
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const Candidate &k) {
            return c.start < k.end && k.start < c.end;
        });
        if (!overlaps)
            kept.push_back(c);
    }
    std::sort(kept.begin(), kept.end(), [](const Candidate &a, const Candidate &b) {
        return a.start < b.start;
    });
    std::vector<SecretMatch> matches;
    for (const Candidate &c : kept)
        matches.push_back({ c.category, c.start, c.end - c.start });
    return matches;
}

} // namespace

// Expects the number without spaces and in capitals, the form find_ibans() builds. Length and
// layout are checked before the checksum, which also guarantees mod97() nothing but digits and A
// to Z.
bool iban_valid(QStringView compact)
{
    if (compact.size() < 5)
        return false;
    const auto layout = iban_layouts().find(compact.left(2).toString());
    if (layout == iban_layouts().end())
        return false;
    const QString kinds = expand_layout(*layout);
    if (compact.size() != kinds.size() + 4 || !compact[2].isDigit() || !compact[3].isDigit())
        return false;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const QChar c = compact[i + 4];
        const bool ok = kinds[i] == QLatin1Char('n') ? c.isDigit()
                        : kinds[i] == QLatin1Char('a')
                          ? (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                          : (c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')));
        if (!ok)
            return false;
    }
    const QString moved = compact.sliced(4).toString() + compact.left(4).toString();
    return mod97(moved) == 1;
}

bool luhn_valid(QStringView digits)
{
    if (digits.isEmpty())
        return false;
    int sum = 0;
    for (qsizetype i = digits.size() - 1, k = 0; i >= 0; --i, ++k) {
        if (!digits[i].isDigit())
            return false;
        int d = digits[i].digitValue();
        // Counted from the right, every second digit is doubled and reduced by 9 when the result
        // exceeds 9. For "59", 9 stays, 5 becomes 10 and then 1, and the sum of 10 is valid.
        if (k % 2 == 1)
            d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    return sum % 10 == 0;
}

// Bits per character: 0 when all characters are the same, log2 of the length when all differ.
// "aabb" gives 1, "abcd" 2. Upper and lower case count as different characters.
double shannon_entropy(QStringView s)
{
    if (s.isEmpty())
        return 0;
    QHash<QChar, int> counts;
    for (QChar c : s)
        ++counts[c];
    double bits = 0;
    for (int n : counts) {
        const double p = double(n) / double(s.size());
        bits -= p * std::log2(p);
    }
    return bits;
}

std::vector<SecretMatch> find_secrets(QStringView line)
{
    std::vector<Candidate> candidates;
    find_emails(candidates, line);
    find_links(candidates, line);
    find_prefixed_keys(candidates, line);
    find_random_strings(candidates, line);
    find_ibans(candidates, line);
    // Cards, phones and IPv4 are searched in the repaired copy alone; the finders above need the
    // letters as read, and find_ibans() repairs by position itself.
    const QString numbers = repair_numbers(line);
    find_cards(candidates, numbers);
    find_phones(candidates, numbers);
    find_ipv4(candidates, numbers);
    // A repair of its own, since repair_numbers() may turn a hexadecimal B into 8. The temporary
    // copy can go afterwards because candidates hold positions, not text.
    find_ipv6(candidates, repair_hex_groups(line));
    return resolve(std::move(candidates));
}

} // namespace orvane
