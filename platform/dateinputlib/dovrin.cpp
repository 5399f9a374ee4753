// The library's C entry points: each runs one window and copies its result into the caller's buffer.
#include "platform/dateinputlib/dovrin.h"

#include "platform/dateinputlib/datewindows.h"

#include <QApplication>
#include <QThread>

#include <cstring>
#include <exception>
#include <functional>

namespace {

// Runs show when the call can run at all and writes its text into result.
int Run(char* result, int resultSize, const std::function<QString()>& show)
{
    constexpr int kSmallestBuffer = 9; // "yyyymmdd" and its NUL
    if (!result || resultSize < kSmallestBuffer)
        return -1;
    result[0] = '\0';
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return -1;
    QByteArray text;
    try {
        text = show().toUtf8();
    } catch (const std::exception& error) {
        // Nothing may leave a C entry point as an exception; the caller learns of it from -1.
        qWarning("Date input window failed: %s", error.what());
        return -1;
    }
    if (text.size() >= resultSize)
        return -1;
    std::memcpy(result, text.constData(), static_cast<std::size_t>(text.size()) + 1);
    return static_cast<int>(text.size());
}

QString Text(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Opens the window at (x, y) over the window in front and waits for the user.
bool Open(QDialog& window, int x, int y)
{
    window.adjustSize();
    window.move(x, y);
    return window.exec() == QDialog::Accepted;
}

QString Yyyymmdd(QDate date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString RunCalendar(int x, int y, const QString& keyPath, QDate opening)
{
    dovrin::CalendarWindow window(opening, QApplication::activeWindow());
    if (!Open(window, x, y))
        return {};
    dovrin::RememberPick(keyPath, window.picked());
    return Yyyymmdd(window.picked());
}

} // namespace

extern "C" {

int ShowCalendar(int x, int y, const char* settingsKeyPath, char* result, int resultSize)
{
    return Run(result, resultSize, [&] { return RunCalendar(x, y, Text(settingsKeyPath), QDate::currentDate()); });
}

int ShowCalendar2(int x, int y, const char* settingsKeyPath, char* result, int resultSize)
{
    return Run(result, resultSize, [&] {
        const QString keyPath = Text(settingsKeyPath);
        return RunCalendar(x, y, keyPath, dovrin::NextMonthOpening(keyPath, QDate::currentDate()));
    });
}

int ShowDyginpEX(int x, int y, const char* initialYyyymmdd, char* result, int resultSize)
{
    return Run(result, resultSize, [&] {
        const QString initial = Text(initialYyyymmdd);
        dovrin::EraEntryWindow window(
            initial.size() == 8 ? QDate::fromString(initial, QStringLiteral("yyyyMMdd")) : QDate(),
            QApplication::activeWindow());
        return Open(window, x, y) ? Yyyymmdd(window.picked()) : QString();
    });
}

int ShowDysinp(int x, int y, const char* /*settingsKeyPath*/, char* result, int resultSize)
{
    return Run(result, resultSize, [&] {
        dovrin::WesternEntryWindow window(QApplication::activeWindow());
        return Open(window, x, y) ? Yyyymmdd(window.picked()) : QString();
    });
}

int ShowMonCalendar(int x, int y, char* result, int resultSize)
{
    return Run(result, resultSize, [&] {
        dovrin::MonthWindow window(QDate::currentDate(), QApplication::activeWindow());
        return Open(window, x, y) ? QStringLiteral("%1%2")
                                        .arg(window.year(), 4, 10, QLatin1Char('0'))
                                        .arg(window.month(), 2, 10, QLatin1Char('0'))
                                  : QString();
    });
}

} // extern "C"
