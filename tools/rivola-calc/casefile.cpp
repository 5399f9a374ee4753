#include "tools/rivola-calc/casefile.h"

#include "recalc/daynumber.h"
#include "recalc/rate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace rivola {
namespace {

// Thrown inside the reader with the message for the user; caught at its edge.
struct BadField {
    QString message;
};

[[noreturn]] void fail(const QString& field, const QString& problem)
{
    throw BadField {field + QStringLiteral(": ") + problem};
}

QJsonValue required(const QJsonObject& object, const QString& prefix, const char* name)
{
    const QString key = QLatin1String(name);
    if (!object.contains(key))
        fail(prefix + key, QStringLiteral("missing"));
    return object.value(key);
}

std::int64_t readInteger(const QJsonValue& value, const QString& field)
{
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number)
        fail(field, QStringLiteral("must be an integer"));
    // Beyond the 32-bit range in any case; keeps the conversion below defined.
    if (std::fabs(number) > 1e15)
        fail(field, QStringLiteral("outside the 32-bit range (%1)").arg(QString::number(number, 'g', 17)));
    return static_cast<std::int64_t>(number);
}

std::int32_t readInt32(const QJsonValue& value, const QString& field)
{
    const std::int64_t number = readInteger(value, field);
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        fail(field, QStringLiteral("outside the 32-bit range (%1)").arg(number));
    return static_cast<std::int32_t>(number);
}

// Yen amounts: 32-bit, and never negative (the system's own input cannot make them so).
std::int32_t readAmount(const QJsonValue& value, const QString& field)
{
    const std::int32_t amount = readInt32(value, field);
    if (amount < 0)
        fail(field, QStringLiteral("must not be negative (%1)").arg(amount));
    return amount;
}

std::int32_t readChoice(const QJsonValue& value, const QString& field, int last)
{
    const std::int64_t number = readInteger(value, field);
    if (number < 0 || number > last) {
        fail(field,
            last == 1 ? QStringLiteral("must be 0 or 1 (%1)").arg(number)
                      : QStringLiteral("must be 0 to %1 (%2)").arg(last).arg(number));
    }
    return static_cast<std::int32_t>(number);
}

bool readBool(const QJsonValue& value, const QString& field)
{
    if (!value.isBool())
        fail(field, QStringLiteral("must be true or false"));
    return value.toBool();
}

// A percentage; checked to convert to the fixed-point rate the calculation uses.
double readPercent(const QJsonValue& value, const QString& field)
{
    if (!value.isDouble())
        fail(field, QStringLiteral("must be a number"));
    const double percent = value.toDouble();
    if (percent < 0)
        fail(field, QStringLiteral("must not be negative (%1)").arg(percent));
    try {
        RateFromPercent(percent);
    } catch (const std::out_of_range&) {
        fail(field, QStringLiteral("out of range (%1)").arg(percent));
    }
    return percent;
}

DayNumber readDate(const QJsonValue& value, const QString& field)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = shape.match(value.toString());
    if (!value.isString() || !match.hasMatch())
        fail(field, QStringLiteral("must be a date \"YYYY-MM-DD\""));
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    if (!IsValidYmd(year, month, day))
        fail(field, QStringLiteral("impossible date \"%1\"").arg(value.toString()));
    if (year < 1900)
        fail(field, QStringLiteral("out of range (from 1900-01-01): \"%1\"").arg(value.toString()));
    return DayNumberFromYmd(year, month, day);
}

std::string readOptionalText(const QJsonObject& object, const char* name)
{
    const QString key = QLatin1String(name);
    if (!object.contains(key))
        return {};
    const QJsonValue value = object.value(key);
    if (!value.isString())
        fail(key, QStringLiteral("must be a string"));
    return value.toString().toStdString();
}

