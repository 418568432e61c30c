// System services: the error stack and its boxes, heap wrappers, file objects and the reader thread.
#include "POS/SYS.h"
#include "POS/TMR.h"
#include "platform/faults.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Exercises the SYS services one at a time against a fresh headless host, which records message
// boxes instead of showing them. SetUp makes a private directory, enters it and drains the global
// error stack; a test then writes its input there with WriteFile, calls the service and checks
// return values, recorded boxes or the globals. The error stack, the shell record, the armed
// faults, the reader thread and the current directory are all process-wide, so TearDown has to put
// them back before the next test starts.
class SysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host_ = Host_CreateHeadless();
        Host_Set(host_);
        // The process id keeps two test programs that run at the same time from sharing a
        // directory and deleting each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("kiv_sys_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // Tests open their files by bare name, so the current directory has to be the one
        // WriteFile writes to.
        std::filesystem::current_path(dir_);
        // Errors other tests pushed are not this test's.
        while (SYS_ErrorStack.count > 0) {
            SYS_ErrorPop(nullptr, nullptr, nullptr, nullptr);
        }
    }
    void TearDown() override
    {
        // A test that started the reader thread must not leave it to the next one, which may need it absent.
        SYS_CloseReaderThread();
        // A fault armed but not used up would otherwise strike in the next test.
        Fault_DisarmAll();
        // A test may have pointed this at a local array of its own, which is gone by now.
        gSysShell.cmdLine = nullptr;
        // Step out of the directory before removing it: some platforms refuse to delete a current
        // directory, and others would leave the process without a valid one.
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(dir_);
        Host_Set(nullptr);
    }
    void WriteFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the caller opens it.
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    Host* host_ = nullptr;
    std::filesystem::path dir_;
};

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        // Bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, the sequence takes 256 steps to
        // repeat, so data shifted by a few bytes shows up as a mismatch.
        v[i] = uint8_t(i * 7 + 3);
    }
    return v;
}

} // namespace

TEST_F(SysTest, ErrorStackDropsOldestAndCutsLongTexts)
{
    for (int i = 1; i <= 33; ++i) {
        // Line, code and text all carry the number i, so a pop that mixes the fields of two
        // entries is noticed.
        SYS_ErrorPush("POS\\X", i, -i, std::string("e").append(std::to_string(i)).c_str());
    }
    EXPECT_EQ(SYS_ErrorStack.count, 32);
    int32_t line = 0, code = 0;
    const char* src = nullptr;
    char text[kSysErrorTextSize];
    // 33 pushes into 32 places lose number 1. Pops give the newest first, so the numbers run from
    // 33 down to 2.
    for (int expect = 33; expect >= 2; --expect) {
        SYS_ErrorPop(&src, &line, &code, text);
        ASSERT_EQ(line, expect);
        EXPECT_EQ(code, -expect);
        EXPECT_EQ(std::string(text), std::string("e").append(std::to_string(expect)));
    }
    EXPECT_EQ(SYS_ErrorStack.count, 0);
    SYS_ErrorPop(&src, &line, &code, text); // empty: nothing happens
    const std::string longText(400, 'x');
    SYS_ErrorPush("POS\\X", 1, 0, longText.c_str());
    // The stack was empty, so the push landed in entry 0. Of the 400 characters 255 are kept, the
    // last byte of the text field being the terminator.
    EXPECT_EQ(std::string(SYS_ErrorStack.entries[0].text).size(), 255u);
}

