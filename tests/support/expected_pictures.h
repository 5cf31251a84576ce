// SPDX-License-Identifier: MIT
// The pictures the screens are expected to show, kept as indexed PNG files
// in tests/expected/ and compared index for index. They are written anew
// only by tools/sh/regenerate-expected-pictures, which runs the tests with
// TUMBRILL_REGENERATE_EXPECTED=1 and names every file it writes: look at
// each one before committing it.
#pragma once

#include <string>

#include "platform/machine.h"
#include "support/picture_checks.h"

namespace tumbrill::test {

// The stored picture `name` (without ".png") as a layer of known pixels.
// When regenerating, `shown` is stored under that name first.
Picture expectedPicture(const std::string& name, const VideoMemory& shown);
// The stored picture alone, for a screen that is only at hand as a file.
Picture storedPicture(const std::string& name);
// True when the tests are run to write their expected files anew
// (TUMBRILL_REGENERATE_EXPECTED=1): the pictures here, the scripted runs'
// files in tests/runs/ (tools/sh/regenerate-expected-runs).
bool regeneratingExpectedFiles();

}  // namespace tumbrill::test
