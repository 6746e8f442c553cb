/*
 * Checks the cp1252 conversions on byte arrays, then the line reader and writer on files in a
 * temporary folder. writeAll and readAll handle raw bytes, so a file test compares with what is on
 * disk and not with the other half of cp1252.
 */
#include "platform/base/Cp1252.h"
#include "support/TestFiles.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

}  // namespace

TEST(Cp1252, DiffersFromLatin1AboveSevenF)
{
    // The 27 assigned characters between 0x80 and 0x9F, where the two code pages differ, then four
    // from 0xA0 up, where they agree.
    const QString text = QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ\u00A0ñÁé");
    const QByteArray bytes = cp1252::fromUnicode(text);
    EXPECT_EQ(bytes, QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97"
                                "\x98\x99\x9A\x9B\x9C\x9E\x9F\xA0\xF1\xC1\xE9"));
    EXPECT_EQ(cp1252::toUnicode(bytes), text);
    // Unmappable characters, a character outside the basic plane included, become one '?'.
    EXPECT_EQ(cp1252::fromUnicode(QString::fromUtf8("Ā中😀x")), QByteArray("???x"));
    // The five undefined bytes survive a round trip.
    const QByteArray undefined("\x81\x8D\x8F\x90\x9D");
    EXPECT_EQ(cp1252::fromUnicode(cp1252::toUnicode(undefined)), undefined);
}

TEST(Cp1252, ReadsLinesByByteOrderMarkOrCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lineas.txt");
    // The empty second line must survive, and a break at the end of the data adds no fifth entry.
    const QStringList expected = {QString::fromUtf8("año €"), "", "b", "c"};
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"cp1252 CRLF", QByteArray("a\xF1o \x80\r\n\r\nb\r\nc\r\n")},
        {"cp1252 LF, no final break", QByteArray("a\xF1o \x80\n\nb\nc")},
        {"CR alone", QByteArray("a\xF1o \x80\r\rb\rc")},
        {"UTF-8 BOM", QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("año €\r\n\r\nb\nc\n").toUtf8()},
        {"UTF-16LE BOM",
         QByteArray("\xFF\xFE")
             + QByteArray(reinterpret_cast<const char*>(QString::fromUtf8("año €\r\n\r\nb\r\nc").utf16()), 2 * 13)},
    };
    // The UTF-16 case passes 13 code units as 26 bytes: 5 + 4 + 1 + 2 + 1. utf16() gives host byte
    // order, so the little-endian mark fits only a little-endian host.
    for (const auto& c : cases) {
        writeAll(path, c.data);
        EXPECT_EQ(cp1252::readLines(path), expected) << c.what;
    }
    writeAll(path, QByteArray());
    EXPECT_TRUE(cp1252::readLines(path).isEmpty());
    EXPECT_THROW(cp1252::readLines(dir.filePath("no_existe.txt")), std::exception);
}

TEST(Cp1252, WritesCodePageWithCrLfOnEveryLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("salida.txt");
    // Longer than the 16 bytes written next, so a writer that did not truncate would leave a tail.
    writeAll(path, "contenido anterior mas largo");
    cp1252::writeLines(path, {QString::fromUtf8("Título €"), "", "x\t"});
    EXPECT_EQ(readAll(path), QByteArray("T\xEDtulo \x80\r\n\r\nx\t\r\n"));
    // A missing folder is made; one that cannot be made is an error.
    cp1252::writeLines(dir.filePath("no/existe/x.txt"), {"a"});
    EXPECT_EQ(readAll(dir.filePath("no/existe/x.txt")), QByteArray("a\r\n"));
    // /dev/full is a device, so no folder can be made below it.
    EXPECT_THROW(cp1252::writeLines("/dev/full/no/x.txt", {"a"}), std::exception);
}
