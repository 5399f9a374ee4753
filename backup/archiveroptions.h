#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace rivola {

// The byte switches, in the order in which every switch is written into a command line (the text
// switches w, jo, job, jz, gr and the list jx have their places in that order too).
enum class Sw {
    a,
    c,
    e,
    f,
    h,
    i,
    l,
    m,
    n,
    o,
    p,
    r,
    s,
    t,
    u,
    x,
    y,
    z,
    jc,
    jd,
    je,
    jf,
    jh,
    ji,
    jm,
    jn,
    jp,
    jr,
    jsb,
    jsc,
    jsd,
    jse,
    jsf,
    jsl,
    jso,
    jss,
    jst,
    jsv,
    jsz,
    jw,
    jyc,
    jyd,
    jyk,
    jyn,
    jyo,
    ga,
    gd,
    ge,
    gf,
    gj,
    gm,
    gn,
    go,
    gp,
    gs,
    gu,
    gw,
    Count
};

enum class TPackFilter { pfArchiver, pfComponent };

enum class TResFileUsage : unsigned { ruOnPack = 1, ruOnUnpack = 2, ruOnRemoveItem = 4, ruOnUpdate = 8 };

// The switch settings of one archiver operation. A byte switch of -1 is unset. Copying copies every
// field.
class TArchiverOptions {
public:
    TArchiverOptions();

    std::int8_t get(Sw sw) const { return m_bytes[static_cast<std::size_t>(sw)]; }
    void set(Sw sw, int value) { m_bytes[static_cast<std::size_t>(sw)] = static_cast<std::int8_t>(value); }

    QString w; // work folder
    QString jo; // file-time window: from
    QString job; // file-time window: to
    QString jz;
    QString gr;
    QStringList jx; // exclusion masks
    QString UserOptions;
    QString UserFileList;
    TPackFilter PackFilter = TPackFilter::pfComponent;
    QString ResFileName;
    unsigned ResFileUsage = unsigned(TResFileUsage::ruOnPack) | unsigned(TResFileUsage::ruOnUnpack)
        | unsigned(TResFileUsage::ruOnRemoveItem);

    // The switches in command-line order: "-" + name + value for each byte switch that is set, and
    // the text switches in double quotes.
    QStringList SwitchTexts(bool progressWindow) const;

private:
    std::array<std::int8_t, static_cast<std::size_t>(Sw::Count)> m_bytes;
};

} // namespace rivola
