// Code page 1252, number text and ANSI text files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/CodePage1252.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Utf.h"
#include "app/NumberText.h"
#include "app/TextFile.h"
#include "app/AppTestSupport.h"

using namespace zv;

namespace {

using vftest::ReadBytes;

// Checks conversion between UTF-16 and code page 1252, number parsing and formatting, and the
// reading and writing of ANSI text files. The conversion and number tests push tables of cases
// through free functions and compare exact results. The file tests work in a ScratchDir, a fresh
// temporary directory whose destructor deletes it with its contents. It is declared first in each
// of them, so it is destroyed last, after any writer that still has a file open there. Output is
// expected at its target only after Close, which is checked by reading bytes back and listing the
// directory.
struct ScratchDir {
    ScratchDir()
    {
        // mkdtemp fills in the X's in place, so the template has to be a named, writable string;
        // Path then copies the finished name.
        std::string templ = (std::filesystem::temp_directory_path() / "vfplat-XXXXXX").string();
        Path = ::mkdtemp(templ.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(Path); }
    std::string Path;
};

} // namespace

TEST(CodePage1252, EncodesWhatItHasAndReplacesTheRest)
{
    struct Case {
        std::u16string Text;
        std::string Bytes;
    };
    for (const Case& c : {
             Case{u"abc \u00e9\u00ff\u00a0", "abc \xe9\xff\xa0"},
             Case{u"\u20ac\u201a\u0192\u2026\u0178\u017e", "\x80\x82\x83\x85\x9f\x9e"},
             Case{u"\u0100\u03a9\u4e2d", "???"},
             Case{u"a\U0001F600b", "a?b"},          // a pair is one character
             Case{u"a\xd800" u"b\xdc00", "a?b?"},    // unpaired halves
             Case{u"\u0081\u008d\u009d", "\x81\x8d\x9d"}, // the undefined bytes round-trip
         }) {
        EXPECT_EQ(Utf16ToCp1252(c.Text), c.Bytes);
    }
    // Built byte by byte because the set includes byte 0, which would end a literal. The counter
    // is an int since a char could not reach 256.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
    // The round trip above would still pass if both directions shared the same wrong mapping, so a
    // few code points are pinned here.
    EXPECT_EQ(Cp1252ToUtf16("\x80\x99\xe9"), u"\u20ac\u2122\u00e9");
}

TEST(NumberText, DecimalSyntax)
{
    struct Case {
        std::u16string Text;
        bool Valid;
        double Value;
    };
    // The number must start after optional leading blanks and run to the end of the text: "  1e3"
    // passes, "1 " does not. A digit is needed beside the point, and after the e. Underflow counts
    // as valid and gives 0, while overflow such as 1e999 is refused.
    for (const Case& c : {
             Case{u"0.734", true, 0.734}, Case{u".734", true, 0.734}, Case{u"-.771", true, -0.771},
             Case{u"+5", true, 5}, Case{u"5.", true, 5}, Case{u"  1e3", true, 1000}, Case{u"2.5E-2", true, 0.025},
             Case{u"1e+2", true, 100}, Case{u"1e-400", true, 0}, Case{u"-0", true, 0},
             Case{u"1e999", false, 0}, Case{u"", false, 0}, Case{u" ", false, 0}, Case{u".", false, 0},
             Case{u"-", false, 0}, Case{u"1e", false, 0}, Case{u"1e+", false, 0}, Case{u"0.7x4", false, 0},
             Case{u"1.2.3", false, 0}, Case{u"0,734", false, 0}, Case{u"1 ", false, 0}, Case{u"--1", false, 0},
             Case{u"inf", false, 0}, Case{u"nan", false, 0}, Case{u"0x1A", false, 0}, Case{u"\u0661", false, 0},
         }) {
        // Narrowing keeps just the low byte of each unit, so U+0661 shows up as "a" in the trace;
        // this affects the failure message, not the check.
        SCOPED_TRACE(testing::PrintToString(std::string(c.Text.begin(), c.Text.end())));
        // No case expects -99, so a parse that reports success without storing a result fails the
        // comparison below.
        double value = -99;
        EXPECT_EQ(TryParseDecimal(c.Text, value), c.Valid);
        if (c.Valid) {
            // Compared exactly, without tolerance. Since -0.0 equals 0.0, the "-0" case does not
            // check the sign.
            EXPECT_EQ(value, c.Value);
        }
    }
}

TEST(NumberText, RegionalParsingTakesOnlyTheSettingsSeparator)
{
    TFormatSettings comma = TFormatSettings::EnUS();
    comma.DecimalSeparator = u',';
    TFormatSettings point = TFormatSettings::EnUS();
    double v = 0;
    // Blanks are accepted on both sides here, whereas TryParseDecimal refuses trailing ones.
    EXPECT_TRUE(TryTextToFloat(u" 0,128 ", comma, v));
    EXPECT_EQ(v, 0.128);
    EXPECT_FALSE(TryTextToFloat(u"0.128", comma, v));
    EXPECT_TRUE(TryTextToFloat(u"-1.5e1\t", point, v));
    EXPECT_EQ(v, -15);
    EXPECT_FALSE(TryTextToFloat(u"0,128", point, v));
    EXPECT_FALSE(TryTextToFloat(u"1,000.5", point, v)); // no thousands separators
    try {
        StrToFloat(u"abc", point);
        // Reached only when StrToFloat returns instead of throwing.
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'abc' is not a valid floating point value");
    }
}

TEST(NumberText, FixedFormatting)
{
    struct Case {
        double Value;
        std::u16string Text;
    };
    for (const Case& c : {
             Case{0.734, u"   0.734000000000000"}, Case{-0.05, u"  -0.050000000000000"},
             Case{1, u"   1.000000000000000"}, Case{-0.0, u"   0.000000000000000"},
             // Rounded from the exact binary value: 1.4999999999999999e-15 rounds down.
             Case{0.0000000000000015, u"   0.000000000000001"}, Case{0.1, u"   0.100000000000000"},
             Case{123456.5, u"123456.500000000000000"}, Case{-1e6, u"-1000000.000000000000000"},
         }) {
        // The arguments are value, minimum width and decimals. 0.734 takes 17 characters and gets
        // three leading spaces to make 20; -1e6 needs 24 and is written whole, so the width pads
        // but never cuts. Negative zero loses its sign.
        EXPECT_EQ(FormatFixed(c.Value, 20, 15), c.Text);
    }
    // The largest double has 309 digits before the point; the point and 15 decimals add 16, so the
    // result is 325 characters long.
    EXPECT_EQ(FormatFixed(1.7976931348623157e308, 20, 15).size(), 309u + 16u);
    // The point stays a point whatever the regional settings say.
    TFormatSettings comma = TFormatSettings::EnUS();
    comma.DecimalSeparator = u',';
    TScopedFormatSettings pin(comma);
    // Width 0 means no padding.
    EXPECT_EQ(FormatFixed(0.5, 0, 2), u"0.50");
}

TEST(TextFile, WritesCodePage1252WithCrLf)
{
    ScratchDir dir;
    std::string path = dir.Path + "/out.txt";
    {
        TAnsiTextWriter w;
        w.Rewrite(path);
        w.WriteLn(u"caf\u00e9 \u20ac \u03a9");
        w.Write(u"no end");
        w.Close();
    }
    // The e acute becomes E9, the euro sign 80, and the omega, which the code page lacks, a
    // question mark. WriteLn ends its line with CR LF; Write adds nothing.
    EXPECT_EQ(ReadBytes(path), "caf\xe9 \x80 ?\r\nno end");

    // Large output passes through the buffer intact.
    TAnsiTextWriter w;
    w.Rewrite(path);
    std::u16string line(1000, u'x');
    for (int i = 0; i < 200; ++i)
        w.WriteLn(line);
    w.Close();
    // Each line is 1000 characters plus CR LF, so 200 lines make 200400 bytes. The earlier short
    // content is replaced, not appended to.
    EXPECT_EQ(ReadBytes(path).size(), 200u * 1002u);
}

TEST(TextFile, UnfinishedFileLeavesTheTargetAsItWas)
{
    ScratchDir dir;
    const std::string path = dir.Path + "/out.txt";
    // Lists the directory afresh on each call. The names are sorted because directory iteration
    // has no fixed order.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    {
        // The writer goes out of scope without Close, which must discard the output and leave
        // neither the target nor a working file.
        TAnsiTextWriter w;
        w.Rewrite(path);
        w.WriteLn(u"half");
    }
    EXPECT_TRUE(names().empty());
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the writer opens the same path.
    std::ofstream(path) << "before";
    {
        // Written beside it until closed: the old content stays meanwhile.
        TAnsiTextWriter w;
        w.Rewrite(path);
        w.WriteLn(std::u16string(70000, u'x'));
        EXPECT_EQ(ReadBytes(path), "before");
        // The two entries are out.txt and the working file that sits next to it while the writer
        // is open.
        EXPECT_EQ(names().size(), 2u);
    }
    EXPECT_EQ(ReadBytes(path), "before");
    TAnsiTextWriter w;
    w.Rewrite(path);
    // Abandon discards the output at once, without waiting for the destructor, and leaves the
    // writer ready for the Rewrite further down.
    w.Abandon();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
    // Through a link the linked file is replaced and the link stays one.
    std::filesystem::create_symlink(path, dir.Path + "/link.txt");
    w.Rewrite(dir.Path + "/link.txt");
    w.Write(u"after");
    w.Close();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path + "/link.txt"));
    EXPECT_EQ(ReadBytes(path), "after");
    // The working file is gone after Close, so only the link and its target remain.
    EXPECT_EQ(names(), (std::vector<std::string>{"link.txt", "out.txt"}));
}

