#include "platform/os/sjis.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace rivola {

namespace {

// glibc's "CP932" is the Windows variant of Shift-JIS (NEC and IBM extensions, "～" as 0x8160).
constexpr const char* kCodePage = "CP932";

class Converter {
public:
    Converter(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    {
        if (m_handle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("code page 932 conversion is not available");
    }
    ~Converter() { iconv_close(m_handle); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one piece; false when the input cannot be represented (or is cut off).
    bool convert(const QByteArray& input, QByteArray& output)
    {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        output.resize(input.size() * 4 + 8);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        char* out = output.data();
        size_t outLeft = static_cast<size_t>(output.size());
        const size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
        output.resize(output.size() - static_cast<qsizetype>(outLeft));
        return result != static_cast<size_t>(-1) && inLeft == 0;
    }

private:
    iconv_t m_handle;
};

// Bytes one character (one code point, given as its UTF-8) takes in code page 932: 1 for ASCII and
// half-width katakana, 2 for the double-byte set; a character the code page lacks is written as
// "?" and takes 1.
int charBytes(char32_t codePoint, const QByteArray& utf8, QByteArray* sjis)
{
    if (codePoint < 0x80) {
        if (sjis)
            sjis->append(utf8);
        return 1;
    }
    thread_local Converter toSjis(kCodePage, "UTF-8");
    QByteArray out;
    if (!toSjis.convert(utf8, out) || out.isEmpty()) {
        if (sjis)
            sjis->append('?');
        return 1;
    }
    if (sjis)
        sjis->append(out);
    return static_cast<int>(out.size());
}

template <typename Visit> void forEachChar(const QString& text, Visit visit)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        char32_t codePoint = text.at(i).unicode();
        if (QChar::isHighSurrogate(codePoint) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            i += 2;
        } else {
            i += 1;
        }
        if (!visit(start, i, codePoint))
            return;
    }
}

} // namespace

QByteArray ToSjis(const QString& text)
{
    QByteArray result;
    forEachChar(text, [&](qsizetype from, qsizetype to, char32_t codePoint) {
        charBytes(codePoint, text.mid(from, to - from).toUtf8(), &result);
        return true;
    });
    return result;
}

QString FromSjis(const QByteArray& bytes)
{
    thread_local Converter fromSjis("UTF-8", kCodePage);
    QString result;
    // Decode piece by piece so one bad byte costs one "?" and not the rest of the text.
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        const qsizetype length = doubleByte && i + 1 < bytes.size() ? 2 : 1;
        if (lead < 0x80) {
            result.append(QLatin1Char(static_cast<char>(lead)));
        } else {
            QByteArray out;
            if (fromSjis.convert(bytes.mid(i, length), out))
                result.append(QString::fromUtf8(out));
            else
                result.append(QLatin1Char('?'));
        }
        i += length;
    }
    return result;
}

int SjisByteCount(const QString& text)
{
    int bytes = 0;
    forEachChar(text, [&](qsizetype from, qsizetype to, char32_t codePoint) {
        bytes += codePoint < 0x80 ? 1 : charBytes(codePoint, text.mid(from, to - from).toUtf8(), nullptr);
        return true;
    });
    return bytes;
}

QString CutToSjisBytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    forEachChar(text, [&](qsizetype from, qsizetype to, char32_t codePoint) {
        const int size = codePoint < 0x80 ? 1 : charBytes(codePoint, text.mid(from, to - from).toUtf8(), nullptr);
        if (bytes + size > maxBytes)
            return false;
        bytes += size;
        end = to;
        return true;
    });
    return text.left(end);
}

QString DecodeUtf8OrSjis(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? FromSjis(bytes) : text;
}

} // namespace rivola