// A repeated error on a full stack is taken without shifting it: the stack's bytes must stay those of the plain
// drop-the-oldest push, whatever pops and other errors come between.
TEST_F(SysTest, RepeatedErrorsLeaveTheBytesOfThePlainStack)
{
    SYS_ErrorStack_t plain = {};
    // The reference the real push is measured against: on a full stack it shifts every entry down
    // by one and writes the new one into the last place.
    const auto plainPush = [&](const char* source, int32_t line, int32_t code, const char* text) {
        if (plain.count >= kSysErrorStackSize) {
            std::memmove(&plain.entries[0], &plain.entries[1], sizeof(SYS_Error_t) * (kSysErrorStackSize - 1));
            plain.count = kSysErrorStackSize - 1;
        }
        SYS_Error_t& e = plain.entries[plain.count++];
        e.code = code;
        // strncpy fills the rest of the field with zeros. That matters because whole entries are
        // compared, including the bytes behind a short text.
        std::strncpy(e.text, text, kSysErrorTextSize);
        e.text[kSysErrorTextSize - 1] = 0;
        e.line = line;
        e.sourceFile = source;
    };
    // An entry stores the pointer to its source name, not the characters, so both stacks must be
    // given the very same pointers for their bytes to match.
    static const char* const kA = "PSXEmu\\A";
    static const char* const kB = "PSXEmu\\B";
    const std::string longText(300, 'y');
    const std::string longOther = std::string(255, 'y') + "z"; // the same once cut
    // Each step: 'a' / 'b' / 'l' / 'm' push an error ('b' differs in source, 'c' in code, 'n' in line), 'p' pops.
    const char* const kScripts[] = {
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaapaaaapppaaaaaaaaacaaaaaaaaaaaaaaaaaaaaaaaaaaaaaanaaaaaaaa",
        "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbpppppppppppppppppppppppppppppppppppppaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "lllllllllllllllllllllllllllllllllllllllmlllllllllllllllllllllllllllllllll",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaapaaaaaaaabaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    };
    for (const char* script : kScripts) {
        // Both stacks start from zeros for each script, since the comparison also covers places
        // that have not been used yet.
        SYS_ErrorStack = {};
        plain = {};
        int step = 0;
        for (const char* c = script; *c; ++c, ++step) {
            const char* source = *c == 'b' ? kB : kA;
            const int32_t line = *c == 'n' ? 8 : 7;
            const int32_t code = *c == 'c' ? 1 : -1;
            const char* text = *c == 'l' ? longText.c_str() : *c == 'm' ? longOther.c_str() : "can't lock";
            if (*c == 'p') {
                SYS_ErrorPop(nullptr, nullptr, nullptr, nullptr);
                // The reference pop lowers the count and leaves the entry's bytes alone, so the
                // real pop must not wipe them either. On an empty stack the count stays 0.
                if (plain.count > 0) {
                    --plain.count;
                }
            } else {
                SYS_ErrorPush(source, line, code, text);
                plainPush(source, line, code, text);
            }
            ASSERT_EQ(SYS_ErrorStack.count, plain.count) << script << " step " << step;
            // The comparison takes in the whole array and not just the first count entries, after
            // each step, so a failure names the first step that went wrong.
            ASSERT_EQ(std::memcmp(SYS_ErrorStack.entries, plain.entries, sizeof plain.entries), 0)
                << script << " step " << step;
        }
    }
    SYS_ErrorStack = {};
}

TEST_F(SysTest, ErrorShowNewestOnlyOrAllInOneBoxAsData)
{
    auto* headless = static_cast<HeadlessHost*>(host_);
    SYS_ErrorPush("POS\\A", 1, 0, "first");
    // The text holds format directives on purpose. It must reach the box as it is: used as a
    // format string, %n would write to memory.
    SYS_ErrorPush("POS\\B", 2, 0, "second %s %n");
    SYS_ErrorPush("POS\\C", 3, 0, "third");
    // Argument 0 shows and removes the newest entry alone, with its source and line as the
    // caption. The two older ones stay for the next call.
    SYS_ErrorShow(0);
    ASSERT_EQ(headless->MessageBoxes().size(), 1u);
    EXPECT_EQ(headless->MessageBoxes()[0].caption, "POS\\C : 3");
    EXPECT_EQ(headless->MessageBoxes()[0].text, "third");
    EXPECT_EQ(SYS_ErrorStack.count, 2);
    SYS_ErrorShow(1);
    ASSERT_EQ(headless->MessageBoxes().size(), 2u);
    EXPECT_EQ(headless->MessageBoxes()[1].caption, "Error : 0");
    // The remaining entries share one box, newest first, each with its line number padded to four
    // places.
    EXPECT_EQ(headless->MessageBoxes()[1].text, "   2 POS\\B: second %s %n\n   1 POS\\A: first\n");
    EXPECT_EQ(SYS_ErrorStack.count, 0);
}

// A damaged archive leaves one entry per file: the box sums them up, and a long list is cut to stay on screen.
TEST_F(SysTest, ErrorShowSumsUpRepeatedCausesAndCutsALongList)
{
    auto* headless = static_cast<HeadlessHost*>(host_);
    // These 28 entries have the same source and line, and their texts differ in the file name
    // alone. They become one line that quotes the newest, FILE27, and counts the other 27.
    for (int i = 0; i < 28; ++i) {
        const std::string text = "FILE" + std::to_string(i) + ".BAN in mi.lvl: level archive file lies past its end";
        SYS_ErrorPush("LvlArchive", 0, 0, text.c_str());
    }
    // Pushed last, so it heads the box. With 29 entries in all the stack does not overflow and the
    // count of 27 stays exact.
    SYS_ErrorPush("MapManager", 0, 0, "mi.lvl cannot be opened");
    SYS_ErrorShow(1);
    ASSERT_EQ(headless->MessageBoxes().size(), 1u);
    EXPECT_EQ(headless->MessageBoxes()[0].text,
              "   0 MapManager: mi.lvl cannot be opened\n"
              "   0 LvlArchive: FILE27.BAN in mi.lvl: level archive file lies past its end (and 27 more like it)\n");

    // Twenty entries with different lines and texts, which are not summed up.
    for (int i = 0; i < 20; ++i) {
        const std::string text = "cause " + std::to_string(i);
        SYS_ErrorPush("POS\\X", i, 0, text.c_str());
    }
    SYS_ErrorShow(1);
    ASSERT_EQ(headless->MessageBoxes().size(), 2u);
    const std::string text = headless->MessageBoxes()[1].text;
    // The closing remark counts as one of the allowed lines. Entries 19 down to 9 take eleven
    // lines, the remark is the twelfth, and entries 8 to 0 are the 9 it mentions.
    EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), kSysErrorBoxLines);
    // Searching backwards from position 0 can match at the very start alone, so this checks what
    // the text begins with.
    EXPECT_EQ(text.rfind("  19 POS\\X: cause 19\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n   9 POS\\X: cause 9\n... and 9 more: see the terminal\n"), std::string::npos) << text;
    EXPECT_EQ(SYS_ErrorStack.count, 0);
}