CaseFile readCase(const QJsonObject& root)
{
    const QString top;
    CaseFile file;
    CaseAttributes& a = file.attributes;
    a.KEISAN_KIND = readChoice(required(root, top, "keisan_kind"), QStringLiteral("keisan_kind"), 5);
    a.SYONITI_UMU = readBool(required(root, top, "syoniti_umu"), QStringLiteral("syoniti_umu"));
    const QJsonValue startDay = required(root, top, "start_day");
    a.START_DAY = startDay.isNull() ? 0 : readDate(startDay, QStringLiteral("start_day"));
    a.START_KARI = readAmount(required(root, top, "start_kari"), QStringLiteral("start_kari"));
    a.HIKI_RIRITU = readAmount(required(root, top, "hiki_riritu"), QStringLiteral("hiki_riritu"));
    a.KABARAI_RIRITSU = readPercent(required(root, top, "kabarai_riritsu"), QStringLiteral("kabarai_riritsu"));
    a.SEISAN_KIND = readChoice(required(root, top, "seisan_kind"), QStringLiteral("seisan_kind"), 1);
    a.CHECKBOX = readChoice(required(root, top, "checkbox"), QStringLiteral("checkbox"), 1);
    a.RIRITSU = readPercent(required(root, top, "riritsu"), QStringLiteral("riritsu"));
    file.useWesternDates = readBool(required(root, top, "seireki"), QStringLiteral("seireki"));
    a.GYOSYA_NAME = readOptionalText(root, "gyosya_name");
    a.NAME = readOptionalText(root, "name");
    a.BIKO = readOptionalText(root, "biko");

    const QJsonValue history = required(root, top, "history");
    if (!history.isArray())
        fail(QStringLiteral("history"), QStringLiteral("must be an array"));
    const QJsonArray rows = history.toArray();
    file.history.reserve(static_cast<std::size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString prefix = QStringLiteral("history[%1]").arg(i);
        if (!rows.at(i).isObject())
            fail(prefix, QStringLiteral("must be an object"));
        const QJsonObject object = rows.at(i).toObject();
        const QString dot = prefix + QLatin1Char('.');
        T_RIREKI_REC row;
        row.DATE = readDate(required(object, dot, "date"), dot + QStringLiteral("date"));
        // The wizard refuses history dates before the start date.
        if (a.START_DAY != 0 && row.DATE < a.START_DAY)
            fail(dot + QStringLiteral("date"), QStringLiteral("before start_day"));
        row.KARIIRE = readAmount(required(object, dot, "kariire"), dot + QStringLiteral("kariire"));
        row.HENSAI = readAmount(required(object, dot, "hensai"), dot + QStringLiteral("hensai"));
        row.RIRITSU = RateFromPercent(readPercent(required(object, dot, "riritsu"), dot + QStringLiteral("riritsu")));
        row.SEQNO = readInt32(required(object, dot, "seqno"), dot + QStringLiteral("seqno"));
        file.history.push_back(row);
    }
    return file;
}

} // namespace

CaseFileResult ParseCaseFile(const QByteArray& json)
{
    QByteArray text = json;
    if (text.startsWith("\xEF\xBB\xBF")) // a UTF-8 byte order mark
        text.remove(0, 3);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return {std::nullopt,
            QStringLiteral("invalid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString())};
    }
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("the case must be a JSON object")};
    try {
        return {readCase(document.object()), QString()};
    } catch (const BadField& bad) {
        return {std::nullopt, bad.message};
    }
}

QByteArray WriteCaseFile(const CaseFile& caseFile)
{
    const auto date = [](DayNumber day) -> QJsonValue {
        const YearMonthDay ymd = YmdFromDayNumber(day);
        return QString::asprintf("%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
    };
    const CaseAttributes& a = caseFile.attributes;
    QJsonArray history;
    for (const T_RIREKI_REC& row : caseFile.history) {
        history.append(QJsonObject {{QStringLiteral("date"), date(row.DATE)}, {QStringLiteral("kariire"), row.KARIIRE},
            {QStringLiteral("hensai"), row.HENSAI}, {QStringLiteral("riritsu"), PercentFromRate(row.RIRITSU)},
            {QStringLiteral("seqno"), row.SEQNO}});
    }
    const QJsonObject root {
        {QStringLiteral("keisan_kind"), a.KEISAN_KIND},
        {QStringLiteral("syoniti_umu"), a.SYONITI_UMU},
        {QStringLiteral("start_day"), a.START_DAY == 0 ? QJsonValue(QJsonValue::Null) : date(a.START_DAY)},
        {QStringLiteral("start_kari"), a.START_KARI},
        {QStringLiteral("hiki_riritu"), a.HIKI_RIRITU},
        {QStringLiteral("kabarai_riritsu"), a.KABARAI_RIRITSU},
        {QStringLiteral("seisan_kind"), a.SEISAN_KIND},
        {QStringLiteral("checkbox"), a.CHECKBOX},
        {QStringLiteral("riritsu"), a.RIRITSU},
        {QStringLiteral("seireki"), caseFile.useWesternDates},
        {QStringLiteral("gyosya_name"), QString::fromStdString(a.GYOSYA_NAME)},
        {QStringLiteral("name"), QString::fromStdString(a.NAME)},
        {QStringLiteral("biko"), QString::fromStdString(a.BIKO)},
        {QStringLiteral("history"), history},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

CaseFileResult ReadCaseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("cannot read the file: %1").arg(file.errorString())};
    return ParseCaseFile(file.readAll());
}

} // namespace rivola
