/*
 * Turns a region of video memory into text and checks that text against a stored golden file, or
 * rewrites the file on request. Both paths use the same text builder, so a freshly written golden
 * matches byte for byte. A comparison first looks at the whole text and parses it into sizes and
 * pixels only when it differs, to give a short message.
 */
#include "tests/harness/VramGolden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string VramGolden_RegionText(VramPixelFn pixel, int x, int y, int w, int h)
{
    std::ostringstream out;
    out << w << ' ' << h << '\n';
    char buf[8];
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            std::snprintf(buf, sizeof buf, "%04x", pixel(x + col, y + row));
            out << buf << (col + 1 < w ? " " : "\n");
        }
    }
    return out.str();
}

void VramGolden_Expect(const std::string& directory, const std::string& name, VramPixelFn pixel, int x, int y, int w,
                       int h)
{
    const std::string actual = VramGolden_RegionText(pixel, x, y, w, h);
    const std::string path = directory + "/" + name + ".txt";
    const char* update = std::getenv("KIV_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden " << path << " (run with KIV_UPDATE_GOLDEN=1 to write it)";
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual) {
        return;
    }
    // Name the first differing pixel rather than dumping both images.
    std::istringstream e(expected.str()), a(actual);
    int ew = 0, eh = 0, aw = 0, ah = 0;
    e >> ew >> eh;
    a >> aw >> ah;
    ASSERT_EQ(ew, aw) << name;
    ASSERT_EQ(eh, ah) << name;
    // Pixels were written row by row, so the index gives the place inside the region: with a width
    // of 16, index 35 is reported as (3, 2).
    for (int i = 0; i < aw * ah; ++i) {
        std::string ev, av;
        e >> ev;
        a >> av;
        ASSERT_EQ(ev, av) << name << ": first difference at (" << i % aw << ", " << i / aw << ")";
    }
}
