/*
 * Pins down the stored form of encrypted text: fixed vectors for the mixing step and for the whole
 * cipher, then the rules on output length, blank input, damaged input and wrong keys. cifrar and
 * descifrar bind the shared key, and errorOf turns a refusal into text that can be compared. The
 * form expected is Base64 over independent 8-byte blocks, the last of which carries a count of its
 * text bytes. The tests share no state, so their order does not matter.
 */
#include "core/base/CipherMix.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include <gtest/gtest.h>

namespace {

QString cifrar(const QString& s) { return TENCRYP_DECRYPT::Cifrar(s, CLAVE_CIFRADO); }
QString descifrar(const QString& s) { return TENCRYP_DECRYPT::Descifrar(s, CLAVE_CIFRADO); }

// "(no error)" equals none of the expected messages, so a damaged value that is accepted fails the
// comparison.
std::string errorOf(const QString& stored)
{
    try {
        descifrar(stored);
    } catch (const ECipherException& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(Cipher, MixKnownAnswer)
{
    quint32 a = 1, b = 2, c = 3, d = 4;
    cipherMix128(a, b, c, d);
    EXPECT_EQ(a, 0x03F37DC9u);
    EXPECT_EQ(b, 0xF96D90F7u);
    EXPECT_EQ(c, 0xFCF0EB44u);
    EXPECT_EQ(d, 0xC9E4E3BBu);
}

// Values computed by a separate, literal implementation of the cipher (full Blowfish
// S-boxes and entry-copy rounds); stored values in the field must keep reading the same.
TEST(Cipher, KnownStoredValues)
{
    // The fourth case also fixes the text encoding: its 13 characters come out as 24 Base64
    // characters, that is 16 bytes. UTF-8 would need 18 bytes for the text alone, and so a third
    // block.
    const struct {
        const char* plain;
        const char* stored;
    } cases[] = {
        {"hola", "IWXH/ArgYiU="},
        {"12345678", "eDiYqT/WVRlJCqudCuBiIQ=="},
        {"SERVIDOR:C:\\DATOS\\EMPRESA.FDB", "Gk/5y0OkLXNzSZHBTqE2bhpW7tBasidyCCTt2UjgYiQ="},
        {" año ñandú € ", "aWta8ioRA08t8IsdKuBiJA=="},
        {"LOGINU=ADMIN|PASSU=x", "BUXs1ES1X2ANR+LTdrAjchpfluUK4GIl"},
    };
    for (const auto& c : cases) {
        const QString plain = QString::fromUtf8(c.plain);
        EXPECT_EQ(cifrar(plain), QString::fromLatin1(c.stored)) << c.plain;
        EXPECT_EQ(descifrar(QString::fromLatin1(c.stored)), plain) << c.plain;
    }
}

TEST(Cipher, LengthsFollowTheBlocks)
{
    // The count byte needs room in the last block, so n bytes take n / 8 + 1 blocks: 7 bytes fit
    // in one (8 bytes, 12 characters with one '='), while 8 bytes need a second (16 bytes, 24
    // characters with two).
    const struct {
        int bytes;
        int chars;
        const char* padding;
    } cases[] = {
        {1, 12, "="}, {7, 12, "="}, {8, 24, "=="}, {15, 24, "=="}, {16, 32, ""}, {23, 32, ""},
    };
    for (const auto& c : cases) {
        const QString stored = cifrar(QString(c.bytes, u'x'));
        EXPECT_EQ(stored.size(), c.chars) << c.bytes;
        const QString padding = QString::fromLatin1(c.padding);
        EXPECT_TRUE(stored.endsWith(padding) && !stored.chopped(padding.size()).endsWith(u'=')) << c.bytes;
    }
}

TEST(Cipher, RoundTripKeepsTextAndBlanks)
{
    const char* texts[] = {
        "ñ",
        "á",
        "€",
        "  contraseña con blancos  ",
        "\tTAB",
        "exactamente16byt",
        "PESOS € MÁS ÑOÑO y “comillas” — raya",
        "a|b=c/d+e",
    };
    for (const char* t : texts) {
        const QString plain = QString::fromUtf8(t);
        const QString stored = cifrar(plain);
        EXPECT_NE(stored, plain);
        EXPECT_EQ(descifrar(stored), plain) << t;
    }
}

TEST(Cipher, BlankGivesEmpty)
{
    for (const QString& blank : {QString(), QString(" "), QString(" \t\r\n "), QString(QChar(1))}) {
        EXPECT_EQ(cifrar(blank), QString());
        EXPECT_EQ(descifrar(blank), QString());
    }
}

TEST(Cipher, BlocksAreIndependent)
{
    const QByteArray a = QByteArray::fromBase64(cifrar("PREFIJO1-uno").toLatin1());
    const QByteArray b = QByteArray::fromBase64(cifrar("PREFIJO1-otro distinto").toLatin1());
    // Both texts fill their first block with PREFIJO1; equal blocks here show that neither a
    // random value nor the rest of the text enters into it.
    EXPECT_EQ(a.left(8), b.left(8));
    EXPECT_NE(a.mid(8, 8), b.mid(8, 8));
}

TEST(Cipher, RejectsDamagedValues)
{
    const QString stored = cifrar("secreto");
    EXPECT_EQ(errorOf(stored + " "), "Invalid Base64 Character");
    EXPECT_EQ(errorOf(stored + "\r\n"), "Invalid Base64 Character");
    EXPECT_EQ(errorOf(stored + "\n"), "Invalid Base64 Character");
    EXPECT_EQ(errorOf(QString::fromUtf8("abñd")), "Invalid Base64 Character");
    EXPECT_EQ(errorOf("QUJD"), "Invalid file format");          // 3 bytes
    EXPECT_EQ(errorOf("QUJDREVGRw=="), "Invalid file format");  // 7 bytes
}

// A final block whose count byte is above 7 (wrong key or damaged value) is refused
// instead of reading past the block.
TEST(Cipher, CountAboveSevenIsRefused)
{
    const QString stored = cifrar("secreto");
    int refused = 0;
    for (const char* key : {"0000000000", "1111111111", "otra clave", "5820471397"}) {
        try {
            const QString text = TENCRYP_DECRYPT::Descifrar(stored, QString::fromLatin1(key));
            // A wrong key can still leave a count of 0..7 and return text, but never more than the
            // 7 bytes one block holds.
            EXPECT_LE(text.size(), 7);
        } catch (const ECipherException& e) {
            EXPECT_STREQ(e.what(), "Invalid file format");
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);  // a wrong key leaves a count of 0..7 only one time in 32
}

TEST(Cipher, TrailingBytesAfterLastWholeBlockAreIgnored)
{
    const QString stored = cifrar("dieciseis bytes!");  // 16 bytes: three blocks
    const QByteArray raw = QByteArray::fromBase64(stored.toLatin1());
    // This makes 24 + 3 bytes: the count is taken from the third whole block and the odd 3 are
    // dropped.
    const QString extended = QString::fromLatin1((raw + "xyz").toBase64());
    EXPECT_EQ(descifrar(extended), "dieciseis bytes!");
}