TEST_F(SysTest, BoxTitleOmitsNegativeLine)
{
    auto* headless = static_cast<HeadlessHost*>(host_);
    // Unlike the texts on the error stack, this one is a format string with arguments. A line of
    // -1 leaves the caption with the source name alone.
    SYS_ErrorBox("POS\\VGA", -1, "value %d", 7);
    SYS_WarningBox("careful");
    ASSERT_EQ(headless->MessageBoxes().size(), 2u);
    EXPECT_EQ(headless->MessageBoxes()[0].caption, "POS\\VGA");
    EXPECT_EQ(headless->MessageBoxes()[0].text, "value 7");
    EXPECT_EQ(headless->MessageBoxes()[1].caption, "Warning");
}

TEST_F(SysTest, MemAllocOfZeroIsNullAndFaultPointFails)
{
    EXPECT_EQ(mem_alloc(0), nullptr);
    mem_free(nullptr);
    // The last two arguments are how many calls fail and how many pass first: the first allocation
    // succeeds and the second returns null.
    Fault_Arm("mem_alloc", 0, 1, 1);
    void* a = mem_alloc(16);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(mem_alloc(16), nullptr);
    mem_free(a);
}

TEST_F(SysTest, SynchronousReadPastEndSetsStatusAndEof)
{
    WriteFile("DATA.BIN", Pattern(100));
    // The file was written as DATA.BIN and is opened in lower case, so the lookup has to ignore
    // case even where the file system does not.
    SYS_File_t* f = SYS_FileOpen("data.bin", kSysFileRead);
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> buf(64);
    EXPECT_EQ(SYS_FileRead(f, buf.data(), 64), 0);
    EXPECT_EQ(SYS_FileEof(f), 0);
    // The first read leaves 36 of the 100 bytes. Asking for 64 more comes up short, which is a
    // failure and sets the end-of-file state.
    EXPECT_EQ(SYS_FileRead(f, buf.data(), 64), -1);
    EXPECT_EQ(f->status.load(), -1);
    EXPECT_NE(SYS_FileEof(f), 0);
    SYS_FileClose(f);
    EXPECT_EQ(SYS_FileOpen("missing.bin", kSysFileRead), nullptr);
    EXPECT_EQ(SYS_FileRead(nullptr, buf.data(), 1), -1);
}

