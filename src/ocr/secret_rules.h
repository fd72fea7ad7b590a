#pragma once
// The rules that tell secrets in recognised text: e-mail addresses, phone numbers, IBANs,
// card numbers, IP addresses, keys and tokens, links carrying a token. Pure text functions,
// no recognition engine; checksums where the format has one.

#include <QString>
#include <QStringView>

#include <vector>

namespace orvane {

enum class SecretCategory
{
    Email,
    Phone,
    Iban,
    CardNumber,
    IpAddress,
    Token,
    TokenLink
};
inline constexpr int SECRET_CATEGORY_COUNT = 7;

// A stable lower-case name for scripts ("email", "phone", "iban", "card", "ip", "token", "link").
const char *category_key(SecretCategory category);
// The label the user sees ("E-Mail", "Telefon", ...), translated.
QString category_label(SecretCategory category);

// A secret found in a line of text: its category and the characters it covers.
struct SecretMatch
{
    SecretCategory category;
    qsizetype start = 0;
    qsizetype length = 0;
};

// Every secret in one line of recognised text (words separated by single spaces), left to
// right, none overlapping another. The usual misreadings (O for 0, l or I for 1, S for 5) are
// repaired where a rule expects digits.
std::vector<SecretMatch> find_secrets(QStringView line);

// The checks behind the rules, for their tests.
bool iban_valid(QStringView compact);  // country length and mod 97; no spaces
bool luhn_valid(QStringView digits);   // digits only
double shannon_entropy(QStringView s); // bits per character

} // namespace orvane
