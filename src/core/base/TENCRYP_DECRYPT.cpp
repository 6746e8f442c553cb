/*
 * Enciphers text under a key string into Base64 and turns it back. Both directions take the same
 * path: the key string becomes Windows-1252 bytes, keyDigest reduces them to 16 bytes, and
 * BlockCipher turns those into two 32-bit masks that are XORed over the data in blocks of eight
 * bytes. cipherMix128 serves both the digest and MixCipher, so a change to it alters the masks and
 * makes stored values unreadable. Nothing is kept between calls; the masks are worked out again
 * from the key string.
 */
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/CipherMix.h"
#include "core/base/TextTrim.h"
#include "platform/base/Cp1252.h"
#include <QByteArray>
#include <algorithm>
#include <array>

namespace {

// The first 256 bytes of the fractional part of pi in binary. They seed the key digest, and
// their first 18 big-endian words are the initial P-array of the block cipher.
constexpr unsigned char kPi[256] = {
    0x24, 0x3F, 0x6A, 0x88, 0x85, 0xA3, 0x08, 0xD3, 0x13, 0x19, 0x8A, 0x2E, 0x03, 0x70, 0x73, 0x44, 0xA4, 0x09, 0x38,
    0x22, 0x29, 0x9F, 0x31, 0xD0, 0x08, 0x2E, 0xFA, 0x98, 0xEC, 0x4E, 0x6C, 0x89, 0x45, 0x28, 0x21, 0xE6, 0x38, 0xD0,
    0x13, 0x77, 0xBE, 0x54, 0x66, 0xCF, 0x34, 0xE9, 0x0C, 0x6C, 0xC0, 0xAC, 0x29, 0xB7, 0xC9, 0x7C, 0x50, 0xDD, 0x3F,
    0x84, 0xD5, 0xB5, 0xB5, 0x47, 0x09, 0x17, 0x92, 0x16, 0xD5, 0xD9, 0x89, 0x79, 0xFB, 0x1B, 0xD1, 0x31, 0x0B, 0xA6,
    0x98, 0xDF, 0xB5, 0xAC, 0x2F, 0xFD, 0x72, 0xDB, 0xD0, 0x1A, 0xDF, 0xB7, 0xB8, 0xE1, 0xAF, 0xED, 0x6A, 0x26, 0x7E,
    0x96, 0xBA, 0x7C, 0x90, 0x45, 0xF1, 0x2C, 0x7F, 0x99, 0x24, 0xA1, 0x99, 0x47, 0xB3, 0x91, 0x6C, 0xF7, 0x08, 0x01,
    0xF2, 0xE2, 0x85, 0x8E, 0xFC, 0x16, 0x63, 0x69, 0x20, 0xD8, 0x71, 0x57, 0x4E, 0x69, 0xA4, 0x58, 0xFE, 0xA3, 0xF4,
    0x93, 0x3D, 0x7E, 0x0D, 0x95, 0x74, 0x8F, 0x72, 0x8E, 0xB6, 0x58, 0x71, 0x8B, 0xCD, 0x58, 0x82, 0x15, 0x4A, 0xEE,
    0x7B, 0x54, 0xA4, 0x1D, 0xC2, 0x5A, 0x59, 0xB5, 0x9C, 0x30, 0xD5, 0x39, 0x2A, 0xF2, 0x60, 0x13, 0xC5, 0xD1, 0xB0,
    0x23, 0x28, 0x60, 0x85, 0xF0, 0xCA, 0x41, 0x79, 0x18, 0xB8, 0xDB, 0x38, 0xEF, 0x8E, 0x79, 0xDC, 0xB0, 0x60, 0x3A,
    0x18, 0x0E, 0x6C, 0x9E, 0x0E, 0x8B, 0xB0, 0x1E, 0x8A, 0x3E, 0xD7, 0x15, 0x77, 0xC1, 0xBD, 0x31, 0x4B, 0x27, 0x78,
    0xAF, 0x2F, 0xDA, 0x55, 0x60, 0x5C, 0x60, 0xE6, 0x55, 0x25, 0xF3, 0xAA, 0x55, 0xAB, 0x94, 0x57, 0x48, 0x98, 0x62,
    0x63, 0xE8, 0x14, 0x40, 0x55, 0xCA, 0x39, 0x6A, 0x2A, 0xAB, 0x10, 0xB6, 0xB4, 0xCC, 0x5C, 0x34, 0x11, 0x41, 0xE8,
    0xCE, 0xA1, 0x54, 0x86, 0xAF, 0x7C, 0x72, 0xE9, 0x93,
};

using Bytes = std::array<quint8, 16>;

// The top byte needs the unsigned cast: as an int, a byte of 0x80 or more shifted by 24 would run
// into the sign bit.
quint32 le32(const quint8* p) { return p[0] | p[1] << 8 | p[2] << 16 | quint32(p[3]) << 24; }
void putLe32(quint8* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = quint8(v >> (8 * i));
}

// Mixing cipher of the key digest: 16-byte blocks, subkeys from the ISAAC mixing function.
class MixCipher {
public:
    // Tied to the salts of the constructor: a round uses two subkeys and a salt yields eight, so
    // two salts serve exactly eight rounds.
    static constexpr int kRounds = 8;

