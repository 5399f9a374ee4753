#include "input/librarydateinput.h"

#include "platform/dateinputlib/dovrin.h"
#include "util/helppage.h"

#include <stdexcept>

namespace rivola {

namespace {

// Calls one entry point with a buffer of the library's result size. A call the library refuses
// (it returns -1 only when the program misuses it) is an error, not a cancelled window.
template <typename Call> QString Called(const char* name, Call call)
{
    // The library's windows know nothing of our help: F1 in them opens the page that explains them.
    const HelpPageScope help(QStringLiteral("dateentry.html"));
    char result[DOVRIN_RESULT_SIZE] = {};
    const int length = call(result, static_cast<int>(sizeof result));
    if (length < 0)
        throw std::logic_error(std::string("日付入力ライブラリの ") + name + " を呼び出せませんでした。");
    return QString::fromUtf8(result, length);
}

} // namespace

QString LibraryDateInput::showCalendar(int x, int y, const QString& settingsKeyPath)
{
    const QByteArray key = settingsKeyPath.toUtf8();
    return Called("ShowCalendar", [&](char* out, int size) { return ShowCalendar(x, y, key.constData(), out, size); });
}

QString LibraryDateInput::showCalendar2(int x, int y, const QString& settingsKeyPath)
{
    const QByteArray key = settingsKeyPath.toUtf8();
    return Called(
        "ShowCalendar2", [&](char* out, int size) { return ShowCalendar2(x, y, key.constData(), out, size); });
}

QString LibraryDateInput::showDyginpEx(int x, int y, const QString& todayYyyymmdd)
{
    const QByteArray today = todayYyyymmdd.toUtf8();
    return Called(
        "ShowDyginpEX", [&](char* out, int size) { return ShowDyginpEX(x, y, today.constData(), out, size); });
}

QString LibraryDateInput::showDysinp(int x, int y, const QString& settingsKeyPath)
{
    const QByteArray key = settingsKeyPath.toUtf8();
    return Called("ShowDysinp", [&](char* out, int size) { return ShowDysinp(x, y, key.constData(), out, size); });
}

QString LibraryDateInput::showMonCalendar(int x, int y)
{
    return Called("ShowMonCalendar", [&](char* out, int size) { return ShowMonCalendar(x, y, out, size); });
}

} // namespace rivola
