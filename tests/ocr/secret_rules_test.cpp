// The matching rules on plain strings, without the recognition engine: secrets of every
// category are found with their exact extent, look-alikes (dates, times, versions, prices,
// order numbers, ISBNs, hashes, paths) are not, and checksums decide where a format has one.
#include "ocr/secret_rules.h"

#include <gtest/gtest.h>

#include <optional>

using namespace orvane;

namespace {

struct RuleCase
{
    const char *line;
    std::optional<SecretCategory> category; // none: nothing may be found
    const char *match = nullptr;            // the characters found, when a category is given
};

void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << '"' << c.line << '"';
}

class SecretRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(SecretRules, FindsExactlyTheSecret)
{
    const RuleCase &c = GetParam();
    const QString line = QString::fromUtf8(c.line);
    const std::vector<SecretMatch> found = find_secrets(line);
    if (!c.category) {
        for (const SecretMatch &m : found)
            ADD_FAILURE() << category_key(m.category) << " in \""
                          << line.mid(m.start, m.length).toStdString() << '"';
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].category, *c.category) << category_key(found[0].category);
    EXPECT_EQ(line.mid(found[0].start, found[0].length).toStdString(), c.match);
}

using C = SecretCategory;
const RuleCase CASES[] = {
    // E-mail
    { "Mail an max.mustermann@firma.de bitte", C::Email, "max.mustermann@firma.de" },
    { "k.oezdemir+test@mail.example.co.uk.", C::Email, "k.oezdemir+test@mail.example.co.uk" },
    { "Preis @ 5 Euro", std::nullopt },
    // IBAN: mod 97 and the country's length; O/l misreadings repaired
    { "IBAN DE89 3704 0044 0532 0130 00 Konto", C::Iban, "DE89 3704 0044 0532 0130 00" },
    { "GB82WEST12345698765432", C::Iban, "GB82WEST12345698765432" },
    { "IBAN: DE89 37O4 0044 O532 Ol30 00", C::Iban, "DE89 37O4 0044 O532 Ol30 00" },
    { "FR14 2004 1010 0505 0001 3M02 606", C::Iban, "FR14 2004 1010 0505 0001 3M02 606" },
    { "DE89 3704 0044 0532 0130 01", std::nullopt }, // check digits wrong
    { "DE89 3704 0044 0532 0130", std::nullopt },    // too short for DE
    { "XX89 3704 0044 0532 0130 00", std::nullopt }, // no such country
    // Card numbers: Luhn, 13-19 digits, card grouping and issuer prefix
    { "Karte 4111 1111 1111 1111 gültig", C::CardNumber, "4111 1111 1111 1111" },
    { "Amex 3782 822463 10005", C::CardNumber, "3782 822463 10005" },
    { "5555555555554444", C::CardNumber, "5555555555554444" },
    { "4111 1111 1111 1112", std::nullopt },              // Luhn fails
    { "Bestellung 4111-11-111-111-111-1", std::nullopt }, // no card grouping
    // Phone numbers: German, UK, US, international
    { "Tel. +49 30 12345678", C::Phone, "+49 30 12345678" },
    { "Ruf an: 030 1234567", C::Phone, "030 1234567" },
    { "mobil 0171 2345678 ab 9", C::Phone, "0171 2345678" },
    { "Büro 089/1234-567", C::Phone, "089/1234-567" },
    { "London +44 20 7946 0958", C::Phone, "+44 20 7946 0958" },
    { "020 7946 0958", C::Phone, "020 7946 0958" },
    { "call (415) 555-0132 now", C::Phone, "(415) 555-0132" },
    { "415-555-0132", C::Phone, "415-555-0132" },
    { "+1 415 555 0132", C::Phone, "+1 415 555 0132" },
    { "Paris +33 1 42 68 53 00", C::Phone, "+33 1 42 68 53 00" },
    { "Tel O30 l234567", C::Phone, "O30 l234567" },
    // ... but no dates, times, versions, prices, order numbers, ISBNs
    { "am 21.12.2026 um 10:39", std::nullopt },
    { "2026-12-21 07:45:12", std::nullopt },
    { "12/21/2026", std::nullopt },
    { "Version v2.14.3 und 1.8.0", std::nullopt },
    { "Windows 10.0.19045.123", std::nullopt },
    { "Summe 1.299,00 € oder $49.99", std::nullopt },
    { "Bestellnr. 302-4829173-8837261", std::nullopt },
    { "Auftrag AB-2026-004711", std::nullopt },
    { "ISBN 978-3-16-148410-0", std::nullopt },
    { "Kundennummer 12345678", std::nullopt },
    // IP addresses
    { "Server 192.168.178.23 erreichbar", C::IpAddress, "192.168.178.23" },
    { "2001:db8:85a3::8a2e:370:7334", C::IpAddress, "2001:db8:85a3::8a2e:370:7334" },
    { "link fe80::1ff:fe23:4567:890a", C::IpAddress, "fe80::1ff:fe23:4567:890a" },
    { "fe80::2569:fdd3:18fe:dld", C::IpAddress, "fe80::2569:fdd3:18fe:dld" },
    { "256.1.1.1", std::nullopt },
    { "MAC 00:1A:2B:3C:4D:5E", std::nullopt },
    // Keys and tokens by prefix, and random-looking strings
    { "token ghp_a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8 ok",
      C::Token,
      "ghp_a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8" },
    { "github_pat_11ABCDEFG0123456789_abcdefghijKLMNOPQRSTuvwxyz0123456789",
      C::Token,
      "github_pat_11ABCDEFG0123456789_abcdefghijKLMNOPQRSTuvwxyz0123456789" },
    { "AWS AKIAIOSFODNN7EXAMPLE", C::Token, "AKIAIOSFODNN7EXAMPLE" },
    { "sk_live_4eC39HqLyjWDarjtT1zdp7dc", C::Token, "sk_live_4eC39HqLyjWDarjtT1zdp7dc" },
    { "xoxb-17653672481-19874698323-pdFZKVeTuE8sk7oOcBrzbqgy",
      C::Token,
      "xoxb-17653672481-19874698323-pdFZKVeTuE8sk7oOcBrzbqgy" },
    { "Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N",
      C::Token,
      "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N" },
    { "secret=Zk3Qm9Xa7Lp2Vt8Rw4Yc6Nh1", C::Token, "Zk3Qm9Xa7Lp2Vt8Rw4Yc6Nh1" },
    { "commit 3f2a9c1d8e7b6a5f4e3d2c1b0a9f8e7d6c5b4a39", std::nullopt },
    { "commit 3f2a9c1d8e7b6a5f4e3d2c1b0a9fBe7d6c5b4a39", std::nullopt }, // misread hash
    { "Produktionsumgebungsvariablen", std::nullopt },
    { "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2", std::nullopt },
    { "MAX_CONNECTIONS_PER_HOST_LIMIT", std::nullopt },
    // Links whose query carries a token or key
    { "https://app.example.com/reset?id=7&token=Zk3Qm9Xa7Lp2 now",
      C::TokenLink,
      "https://app.example.com/reset?id=7&token=Zk3Qm9Xa7Lp2" },
    { "http://x.example.org/f?api_key=abcdef123456.",
      C::TokenLink,
      "http://x.example.org/f?api_key=abcdef123456" },
    { "https://example.com/docs?page=2&lang=de", std::nullopt },
};
INSTANTIATE_TEST_SUITE_P(Table, SecretRules, ::testing::ValuesIn(CASES));

