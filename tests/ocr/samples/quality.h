#pragma once
// Scores findings against the secrets planted in a generated screenshot: a secret counts as
// found when a finding of its category covers at least 98 % of its ink box; a finding is
// false when it lies over no secret.

#include "ocr/secret_finder.h"
#include "samples/sample_screenshot.h"

#include <array>
#include <string>

namespace orvane::samples {

struct CategoryScore
{
    int planted = 0;  // secrets of the category
    int found = 0;    // of them, covered by a finding of the category
    int findings = 0; // findings of the category
    int false_hits = 0;
};

struct QualityScore
{
    std::array<CategoryScore, SECRET_CATEGORY_COUNT> categories{};
    void add(const SampleScreenshot &shot, const std::vector<SecretFinding> &findings);
    double recall() const;
    double precision() const;
    // One line per category and the total, for the console.
    std::string table() const;
};

// Share of `ink` inside `box`.
double coverage(QRect box, QRect ink);

} // namespace orvane::samples