    explicit MixCipher(const quint32 (&key)[4])
    {
        static constexpr quint32 kSalts[2] = {0x55555555, 0xAAAAAAAA};  // the rounds use only two
        int n = 0;
        for (quint32 s : kSalts) {
            // Key words and salt alternate, so the same key gives different subkeys for the two
            // salts. The statements below feed one another, and their order is part of the result.
            quint32 a = key[0], b = s, c = key[1], d = s, e = key[2], f = s, g = key[3], h = s;
            for (int i = 0; i < 8; ++i) {
                a ^= b << 11;
                d += a;
                b += c;
                b ^= c >> 2;
                e += b;
                c += d;
                c ^= d << 8;
                f += c;
                d += e;
                d ^= e >> 16;
                g += d;
                e += f;
                e ^= f << 10;
                h += e;
                f += g;
                f ^= g >> 4;
                a += f;
                g += h;
                g ^= h << 8;
                b += g;
                h += a;
                h ^= a >> 9;
                c += h;
                a += b;
            }
            for (quint32 w : {a, b, c, d, e, f, g, h})
                m_sub[n++] = w;
        }
    }

    // A Feistel network working in place: bytes 0..7 are the half that is mixed with two subkeys,
    // bytes 8..15 the half that takes the XOR, and the halves change roles after a round.
    void encipher(quint8* block) const
    {
        quint32 r0 = le32(block), r1 = le32(block + 4), l0 = le32(block + 8), l1 = le32(block + 12);
        for (int r = 0; r < kRounds; ++r) {
            quint32 aa = r0, bb = m_sub[2 * r], cc = r1, dd = m_sub[2 * r + 1];
            cipherMix128(aa, bb, cc, dd);
            // The second mix starts with the halves exchanged.
            std::swap(aa, cc);
            std::swap(bb, dd);
            cipherMix128(aa, bb, cc, dd);
            // Folds the four mixed words into two, the width of the half they change.
            const quint32 n0 = l0 ^ aa ^ bb, n1 = l1 ^ cc ^ dd;
            l0 = r0;
            l1 = r1;
            r0 = n0;
            r1 = n1;
        }
        // Writing l before r undoes the exchange made by the last round.
        putLe32(block, l0);
        putLe32(block + 4, l1);
        putLe32(block + 8, r0);
        putLe32(block + 12, r1);
    }

private:
    quint32 m_sub[2 * kRounds];
};

// The 16-byte cipher key made from the key string.
Bytes keyDigest(const QByteArray& input)
{
    // The digest starts as the pi bytes, and the input is XORed over it, wrapping after 256 bytes.
    // The same bytes also build k, the key that enciphers the digest at the end.
    quint8 digest[256];
    std::copy(std::begin(kPi), std::end(kPi), digest);
    quint32 k[4] = {0x55555555, 0x55555555, 0x55555555, 0x55555555};
    int di = 0, ki = 0;
    auto feed = [&](quint8 b) {
        digest[di] ^= b;
        di = (di + 1) & 255;
        // ki runs from 0 to 7, so input enters k[0] and k[1] directly and reaches k[2] and k[3]
        // through the mixing.
        k[ki / 4] ^= quint32(b) << (8 * (ki % 4));
        if (++ki == 8) {
            // The words are loaded in reverse and stored forwards, so the pair that took the input
            // changes place with the other pair after a mix.
            quint32 aa = k[3], bb = k[2], cc = k[1], dd = k[0];
            for (int i = 0; i < 4; ++i)
                cipherMix128(aa, bb, cc, dd);
            k[0] = aa;
            k[1] = bb;
            k[2] = cc;
            k[3] = dd;
            ki = 0;
        }
    };
    for (char c : input)
        feed(quint8(c));
    // The end mark 0x01 and the zeros fill up the last group of eight, so that no input stays
    // unmixed. A key of ten bytes takes the mark and five zeros, 16 bytes or two mixes; an empty
    // key still gets one.
    feed(0x01);
    while (ki != 0)
        feed(0x00);

    // k is final only now, after the padding.
    const MixCipher mix(k);
    for (int i = 0; i < 256; i += 16)
        mix.encipher(digest + i);
    Bytes key;
    std::copy(digest, digest + 16, key.begin());
    return key;
}

// Blowfish's tables and rounds, with a round function that reads the block as it was on
// entry. Each F term then enters its word eight times and cancels out, so a block comes out
// as w0 ^ (P0 ^ P2 ^ ... ^ P16), w1 ^ (P1 ^ P3 ^ ... ^ P17), in both directions. The S-boxes
// never reach a result, and so are not kept.
class BlockCipher {
public:
    explicit BlockCipher(const Bytes& key)
    {
        quint32 p[18];
        int j = 0;
        // The 16 key bytes are repeated over the 72 bytes of the P-array: word 0 takes bytes 0..3,
        // word 4 starts at byte 0 again, and word 17 ends with bytes 4..7.
        for (int i = 0; i < 18; ++i) {
            quint32 w = quint32(kPi[4 * i]) << 24 | kPi[4 * i + 1] << 16 | kPi[4 * i + 2] << 8 | kPi[4 * i + 3];
            quint32 kw = 0;
            for (int b = 0; b < 4; ++b, j = (j + 1) % 16)
                kw = kw << 8 | key[j];
            p[i] = w ^ kw;
        }
        // Blowfish's key schedule: a block that starts as zeros is enciphered nine times, and each
        // result replaces two words of p before the next pass reads them. Storing the words later
        // would change the masks.
        quint32 w0 = 0, w1 = 0;
        for (int i = 0; i < 18; i += 2) {
            w0 ^= xorOf(p, 0);
            w1 ^= xorOf(p, 1);
            p[i] = w0;
            p[i + 1] = w1;
        }
        m_even = xorOf(p, 0);
        m_odd = xorOf(p, 1);
    }

