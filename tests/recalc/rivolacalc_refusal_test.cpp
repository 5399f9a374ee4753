// rivola-calc run as a program: its refusals of bad input and failed output.
#include "tests/recalc/rivolacalctest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace rivola {
namespace {

using namespace test::calc;

// Each edit spoils one field of the worked example, and the refusal must name that field by its
// path, such as history[1].date, with the reason.
TEST_F(RivolaCalcTest, RefusesBadCaseFilesNamingTheField)
{
    using Edit = std::function<void(QJsonObject&)>;
    // Returns an edit that sets one top-level key; key points at a string literal, so capturing
    // the pointer keeps it valid.
    const auto set = [](const char* key, QJsonValue value) -> Edit {
        return [key, value](QJsonObject& o) { o[QLatin1String(key)] = value; };
    };
    // Returns an edit that removes one top-level key.
    const auto remove = [](const char* key) -> Edit { return [key](QJsonObject& o) { o.remove(QLatin1String(key)); }; };
    // Returns an edit on one history row; an undefined value removes the key instead of setting
    // it.
    const auto setRow = [](int index, const char* key, QJsonValue value) -> Edit {
        return [=](QJsonObject& o) {
            // toArray and toObject give copies, so the changed row and then the array are written
            // back in turn, or the edit would be lost.
            QJsonArray rows = o[QStringLiteral("history")].toArray();
            QJsonObject row = rows[index].toObject();
            if (value.isUndefined())
                row.remove(QLatin1String(key));
            else
                row[QLatin1String(key)] = value;
            rows[index] = row;
            o[QStringLiteral("history")] = rows;
        };
    };
    struct Case {
        Edit edit;
        const char* message;
    } const cases[] = {
        {remove("keisan_kind"), "keisan_kind: missing"},
        {set("keisan_kind", QStringLiteral("0")), "keisan_kind: must be an integer"},
        {set("keisan_kind", 6), "keisan_kind: must be 0 to 5 (6)"},
        {set("keisan_kind", -1), "keisan_kind: must be 0 to 5 (-1)"},
        {set("keisan_kind", 1.5), "keisan_kind: must be an integer"},
        {set("syoniti_umu", 1), "syoniti_umu: must be true or false"},
        {set("kabarai_houtei", 1), "kabarai_houtei: must be true or false"},
        {remove("start_day"), "start_day: missing"},
        {set("start_day", QStringLiteral("2008-02-30")), "start_day: impossible date \"2008-02-30\""},
        {set("start_day", QStringLiteral("2008/02/01")), "start_day: must be a date \"YYYY-MM-DD\""},
        {set("start_day", QStringLiteral("1899-12-31")), "start_day: out of range"},
        {set("start_kari", 2147483648.0), "start_kari: outside the 32-bit range (2147483648)"},
        {set("hiki_riritu", -1), "hiki_riritu: must not be negative"},
        {set("kabarai_riritsu", true), "kabarai_riritsu: must be a number"},
        {set("riritsu", 1e300), "riritsu: out of range"},
        {set("seisan_kind", 2), "seisan_kind: must be 0 or 1 (2)"},
        {remove("checkbox"), "checkbox: missing"},
        {set("seireki", QStringLiteral("yes")), "seireki: must be true or false"},
        {set("name", 5), "name: must be a string"},
        {set("history", QJsonObject()), "history: must be an array"},
        {[](QJsonObject& o) { o[QStringLiteral("history")] = QJsonArray {7}; }, "history[0]: must be an object"},
        {setRow(1, "date", QStringLiteral("2009-13-01")), "history[1].date: impossible date \"2009-13-01\""},
        {setRow(0, "kariire", 3000000000.0), "history[0].kariire: outside the 32-bit range (3000000000)"},
        {setRow(0, "kariire", -2147483649.0), "history[0].kariire: outside the 32-bit range (-2147483649)"},
        {setRow(2, "hensai", -1), "history[2].hensai: must not be negative (-1)"},
        {setRow(2, "hensai", 1.5), "history[2].hensai: must be an integer"},
        {setRow(3, "riritsu", QStringLiteral("18")), "history[3].riritsu: must be a number"},
        {setRow(3, "seqno", QJsonValue::Undefined), "history[3].seqno: missing"},
        {[](QJsonObject& o) { o[QStringLiteral("start_day")] = QStringLiteral("2009-05-01"); },
            "history[0].date: before start_day"},
        // Rates as the rate field takes them, 0 to 99.999.
        {set("riritsu", 100), "riritsu: out of range 0 to 99.999 (100)"},
        {set("riritsu", 99.9991), "riritsu: out of range 0 to 99.999 (99.9991)"},
        {set("kabarai_riritsu", 150), "kabarai_riritsu: out of range 0 to 99.999 (150)"},
        {set("kabarai_riritsu", -0.001), "kabarai_riritsu: out of range 0 to 99.999 (-0.001)"},
        {setRow(2, "riritsu", 109.5), "history[2].riritsu: out of range 0 to 99.999 (109.5)"},
        // Dates exactly "YYYY-MM-DD": nothing after them, ASCII digits only.
        {setRow(1, "date", QStringLiteral("2009-05-01\n")), "history[1].date: must be a date \"YYYY-MM-DD\""},
        {setRow(1, "date", QStringLiteral("2009-05-01 ")), "history[1].date: must be a date \"YYYY-MM-DD\""},
        {set("start_day", QStringLiteral("2009-04-01T00:00")), "start_day: must be a date \"YYYY-MM-DD\""},
        {setRow(0, "date", QStringLiteral("２００９-04-01")), "history[0].date: must be a date \"YYYY-MM-DD\""},
        // Names and remarks are single lines of text.
        {set("gyosya_name", QStringLiteral("A\tB")), "gyosya_name: must not hold a control character (U+0009)"},
        {set("name", QStringLiteral("山田\n太郎")), "name: must not hold a control character (U+000A)"},
        {set("biko", QStringLiteral("a\rb")), "biko: must not hold a control character (U+000D)"},
        {set("biko", QString(QChar(0x7F))), "biko: must not hold a control character (U+007F)"},
        {set("name", QString(QChar(0))), "name: must not hold a control character (U+0000)"},
        // The claim's keys: each may be absent, none may hold another kind of value.
        {set("bundan", 1), "bundan: must be true or false"},
        {set("claim_day", QStringLiteral("2011/10/01")), "claim_day: must be a date \"YYYY-MM-DD\""},
        {set("knew_day", QStringLiteral("2022-02-30")), "knew_day: impossible date \"2022-02-30\""},
        {set("demand_day", 20250501), "demand_day: must be a date \"YYYY-MM-DD\""},
        {setRow(2, "kugiri", 1), "history[2].kugiri: must be true or false"},
    };
    // Each edit starts from a fresh worked example, so no case carries the change of another.
    for (const Case& c : cases) {
        QJsonObject theCase = workedExampleCase();
        c.edit(theCase);
        const QString path = writeCase(theCase);
        const CalcRun run = runCalc({path, QStringLiteral("--table"), QStringLiteral("recalc")});
        // The message is expected after the case file's path and a colon.
        expectRefusal(run, path + QStringLiteral(": ") + QString::fromUtf8(c.message), c.message);
    }
}

// Texts that are not cases at all are refused with the byte offset of the first error in the JSON.
TEST_F(RivolaCalcTest, RefusesFilesThatAreNoCase)
{
    struct Case {
        QByteArray bytes;
        const char* message;
    } const cases[] = {
        {"{\"keisan_kind\": 0,", "invalid JSON at offset 18: unexpected end of the text"},
        {"[1, 2]", "the case must be a JSON object"},
        {"", "invalid JSON at offset 0: unexpected end of the text"},
        {"{\"name\": \"\xE5\xB1\"}", "invalid JSON at offset 10: invalid UTF-8"},
        {"{\"name\": \"\\ud800\"}", "invalid JSON at offset 10: invalid \\u escape (a lone surrogate)"},
        {"{\"name\": \"a\tb\"}", "invalid JSON at offset 11: control character in a string"},
        {"{\"start_kari\": 01}", "invalid JSON at offset 16: invalid number"},
        {"{} {}", "invalid JSON at offset 3: unexpected text after the case"},
        {"{\"x\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}", "nested too deeply"},
    };
    // Worked offsets: in {"start_kari": 01} the leading 0 sits at offset 15, so the refusal points
    // at 16, the digit after it; in {} {} the second object starts at offset 3.
    for (const Case& c : cases)
        expectRefusal(runCalc({writeCase(c.bytes), QStringLiteral("--table"), QStringLiteral("lender")}),
            QLatin1String(c.message), c.message);

    // Keys the tool does not read are passed over, but not without end: each is remembered for the
    // check that none comes twice.
    const auto manyKeys = [](int count) {
        // Builds count keys from "k0" up, each holding 0 and followed by a comma.
        QByteArray keys;
        for (int i = 0; i < count; ++i)
            keys += "\"k" + QByteArray::number(i) + "\":0,";
        return keys;
    };
    // The inserts below anchor on {"checkbox", the start of this compact text.
    QByteArray worked = QJsonDocument(workedExampleCase()).toJson(QJsonDocument::Compact);
    // replace changes worked in place, so from here on it holds the 10000 extra keys, which are
    // accepted.
    EXPECT_EQ(runCalc({writeCase(worked.replace("{\"checkbox\"", "{" + manyKeys(10000) + "\"checkbox\"")),
                          QStringLiteral("--table=recalc")})
                  .exitCode,
        0);
    // One more unread key at the top level, 10001 in all, is refused, and the refusal names the
    // document itself.
    expectRefusal(
        runCalc({writeCase(worked.replace("{\"k0\"", "{\"extra\":1,\"k0\"")), QStringLiteral("--table=recalc")}),
        QStringLiteral("the document: more than 10000 keys in one object"), "top level");
    // Inside an unread object the limit holds too: 10001 numbered keys plus z under memo are
    // refused, named by memo.
    expectRefusal(
        runCalc({writeCase("{\"memo\": {" + manyKeys(10001) + "\"z\":0}}"), QStringLiteral("--table=recalc")}),
        QStringLiteral("memo: more than 10000 keys in one object"), "nested");
    // A missing file is refused with exit 2 and nothing on standard output.
    const CalcRun missing = runCalc({m_dir.filePath(QStringLiteral("none.json")), QStringLiteral("--table=recalc")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, QString());
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.json: cannot read the file"))) << missing.err.toStdString();

    // A byte order mark before the JSON is accepted.
    const CalcRun withMark = runCalc({writeCase("\xEF\xBB\xBF" + QJsonDocument(workedExampleCase()).toJson()),
        QStringLiteral("--table"), QStringLiteral("recalc")});
    // The marked case must calculate just as the unmarked one does.
    EXPECT_EQ(withMark.exitCode, 0) << withMark.err.toStdString();
}

// Each duplicate key, at any depth and whether the tool reads it or not, is refused with the key's
// path.
TEST_F(RivolaCalcTest, RefusesAKeyGivenTwiceAnywhere)
{
    // A JSON object keeps only one of two equal keys; which one is not for the tool to guess.
    const QByteArray worked = QJsonDocument(workedExampleCase()).toJson(QJsonDocument::Compact);
    // Replaces the first occurrence of from; the expectation flags an anchor that the worked text
    // no longer contains.
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray text = worked;
        const qsizetype at = text.indexOf(from);
        EXPECT_GE(at, 0) << from;
        return text.replace(at, qsizetype(std::strlen(from)), to);
    };
    struct Case {
        QByteArray bytes;
        const char* message;
    } const cases[] = {
        {replaced("\"riritsu\":29.2,\"seireki\"", "\"riritsu\":29.2,\"riritsu\":18,\"seireki\""),
            "riritsu: given twice"},
        {replaced("\"hensai\":20000,", "\"hensai\":20000,\"hensai\":0,"), "history[1].hensai: given twice"},
        {replaced("{\"checkbox\"", "{\"history\":[],\"checkbox\""), "history: given twice"},
        // Written differently, the same key.
        {replaced("\"seireki\":true", "\"seireki\":true,\"s\\u0065ireki\":false"), "seireki: given twice"},
        // Keys the tool does not read count as well, however deep.
        {replaced("{\"checkbox\"", "{\"memo\":1,\"memo\":2,\"checkbox\""), "memo: given twice"},
        {replaced("{\"checkbox\"", "{\"memo\":[{\"a\":{\"b\":1,\"b\":2}}],\"checkbox\""), "memo[0].a.b: given twice"},
        // A key holding a line break is named in the message without breaking its line.
        {replaced("{\"checkbox\"", "{\"a\\nb\":1,\"a\\nb\":2,\"checkbox\""), "a\\x0ab: given twice"},
    };
    // Each text is refused with the case file's path followed by the duplicate key's path.
    for (const Case& c : cases) {
        const QString path = writeCase(c.bytes);
        expectRefusal(runCalc({path, QStringLiteral("--table=recalc")}),
            path + QStringLiteral(": ") + QLatin1String(c.message), c.message);
    }
    // The text the cases were made from is a case.
    EXPECT_EQ(runCalc({writeCase(worked), QStringLiteral("--table=recalc")}).exitCode, 0);
}

// Inputs at and beyond the 64 MB limit, from files, pipes and /dev/zero, all run under a cap on
// address space.
TEST_F(RivolaCalcTest, InputBeyondSixtyFourMegabytesIsRefusedWithBoundedMemory)
{
    // A case padded with spaces to exactly the limit, as a file and as a stream; one byte more is
    // too much either way. Streams without end, and /dev/zero, are refused too. Every run is held
    // to 400 MB of address space: reading all of such an input would not fit.
    constexpr qint64 limit = qint64(64) * 1024 * 1024;
    // The pretty-printed worked example is padded with spaces to 67,108,864 bytes; trailing spaces
    // are JSON whitespace, so the case stays valid.
    QByteArray full = QJsonDocument(workedExampleCase()).toJson();
    full += QByteArray(limit - full.size(), ' ');
    const QString atLimit = writeCase(full, QStringLiteral("at-limit.json"));
    // The same padding plus one space, 67,108,865 bytes.
    const QString overLimit = writeCase(full + ' ', QStringLiteral("over-limit.json"));
    // Resizing without writing gives a file of limit + 1 bytes with no data written, which must be
    // refused just like the written one.
    QFile sparse(m_dir.filePath(QStringLiteral("sparse.json")));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(limit + 1));
    sparse.close();
    // The one message every refused size case expects, whether the input is a file, a pipe or an
    // endless stream.
    const QString tooLarge = QStringLiteral("larger than 64 MB: not read as a case file");
    struct Case {
        const char* what;
        QString script;
        QString message; // empty: the case is read and calculated
    } const cases[] = {
        {"file at the limit", QStringLiteral("\"$0\" '%1' --table recalc").arg(atLimit), QString()},
        {"stream at the limit", QStringLiteral("cat '%1' | \"$0\" /dev/stdin --table recalc").arg(atLimit), QString()},
        {"file one byte over", QStringLiteral("\"$0\" '%1' --table recalc").arg(overLimit), tooLarge},
        {"sparse file one byte over", QStringLiteral("\"$0\" '%1' --table recalc").arg(sparse.fileName()), tooLarge},
        {"stream one byte over", QStringLiteral("cat '%1' | \"$0\" /dev/stdin --table recalc").arg(overLimit),
            tooLarge},
        {"stream without end", QStringLiteral("yes ' ' | \"$0\" /dev/stdin --table recalc"), tooLarge},
        {"string without end",
            QStringLiteral(
                "{ printf '{\"name\": \"'; yes aaaaaaaaaaaaaaa | tr -d '\\n'; } | \"$0\" /dev/stdin --table recalc"),
            tooLarge},
        {"endless zeros", QStringLiteral("\"$0\" /dev/zero --table recalc"),
            QStringLiteral("invalid JSON at offset 0: expected a value")},
    };
    // Each script names the program as "$0"; the address-space cap comes first, so it binds every
    // command the script starts.
    for (const Case& c : cases) {
        const CalcRun run = runScript(QStringLiteral("ulimit -v 400000; ") + c.script);
        // Accepted inputs must still produce the five-line recalc table.
        if (c.message.isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err.toStdString();
            EXPECT_EQ(run.out.count(QLatin1Char('\n')), 5) << c.what;
        } else {
            // Endless zeros are refused as JSON at offset 0 rather than by size, since the first
            // byte is already no value.
            expectRefusal(run, c.message, c.what);
        }
    }
}