TEST(SecretRules, FindsSeveralSecretsOfOneLineInOrder)
{
    const QString line =
      QStringLiteral("max@firma.de, Tel. 030 1234567, Server 10.1.2.3 am 21.12.2026");
    const std::vector<SecretMatch> found = find_secrets(line);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].category, C::Email);
    EXPECT_EQ(found[1].category, C::Phone);
    EXPECT_EQ(found[2].category, C::IpAddress);
}

TEST(SecretRules, ChecksumsAndEntropy)
{
    EXPECT_TRUE(iban_valid(u"DE89370400440532013000"));
    EXPECT_FALSE(iban_valid(u"DE89370400440532013001"));
    EXPECT_FALSE(iban_valid(u"DE8937040044053201300")); // a digit short
    EXPECT_TRUE(iban_valid(u"NL91ABNA0417164300"));
    EXPECT_FALSE(iban_valid(u"NL91ABNA041716430A")); // a letter where digits belong
    EXPECT_TRUE(luhn_valid(u"79927398713"));
    EXPECT_FALSE(luhn_valid(u"79927398710"));
    EXPECT_FALSE(luhn_valid(u"7992 7398 713"));
    EXPECT_DOUBLE_EQ(shannon_entropy(u"aaaa"), 0.0);
    EXPECT_DOUBLE_EQ(shannon_entropy(u"abcd"), 2.0);
}

} // namespace