    // Enciphering and deciphering are the same operation.
    void apply(quint8* block) const
    {
        putLe32(block, le32(block) ^ m_even);
        putLe32(block + 4, le32(block + 4) ^ m_odd);
    }

private:
    // XOR of every second word, from 0 for the even ones or from 1 for the odd ones.
    static quint32 xorOf(const quint32 (&p)[18], int first)
    {
        quint32 x = 0;
        for (int i = first; i < 18; i += 2)
            x ^= p[i];
        return x;
    }
    quint32 m_even, m_odd;
};

BlockCipher cipherFor(const QString& clave) { return BlockCipher(keyDigest(cp1252::fromUnicode(clave))); }

// Base64 as the stored values were written: groups of four characters, each of code 43..122.
QByteArray decodeBase64(const QByteArray& text)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Gives 127 for a character within the accepted range that is no digit, '=' among them. An '='
    // in third or fourth place ends its group before that number is used.
    auto value = [](char c) -> int {
        const char* p = std::find(kDigits, kDigits + 64, c);
        return p == kDigits + 64 ? 127 : int(p - kDigits);
    };
    // The whole text is checked before any decoding, so a space or line break raises. Bytes from
    // 128 up are refused whether char is signed or not.
    for (char c : text)
        if (c < 43 || c > 122)
            throw ECipherException("Invalid Base64 Character");