// Write failures on standard output, to a full device or cut short by a file size limit, must end
// with exit 1 and one message.
TEST_F(RivolaCalcTest, AFailedOrShortWriteToStandardOutputIsExitOneWithAMessage)
{
    // A history long enough for a table of many kilobytes.
    QJsonObject theCase = workedExampleCase();
    // 400 rows on one date: a 300,000 borrowing at each even i and a 1,000 repayment at each odd
    // i, numbered 0 to 399.
    QJsonArray rows;
    for (int i = 0; i < 400; ++i)
        rows.append(historyRow("2009-04-01", i % 2 ? 0 : 300000, i % 2 ? 1000 : 0, 29.2, i));
    theCase[QStringLiteral("history")] = rows;
    const QString path = writeCase(theCase);
    // Receives the table that is cut short, to be measured after the runs.
    const QString partial = m_dir.filePath(QStringLiteral("partial.txt"));
    struct Case {
        const char* what;
        QString script;
        QString message;
    } const cases[] = {
        {"table to a full device", QStringLiteral("\"$0\" '%1' --table recalc >/dev/full").arg(path),
            QStringLiteral("rivola-calc: cannot write the table to standard output: No space left on device\n")},
        // The file size limit lets the first writes through in part, then fails them.
        {"table cut short", QStringLiteral("ulimit -f 8; \"$0\" '%1' --table lender >'%2'").arg(path, partial),
            QStringLiteral("rivola-calc: cannot write the table to standard output: File too large\n")},
        {"help to a full device", QStringLiteral("\"$0\" --help >/dev/full"),
            QStringLiteral("rivola-calc: cannot write to standard output: No space left on device\n")},
        {"version to a full device", QStringLiteral("\"$0\" --version >/dev/full"),
            QStringLiteral("rivola-calc: cannot write to standard output: No space left on device\n")},
    };
    // Each failed write gives exit 1 and exactly the expected standard error.
    for (const Case& c : cases) {
        const CalcRun run = runScript(c.script);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_EQ(run.err, c.message) << c.what;
    }
    // The cut-short table holds exactly 8 blocks of 512 bytes, 4096 in all: the writes went
    // through up to the size limit before failing.
    QFile written(partial);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.size(), 8 * 512);
}

