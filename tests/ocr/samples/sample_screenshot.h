#pragma once
// Screenshot-like test pictures with planted secrets and look-alike decoys: a title bar, a
// sidebar, a light mail-like text area and a dark terminal, in 12-14 px Liberation and DejaVu
// faces with grey antialiasing. The quality program and the benchmark read them.

#include "ocr/secret_rules.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>
#include <random>
#include <vector>

namespace orvane::samples {

struct Planted
{
    std::optional<SecretCategory> category; // what a finding must say; empty for a decoy
    QString text;
    QRect ink; // bounding box of the pixels its glyphs touched
};

struct SampleScreenshot
{
    QImage image; // RGB888
    std::vector<Planted> planted;
};

// Same seed and size, same picture.
SampleScreenshot make_sample_screenshot(QSize size, unsigned seed);

// A small picture for the tests that run the engine: an e-mail address, dark on white, and
// a terminal strip with an IBAN, light on dark; 13 px Liberation faces.
SampleScreenshot make_small_sample();

// A random secret of a category, and a random decoy (a date, a version, a price, ...).
QString random_secret(SecretCategory category, std::mt19937 &rng);
QString random_decoy(std::mt19937 &rng);

} // namespace orvane::samples
