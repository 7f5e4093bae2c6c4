// Headless Chromium's picture of a page, and the map's colours read back
// from it with tests/reports/map_colours.py.
#pragma once

#include <string>
#include <vector>

// Renders the page at htmlPath into pngPath, in a window of 1200 by height
// pixels, with a profile of its own in profileDir. The browser's output on
// failure.
std::string screenshot(const std::string& htmlPath, const std::string& pngPath, const std::string& profileDir,
                       int height);

// The colour runs ("COLOUR FIRST LAST") along the strip-th strip drawn in
// the given colours; a line "error: ..." when there is none.
std::vector<std::string> stripRuns(const std::string& pngPath, int strip, const std::vector<std::string>& colours);