TEST_F(SysTest, ReadWriteModeOpensForUpdate)
{
    WriteFile("RW.BIN", Pattern(8));
    SYS_File_t* f = SYS_FileOpen("rw.bin", kSysFileRead | kSysFileWrite);
    ASSERT_NE(f, nullptr);
    uint8_t b[4];
    EXPECT_EQ(SYS_FileRead(f, b, 4), 0);
    EXPECT_EQ(b[0], 3);
    // C demands a positioning call between reading and writing on a stream open for update;
    // without it the write below would be undefined.
    SYS_FileSeek(f, 0, 0);
    EXPECT_EQ(std::fwrite("\x01", 1, 1, f->stream), 1u);
    SYS_FileClose(f);
}

TEST_F(SysTest, AsynchronousReadCompletesThroughReaderThread)
{
    const auto data = Pattern(5000);
    WriteFile("ASYNC.BIN", data);
    ASSERT_EQ(SYS_StartReader(), 0);
    EXPECT_EQ(SYS_SyncRead(), 0);
    SYS_File_t* f = SYS_FileOpen("async.bin", kSysFileRead | kSysFileAsync);
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> buf(4096);
    // Here 0 means that the request was accepted, not that it is finished. The buffer must stay
    // alive and unread until SYS_FileWait returns.
    EXPECT_EQ(SYS_FileRead(f, buf.data(), 4096), 0);
    SYS_FileWait(f);
    EXPECT_EQ(f->busy.load(), 0);
    EXPECT_EQ(f->status.load(), 0);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data.begin()));
    // The second read runs short: status -1 once the reader is done.
    EXPECT_EQ(SYS_FileRead(f, buf.data(), 4096), 0);
    SYS_FileWait(f);
    EXPECT_EQ(f->status.load(), -1);
    EXPECT_EQ(buf[0], data[4096]);
    SYS_FileClose(f);
}

TEST_F(SysTest, RefusedSlotIsReportedAsFailure)
{
    WriteFile("A.BIN", Pattern(16));
    ASSERT_EQ(SYS_StartReader(), 0);
    SYS_File_t* f = SYS_FileOpen("a.bin", kSysFileRead | kSysFileAsync);
    ASSERT_NE(f, nullptr);
    SYS_File_t other{};
    uint8_t b[4];
    // There is a single request slot. This request for another file fills it, so the next is
    // turned away, and SYS_FileRead must pass the refusal on instead of waiting for a read that
    // was not queued.
    ASSERT_EQ(SYS_QueueRead(&other, kSysReadKind, b, 4, 0, 0, 0), 0);
    EXPECT_EQ(SYS_QueueRead(f, kSysReadKind, b, 4, 0, 0, 0), -1);
    EXPECT_EQ(SYS_FileRead(f, b, 4), -1);
    // Empty the slot by hand, since it points at the local file record and buffer of this test.
    SYS_ReadRequest.file = nullptr;
    SYS_ReadRequest.kind = 0;
    SYS_FileClose(f);
}

TEST_F(SysTest, SyncReadOptionFoundAnywhereInCommandLine)
{
    // The option sits inside longer words, so it is matched as a piece of the text and not as an
    // argument of its own.
    char cmd[] = "-qvfps -xsyncreadx-syncreadfoo";
    gSysShell.cmdLine = cmd;
    ASSERT_EQ(SYS_StartReader(), 0);
    EXPECT_EQ(SYS_SyncRead(), 1);
    char plain[] = "-qvfps";
    gSysShell.cmdLine = plain;
    // The command line is read when the reader is started, so the changed text takes effect
    // through another call.
    SYS_StartReader();
    EXPECT_EQ(SYS_SyncRead(), 0);
}

