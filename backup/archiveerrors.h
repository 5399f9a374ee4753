#pragma once

#include <QString>

#include <stdexcept>

namespace rivola {

// An error of the archiver layer; its text (UTF-8) is what the user is shown.
class EArchiver : public std::runtime_error {
public:
    explicit EArchiver(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromUtf8(what()); }
};

// An archiver library cannot be loaded.
class ENoArchiverDLL : public EArchiver {
public:
    using EArchiver::EArchiver;
};

// A loaded archiver library lacks an entry that was called.
class EEntryNotFound : public EArchiver {
public:
    using EArchiver::EArchiver;
};

} // namespace rivola
