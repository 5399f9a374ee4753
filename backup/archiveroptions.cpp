#include "backup/archiveroptions.h"

#include "util/paths.h"

namespace rivola {

namespace {

// Every switch in command-line order; the text switches are marked by their byte switch -1.
struct SwitchName {
    const char* name;
    int byteSwitch; // index into the byte switches, or -1 for a text switch
};

constexpr int B(Sw sw)
{
    return static_cast<int>(sw);
}

constexpr SwitchName kOrder[] = {
    {"a", B(Sw::a)},
    {"c", B(Sw::c)},
    {"e", B(Sw::e)},
    {"f", B(Sw::f)},
    {"h", B(Sw::h)},
    {"i", B(Sw::i)},
    {"l", B(Sw::l)},
    {"m", B(Sw::m)},
    {"n", B(Sw::n)},
    {"o", B(Sw::o)},
    {"p", B(Sw::p)},
    {"r", B(Sw::r)},
    {"s", B(Sw::s)},
    {"t", B(Sw::t)},
    {"u", B(Sw::u)},
    {"w", -1},
    {"x", B(Sw::x)},
    {"y", B(Sw::y)},
    {"z", B(Sw::z)},
    {"jc", B(Sw::jc)},
    {"jd", B(Sw::jd)},
    {"je", B(Sw::je)},
    {"jf", B(Sw::jf)},
    {"jh", B(Sw::jh)},
    {"ji", B(Sw::ji)},
    {"jm", B(Sw::jm)},
    {"jn", B(Sw::jn)},
    {"jo", -1},
    {"job", -1},
    {"jp", B(Sw::jp)},
    {"jr", B(Sw::jr)},
    {"jsb", B(Sw::jsb)},
    {"jsc", B(Sw::jsc)},
    {"jsd", B(Sw::jsd)},
    {"jse", B(Sw::jse)},
    {"jsf", B(Sw::jsf)},
    {"jsl", B(Sw::jsl)},
    {"jso", B(Sw::jso)},
    {"jss", B(Sw::jss)},
    {"jst", B(Sw::jst)},
    {"jsv", B(Sw::jsv)},
    {"jsz", B(Sw::jsz)},
    {"jw", B(Sw::jw)},
    {"jx", -1},
    {"jyc", B(Sw::jyc)},
    {"jyd", B(Sw::jyd)},
    {"jyk", B(Sw::jyk)},
    {"jyn", B(Sw::jyn)},
    {"jyo", B(Sw::jyo)},
    {"jz", -1},
    {"ga", B(Sw::ga)},
    {"gd", B(Sw::gd)},
    {"ge", B(Sw::ge)},
    {"gf", B(Sw::gf)},
    {"gj", B(Sw::gj)},
    {"gm", B(Sw::gm)},
    {"gn", B(Sw::gn)},
    {"go", B(Sw::go)},
    {"gp", B(Sw::gp)},
    {"gr", -1},
    {"gs", B(Sw::gs)},
    {"gu", B(Sw::gu)},
    {"gw", B(Sw::gw)},
};

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

TArchiverOptions::TArchiverOptions()
{
    m_bytes.fill(-1);
}

QStringList TArchiverOptions::SwitchTexts(bool progressWindow) const
{
    QStringList texts;
    for (const SwitchName& sw : kOrder) {
        const QString name = QString::fromLatin1(sw.name);
        if (sw.byteSwitch >= 0) {
            int value = m_bytes[static_cast<std::size_t>(sw.byteSwitch)];
            if (sw.byteSwitch == B(Sw::n) && progressWindow)
                value = 1;
            if (value >= 0)
                texts << QLatin1Char('-') + name + QString::number(value);
        } else if (name == QLatin1String("w")) {
            if (!w.isEmpty())
                texts << Quoted(QStringLiteral("-w") + FixSlashes(w, 1));
        } else if (name == QLatin1String("jx")) {
            for (const QString& mask : jx)
                texts << Quoted(QStringLiteral("-jx") + mask);
        } else {
            const QString& text = name == QLatin1String("jo") ? jo
                : name == QLatin1String("job")                ? job
                : name == QLatin1String("jz")                 ? jz
                                                              : gr;
            if (!text.isEmpty())
                texts << Quoted(QLatin1Char('-') + name + text);
        }
    }
    return texts;
}

} // namespace rivola
