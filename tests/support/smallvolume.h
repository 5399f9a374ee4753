#pragma once

#include <QDir>
#include <QProcess>
#include <QString>

#include <unistd.h>

namespace rivola::test {

// A volume of a few kilobytes at a folder, where the tests may mount one (as the superuser): a
// disk that fills up. Undone at the end.
class SmallVolume {
public:
    explicit SmallVolume(const QString& at, const QString& size = QStringLiteral("64k"))
        : m_at(at)
    {
        QDir().mkpath(at);
        if (::geteuid() == 0)
            m_mounted = QProcess::execute(QStringLiteral("mount"),
                            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                QStringLiteral("size=") + size, QStringLiteral("tmpfs"), at})
                == 0;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_at});
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return m_mounted; }

private:
    QString m_at;
    bool m_mounted = false;
};

} // namespace rivola::test