// A row whose calculation overflows is named by its index in the file's history array, for both
// tables.
TEST_F(RivolaCalcTest, ARowThatCannotBeCalculatedIsNamedByItsPlaceInTheFile)
{
    // Borrowings of 2,147,483,647 yen on one day: the balance leaves the calculation's range at the
    // 429,497th row in the order walked. The rows are numbered backwards in the file, so that row
    // is the fourth of the file.
    constexpr int count = 429500;
    // start_day is null here and the case still passes the field checks, since the expected
    // refusal comes from the calculation.
    QByteArray text = R"({"keisan_kind":0,"syoniti_umu":false,"start_day":null,"start_kari":0,"hiki_riritu":0,)"
                      R"("kabarai_riritsu":5,"seisan_kind":0,"checkbox":0,"riritsu":18,"seireki":true,"history":[)";
    // Each row takes about 80 bytes, so reserving up front spares the text repeated reallocation
    // while the rows are appended.
    text.reserve(count * 80);
    for (int i = 0; i < count; ++i) {
        text += i ? "," : "";
        text += R"({"date":"2009-04-01","kariire":2147483647,"hensai":0,"riritsu":18,"seqno":)";
        // File row i gets seqno 429499 - i; the 429,497th row in seqno order has seqno 429496,
        // which is file row 3.
        text += QByteArray::number(count - 1 - i) + '}';
    }
    text += "]}";
    const QString path = writeCase(text);
    // Both tables must stop at the same row with the same message.
    for (const char* table : {"recalc", "lender"}) {
        expectRefusal(runCalc({path, QStringLiteral("--table"), QLatin1String(table)}),
            path + QStringLiteral(": history[3]: cannot be calculated: amount out of range in the calculation"), table);
    }
}

} // namespace
} // namespace rivola
