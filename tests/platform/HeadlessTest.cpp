// The headless host's input scripts, event timing, frame capture and shot file.
#include "PlatformFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

struct BadScript
{
    const char* name;
    // Null has the test build a line of 5000 letters instead.
    const char* text;
    // Only a part of the expected message; the test searches for it, so the wording around it may
    // differ.
    const char* error;
};

TEST(HeadlessScriptTest, RejectsBadLinesSayingWhich)
{
    // In the unknown key case the comment and the blank line count too, which makes the bad line
    // number 3. 99999999999 does not fit in 32 bits, and 256 is one past the largest 8-bit key
    // code.
    const BadScript cases[] = {
        {"unknown command", "0 jump", "line 1: unknown command"},
        {"unknown key", "# c\n\n0 down NOSUCHKEY", "line 3: unknown key"},
        {"bad time", "soon press ENTER", "expected a time"},
        {"time overflow", "99999999999 press ENTER", "expected a time"},
        {"bad frame", "fx press ENTER", "bad frame number"},
        {"key number too big", "0 down 256", "unknown key"},
        {"trailing text", "0 close now", "unexpected text"},
        {"empty type", "0 type   ", "nothing to type"},
        {"bad answer", "0 answer maybe", "unknown answer"},
        {"short message", "0 message 6 1", "three numbers"},
        {"long line", nullptr, "too long"},
    };
    for (const BadScript& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text ? c.text : "0 type " + std::string(5000, 'a');
        std::vector<HeadlessScriptItem> items;
        std::string error;
        EXPECT_FALSE(Headless_ParseScript(text, items, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A failed parse must not hand out items.
        EXPECT_TRUE(items.empty());
    }
}

TEST(HeadlessScriptTest, ParsesEveryCommand)
{
    // Mixes line endings, upper and lower case key names, and a key given by number: 0x25 is the
    // left arrow. The bytes C3 A4 are UTF-8 for a single letter, a with two dots.
    const char* script = "# start\r\n"
                         "now activate\n"
                         "1500 press enter\n"
                         "f10 down Left\n"
                         "f12 up 0x25\n"
                         "2000 type Ab\xC3\xA4\n"
                         "0 answer yes\n"
                         "0 alt F4\n"
                         "0 message 0x311 0 -1\n"
                         "0 repeat SPACE\n"
                         "0 close\n"
                         "0 paint\n"
                         "0 deactivate\n";
    std::vector<HeadlessScriptItem> items;
    std::string error;
    ASSERT_TRUE(Headless_ParseScript(script, items, &error)) << error;
    // Guards the fixed indices read below, which go up to 5.
    ASSERT_GE(items.size(), 10u);
    EXPECT_EQ(items[0].event.kind, HostEvent::Kind::Activate);
    EXPECT_TRUE(items[0].event.active);
    // press ENTER: down, character 13, up; only the first waits for 1500 ms.
    EXPECT_EQ(items[1].when.kind, HeadlessWhen::Kind::Time);
    EXPECT_EQ(items[1].when.value, 1500u);
    EXPECT_EQ(items[1].event.vk, uint32_t(VK_RETURN));
    EXPECT_EQ(items[1].event.scan, 0x1Cu);
    EXPECT_EQ(items[2].event.kind, HostEvent::Kind::Char);
    EXPECT_EQ(items[2].event.ch, 13);
    EXPECT_EQ(items[2].when.kind, HeadlessWhen::Kind::Now);
    EXPECT_EQ(items[3].event.kind, HostEvent::Kind::KeyUp);
    EXPECT_EQ(items[4].when.kind, HeadlessWhen::Kind::Frame);
    EXPECT_EQ(items[4].event.vk, uint32_t(VK_LEFT));
    EXPECT_EQ(items[5].event.kind, HostEvent::Kind::KeyUp);
    std::string typed;
    int answers = 0;
    bool sawPalette = false, sawRepeat = false, sawClose = false;
    for (const auto& it : items) {
        // Answers are checked here and skip the event checks, which are meant for the other items.
        if (it.kind == HeadlessScriptItem::Kind::Answer) {
            ++answers;
            EXPECT_EQ(it.answer, IDYES);
            continue;
        }
        if (it.event.kind == HostEvent::Kind::Char) {
            typed += char(it.event.ch);
        }
        // 0x311 is WM_PALETTECHANGED, and the -1 must keep its sign on the way into lParam.
        sawPalette |=
            it.event.kind == HostEvent::Kind::Message && it.event.message == WM_PALETTECHANGED && it.event.lParam == -1;
        sawRepeat |= it.event.vk == uint32_t(VK_SPACE) && it.event.repeat;
        sawClose |= it.event.kind == HostEvent::Kind::Close;
    }
    // The carriage return comes from "press enter", the rest from "type", with the accented letter
    // turned into its one-byte DOS code 0x84. The exact match also shows that "alt F4" and "repeat
    // SPACE" add no characters.
    EXPECT_EQ(typed, "\rAb\x84");
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(sawPalette);
    EXPECT_TRUE(sawRepeat);
    EXPECT_TRUE(sawClose);
}

class HeadlessHostTest : public PlatformTest
{
};

TEST_F(HeadlessHostTest, EventsWaitForTheirTimeOrFrameInOrder)
{
    HostEvent e;
    ASSERT_TRUE(host.NextEvent(e)); // "application active" comes first
    EXPECT_EQ(e.kind, HostEvent::Kind::Activate);
    ASSERT_TRUE(host.LoadScript("100 press A\nf2 close\n0 paint\n", nullptr));
    // The clock has not reached 100 yet, and the paint due at 0 may not overtake the items before
    // it.
    EXPECT_FALSE(host.NextEvent(e));
    host.Advance(100);
    ASSERT_TRUE(host.NextEvent(e));
    EXPECT_EQ(e.vk, uint32_t('A'));
    ASSERT_TRUE(host.NextEvent(e));
    EXPECT_EQ(e.kind, HostEvent::Kind::Char);
    // No shift key is down, so the A key types a small letter.
    EXPECT_EQ(e.ch, 'a');
    ASSERT_TRUE(host.NextEvent(e));
    EXPECT_EQ(e.kind, HostEvent::Kind::KeyUp);
    EXPECT_FALSE(host.NextEvent(e));
    HostFrame f;
    // Even an empty frame counts towards the "f2" condition, so the close becomes due at the
    // second Show.
    host.Show(f);
    // The paint is due at once, but waits behind the close.
    EXPECT_FALSE(host.NextEvent(e));
    host.Show(f);
    ASSERT_TRUE(host.NextEvent(e));
    EXPECT_EQ(e.kind, HostEvent::Kind::Close);
    ASSERT_TRUE(host.NextEvent(e));
    EXPECT_EQ(e.kind, HostEvent::Kind::Paint);
    // Counts what is left of the script, so zero means each item was delivered.
    EXPECT_EQ(host.PendingInput(), 0u);
}

TEST_F(HeadlessHostTest, CapturesFramesAndWritesTheLastAsBmp)
{
    // 2x2 RGB565 with a padded pitch: red, green / blue, white.
    uint16_t px[2][4] = {{0xF800, 0x07E0, 0xDEAD, 0xBEEF}, {0x001F, 0xFFFF, 0, 0}};
    HostFrame f;
    f.pixels = px;
    f.width = 2;
    f.height = 2;
    // In bytes: each row has two visible pixels (4 bytes) and 4 bytes of padding, which must not
    // be captured.
    f.pitch = 8;
    f.bitsPerPixel = 16;
    f.redMask = 0xF800;
    f.greenMask = 0x07E0;
    f.blueMask = 0x001F;
    host.Show(f);
    // Turns the top left pixel from red to black between the two shows, so the frames must hash
    // differently.
    px[0][0] = 0;
    host.Show(f);
    EXPECT_EQ(host.FrameCount(), 2u);
    auto hashes = host.FrameHashes();
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_NE(hashes[0], hashes[1]);
    auto last = host.LastFrame();
    ASSERT_TRUE(last);
    // 2 x 2 pixels of 2 bytes each, with the padding dropped.
    EXPECT_EQ(last->pixels.size(), 8u);
    uint8_t r, g, b;
    last->Rgb(1, 1, r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
    // Arguments are x, then y, so this is the lower left pixel, blue.
    last->Rgb(0, 1, r, g, b);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(r, 0);

    std::string path = ::testing::TempDir() + "kiv_shot_test.bmp";
    ASSERT_TRUE(host.WriteBmp(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the checks, so a failing one leaves no file behind.
    std::remove(path.c_str());
    // The headers take 14 + 40 = 54 bytes. A row of two 3-byte pixels is 6 bytes, padded to 8
    // because BMP rows are multiples of four.
    ASSERT_EQ(bmp.size(), 54u + 2 * 8);
    EXPECT_EQ(bmp[0], 'B');
    // Offset 28 holds the bits per pixel: the 16-bit frame is written as 24-bit.
    EXPECT_EQ(bmp[28], 24);
    // Bottom-up: the first stored row is the lower one: blue (b, g, r), white.
    EXPECT_EQ(bmp[54], 255);
    EXPECT_EQ(bmp[56], 0);
    EXPECT_EQ(bmp[57], 255);
    // The upper row starts with the black pixel drawn last.
    EXPECT_EQ(bmp[62] + bmp[63] + bmp[64], 0);
}

TEST_F(HeadlessHostTest, PaletteFramesConvertThroughThePalette)
{
    uint8_t pal[1024] = {};
    // Four bytes per entry in the order red, green, blue, so index 7 starts at byte 28. Three
    // different values would expose swapped channels.
    pal[4 * 7 + 0] = 10;
    pal[4 * 7 + 1] = 20;
    pal[4 * 7 + 2] = 30;
    uint8_t px = 7;
    HostFrame f;
    f.pixels = &px;
    f.width = 1;
    f.height = 1;
    f.pitch = 1;
    f.bitsPerPixel = 8;
    f.palette = pal;
    host.Show(f);
    uint8_t r, g, b;
    host.LastFrame()->Rgb(0, 0, r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
}

TEST_F(HeadlessHostTest, DriveTableDefaultsAndCdromFromTheEnvironment)
{
    EXPECT_EQ(host.Drive('C').type, unsigned(DRIVE_FIXED));
    EXPECT_FALSE(host.Drive('C').root.empty());
    // A letter with no drive behind it still gives an answer, of the type that says so.
    EXPECT_EQ(host.Drive('E').type, unsigned(DRIVE_NO_ROOT_DIR));
    ::setenv("KIV_CDROM", "/tmp/kiv_cd", 1);
    // A new host is needed here, since the fixture's host was built before the variable was set.
    HeadlessHost other;
    EXPECT_EQ(other.Drive('D').type, unsigned(DRIVE_CDROM));
    EXPECT_EQ(other.Drive('D').root, "/tmp/kiv_cd");
    ::unsetenv("KIV_CDROM");
}

} // namespace