    QByteArray out;
    for (qsizetype i = 0; i + 4 <= text.size(); i += 4) {  // an incomplete last group is ignored
        const int c1 = value(text[i]), c2 = value(text[i + 1]), c3 = value(text[i + 2]), c4 = value(text[i + 3]);
        // "QUI=" has the digits 16, 20 and 8: the first byte is 64 + 1 = 65 and the second (320 +
        // 2) & 255 = 66, which makes "AB".
        out.append(char((c1 << 2 | c2 >> 4) & 255));
        if (text[i + 2] == '=')
            continue;
        out.append(char((c2 << 4 | c3 >> 2) & 255));
        if (text[i + 3] == '=')
            continue;
        out.append(char((c3 << 6 | c4) & 255));
    }
    return out;
}

}  // namespace

// Mixes the four words in place, with sums that wrap at 32 bits. Each statement works on what
// earlier ones left, so neither order nor shifts can change without changing the key digest.
void cipherMix128(quint32& aa, quint32& bb, quint32& cc, quint32& dd)
{
    aa += dd;
    dd += aa;
    aa ^= aa >> 7;
    bb += aa;
    aa += bb;
    bb ^= bb << 13;
    cc += bb;
    bb += cc;
    cc ^= cc >> 17;
    dd += cc;
    cc += dd;
    dd ^= dd << 9;
    aa += dd;
    dd += aa;
    aa ^= aa >> 3;
    bb += aa;
    aa += bb;
    bb ^= bb << 7;
    cc += bb;
    bb += cc;
    cc ^= dd >> 15;
    dd += cc;
    cc += dd;
    dd ^= dd << 11;
}

QString TENCRYP_DECRYPT::Cifrar(const QString& Str, const QString& Clave)
{
    // Only the test trims: blanks around other text are enciphered with it.
    if (trimBlanks(Str).isEmpty())
        return {};
    const BlockCipher cipher = cipherFor(Clave);
    QByteArray data = cp1252::fromUnicode(Str);
    // Padding is added even to full blocks, and the last byte holds how many text bytes the final
    // block has. "HOLA" becomes one block ending in 4; a text of eight bytes becomes two blocks,
    // the second ending in 0.
    const int rest = int(data.size() % 8);
    data.append(8 - rest, '\0');
    data[data.size() - 1] = char(rest);
    for (qsizetype i = 0; i < data.size(); i += 8)
        cipher.apply(reinterpret_cast<quint8*>(data.data() + i));
    return QString::fromLatin1(data.toBase64());
}

QString TENCRYP_DECRYPT::Descifrar(const QString& Str, const QString& Clave)
{
    if (trimBlanks(Str).isEmpty())
        return {};
    QByteArray data = decodeBase64(cp1252::fromUnicode(Str));
    // Cifrar writes at least one block, so anything shorter cannot be its output.
    if (data.size() < 8)
        throw ECipherException("Invalid file format");
    const BlockCipher cipher = cipherFor(Clave);
    // Offset of the final block: 20 decoded bytes hold two whole blocks, so last is 8.
    const qsizetype last = (data.size() / 8 - 1) * 8;  // bytes after the final block are ignored
    for (qsizetype i = 0; i <= last; i += 8)
        cipher.apply(reinterpret_cast<quint8*>(data.data() + i));
    // Readable only after the loop above has deciphered the final block.
    const int count = quint8(data[last + 7]);
    // Cifrar writes 0..7; anything else is a wrong key or a damaged value.
    if (count > 7)
        throw ECipherException("Invalid file format");
    // Drops the padding: 16 bytes with a count of 0 give the first eight, and 8 bytes with a count
    // of 4 give the first four.
    return cp1252::toUnicode(data.left(last + count));
}
