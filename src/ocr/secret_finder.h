#pragma once
// Secrets located in a picture: the matching rules run over the lines read, and each match
// becomes one box over the ink of all the words it spans.

#include "ocr/secret_rules.h"
#include "ocr/text_reader.h"

#include <QRect>

#include <vector>

namespace orvane {

struct SecretFinding
{
    SecretCategory category;
    QRect box; // picture pixels, over all of the secret's ink plus a margin
};

std::vector<SecretFinding> locate_secrets(const ReadResult &read);

// Reads the whole picture as the search needs it (dense lines read twice).
ReadResult read_for_secrets(const QImage &image, ReadOptions options = {});

// Reads the picture and locates its secrets (see read_text for the errors).
std::vector<SecretFinding> find_secrets_in_image(const QImage &image,
                                                 const ReadOptions &options = {});

} // namespace orvane