TEST_F(SysTest, WithoutReaderThreadAsynchronousReadsRunAtOnce)
{
    const auto data = Pattern(300);
    WriteFile("NOREADER.BIN", data);
    // A zero handle is how CreateThread reports failure, so the start fails and no reader thread
    // exists.
    Fault_Arm("CreateThread", 0);
    EXPECT_EQ(SYS_StartReader(), -1);
    SYS_File_t* f = SYS_FileOpen("noreader.bin", kSysFileRead | kSysFileAsync);
    ASSERT_NE(f, nullptr);
    // The filling of 0xEE makes the cleared part visible: the file gives 300 of the 400 bytes, and
    // byte 300 must have turned to 0.
    std::vector<uint8_t> buf(400, 0xEE);
    // With the read done on the spot, the shortfall comes back from the call itself and the file
    // is not left busy.
    EXPECT_EQ(SYS_FileRead(f, buf.data(), 400), -1); // short: the rest is cleared
    EXPECT_EQ(f->busy.load(), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin()));
    EXPECT_EQ(buf[300], 0);
    SYS_FileClose(f);
}

TEST_F(SysTest, ShutdownTwiceRunsExitCallbackOnce)
{
    // Static, because a lambda without captures can reach it and still convert to a plain function
    // pointer. It is reset below in case the test is run repeatedly in one process.
    static int calls = 0;
    calls = 0;
    SYS_SetExitCallback([] { ++calls; });
    SYS_Shutdown();
    SYS_Shutdown();
    EXPECT_EQ(calls, 1);
}

TEST_F(SysTest, DataDirKeepsItsBackslashUpToTheLongestPath)
{
    struct Case
    {
        const char* name;
        std::string path;
        std::string want;
    } cases[] = {
        {"126 characters", std::string(126, 'a'), std::string(126, 'a') + "\\"},
        {"127 characters", std::string(127, 'b'), std::string(127, 'b') + "\\"},
        {"127 ending in a backslash", std::string(126, 'c') + "\\", std::string(126, 'c') + "\\"},
        {"128 characters are ignored", std::string(128, 'd'), std::string(126, 'c') + "\\"},
        {"empty", "", "\\"},
    };
    // The cases build on each other and must keep their order: the 128-character path is refused,
    // so the directory from the case before it is still expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SYS_SetDataDir(c.path.c_str());
        EXPECT_EQ(std::string(SYS_GetDataDir()), c.want);
    }
}

TEST_F(SysTest, DebugMemChecksumAndCompare)
{
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    // The checksum is the exclusive or of little-endian 32-bit words, with the last two bytes as a
    // partial word: 0x04030201 and 0x0605 give 0x04030404.
    EXPECT_EQ(SYS_DebugMemChecksum(bytes, 6), 0x04030201u ^ 0x0605u);
    SYS_DebugMemWatch(0, 0, bytes, 6);
    SYS_DebugMemCheckpoint("a", 1);
    EXPECT_EQ(SYS_DebugMemCompare("b", 2), 0);
    bytes[2] = 9;
    EXPECT_EQ(SYS_DebugMemCompare("c", 3), 1);
    // The comparison that found the change also took the new checksum as its base, so one change
    // is reported once.
    EXPECT_EQ(SYS_DebugMemCompare("d", 4), 0);
}

TEST_F(SysTest, TimerInitFailureAndResolution)
{
    auto* headless = static_cast<HeadlessHost*>(host_);
    (void)headless;
    // Any nonzero result from timeGetDevCaps is an error. The fault is used up by one call, which
    // is why the second TMR_Init succeeds.
    Fault_Arm("timeGetDevCaps", 1);
    EXPECT_EQ(TMR_Init(), -1);
    ASSERT_EQ(SYS_ErrorStack.count, 1);
    EXPECT_STREQ(SYS_ErrorStack.entries[0].text, "TMR_Init: timeGetDevCaps() failed !");
    EXPECT_EQ(SYS_ErrorStack.entries[0].line, 25);
    EXPECT_EQ(TMR_Init(), 0);
    EXPECT_EQ(TMR_Resolution(1), 2u);
    EXPECT_EQ(TMR_Resolution(100), 11u);
    EXPECT_EQ(TMR_SetCallback(0, nullptr), 0);
    EXPECT_EQ(gTmr.timerId, 0u);
    // timeSetEvent reports failure with timer id 0. The callback must then be taken back, so that
    // none is recorded without a timer.
    Fault_Arm("timeSetEvent", 0);
    EXPECT_EQ(TMR_SetCallback(10, [] {}), -1);
    EXPECT_EQ(gTmr.callback, nullptr);
}
