/*
 * Turns findings and planted secrets into counts per category, then into recall and precision.
 * add() accumulates over pictures, so the ratios and the table cover everything added so far. Two
 * overlap limits are in use: 0.98 to count a secret as found and 0.5 to spare a finding from
 * counting as false.
 */
#include "samples/quality.h"

#include <cstdio>

namespace orvane::samples {

double coverage(QRect box, QRect ink)
{
    if (ink.isEmpty())
        return 0;
    // Disjoint boxes give an empty intersection and so 0. A box over 97 of 100 columns gives 0.97:
    // too little for found, but enough not to be false.
    const QRect both = box & ink;
    return double(both.width()) * both.height() / (double(ink.width()) * ink.height());
}

void QualityScore::add(const SampleScreenshot &shot, const std::vector<SecretFinding> &findings)
{
    for (const Planted &p : shot.planted) {
        if (!p.category)
            continue;
        CategoryScore &c = categories[size_t(*p.category)];
        ++c.planted;
        for (const SecretFinding &f : findings) {
            if (f.category == *p.category && coverage(f.box, p.ink) >= 0.98) {
                ++c.found;
                // Further findings over the same secret must not raise found above planted.
                break;
            }
        }
    }
    for (const SecretFinding &f : findings) {
        CategoryScore &c = categories[size_t(f.category)];
        ++c.findings;
        bool over_secret = false;
        // The category of the finding plays no part here, so an e-mail address reported as a token
        // is no false hit, though it isn't found either. A finding over a decoy alone is false.
        for (const Planted &p : shot.planted)
            over_secret = over_secret || (p.category && coverage(f.box, p.ink) >= 0.5);
        c.false_hits += !over_secret;
    }
}

double QualityScore::recall() const
{
    int planted = 0, found = 0;
    for (const CategoryScore &c : categories) {
        planted += c.planted;
        found += c.found;
    }
    // With nothing planted recall is 1, which avoids 0 / 0.
    return planted ? double(found) / planted : 1.0;
}

double QualityScore::precision() const
{
    int findings = 0, wrong = 0;
    for (const CategoryScore &c : categories) {
        findings += c.findings;
        wrong += c.false_hits;
    }
    return findings ? double(findings - wrong) / findings : 1.0;
}

std::string QualityScore::table() const
{
    std::string out;
    char line[160];
    std::snprintf(line,
                  sizeof line,
                  "%-8s %8s %8s %8s %8s %8s %9s\n",
                  "category",
                  "planted",
                  "found",
                  "recall",
                  "findings",
                  "false",
                  "precision");
    out += line;
    for (int i = 0; i < SECRET_CATEGORY_COUNT; ++i) {
        const CategoryScore &c = categories[size_t(i)];
        std::snprintf(line,
                      sizeof line,
                      "%-8s %8d %8d %8.3f %8d %8d %9.3f\n",
                      category_key(SecretCategory(i)),
                      c.planted,
                      c.found,
                      c.planted ? double(c.found) / c.planted : 1.0,
                      c.findings,
                      c.false_hits,
                      c.findings ? double(c.findings - c.false_hits) / c.findings : 1.0);
        out += line;
    }
    // Empty strings keep the column widths, so both totals stand under their headings.
    std::snprintf(line,
                  sizeof line,
                  "%-8s %8s %8s %8.3f %8s %8s %9.3f\n",
                  "all",
                  "",
                  "",
                  recall(),
                  "",
                  "",
                  precision());
    out += line;
    return out;
}

} // namespace orvane::samples
