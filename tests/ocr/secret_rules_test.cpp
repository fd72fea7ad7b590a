#include "ocr/secret_rules.h"

#include <gtest/gtest.h>