TEST(TextFile, InOutErrors)
{
    ScratchDir dir;
    struct Case {
        std::string Path;
        int Code;
        std::u16string Message;
    };
    std::ofstream(dir.Path + "/plain") << "x";
    const std::u16string folder = Utf8ToUtf16(dir.Path);
    // A missing parent folder and a parent that is a plain file both give code 3, with the full
    // path in the message. A target that is itself a directory gives code 5, whose message has no
    // path.
    for (const Case& c : {Case{dir.Path + "/missing/out.txt", 3, u"Invalid file name - " + folder + u"/missing/out.txt"},
                          Case{dir.Path + "/plain/out.txt", 3, u"Invalid file name - " + folder + u"/plain/out.txt"},
                          Case{dir.Path, 5, u"File access denied"}}) {
        SCOPED_TRACE(c.Path);
        TAnsiTextWriter w;
        try {
            w.Rewrite(c.Path);
            ADD_FAILURE() << "created";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code);
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_EQ(InOutErrorMessage(2), u"The specified file was not found");
    EXPECT_EQ(InOutErrorMessage(101), u"Disk full");
    EXPECT_EQ(InOutErrorMessage(106), u"Invalid numeric input");
    // A code without a text of its own falls back to a generic message carrying the number.
    EXPECT_EQ(InOutErrorMessage(1784), u"I/O error 1784");
    EXPECT_THROW(ReadAnsiFirstLine(dir.Path + "/none"), EInOutError);
}

TEST(TextFile, FirstLineOfALongFileIsBounded)
{
    ScratchDir dir;
    std::string path = dir.Path + "/big";
    std::ofstream(path) << std::string(200000, 'a') << "\r\nsecond";
    // The result stops at 65536 characters although the line has 200000, so a file without line
    // ends cannot make the read grow without limit.
    EXPECT_EQ(ReadAnsiFirstLine(path).size(), 64u * 1024u);
    // A lone CR ends the line too, without an LF after it.
    std::ofstream(path, std::ios::trunc) << "line\rnext";
    EXPECT_EQ(ReadAnsiFirstLine(path), u"line");
}
