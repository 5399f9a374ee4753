#include "tools/rivola-calc/tablecommand.h"

#include "tools/rivola-calc/casefile.h"

#include <cstdio>
#include <exception>

namespace rivola {

std::string ResultTableText(const ResultTable& table, std::size_t rowCount)
{
    const int columns = table.kind() == ResultKind::Recalc ? 11 : 9;
    std::string text;
    const auto appendLine = [&](auto cellOf) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                text += '\t';
            text += cellOf(column);
        }
        text += '\n';
    };
    appendLine([&](int column) -> const std::string& { return table.header(column); });
    for (std::size_t line = 0; line < rowCount; ++line)
        appendLine([&](int column) -> const std::string& { return table.cell(static_cast<int>(line), column); });
    return text;
}

int RunTableCommand(const QString& casePath, ResultKind kind)
{
    const auto complain = [&](const QString& message) {
        std::fprintf(stderr, "rivola-calc: %s: %s\n", casePath.toUtf8().constData(), message.toUtf8().constData());
        return 2;
    };
    const CaseFileResult read = ReadCaseFile(casePath);
    if (!read.caseFile)
        return complain(read.error);
    const CaseFile& file = *read.caseFile;

    RirekiList historyList;
    for (const T_RIREKI_REC& row : file.history)
        historyList.add(row);
    historyList.sortRows(SameDayOrderFor(file.attributes.CHECKBOX));

    // The recalculation walks a copy, as the wizard does; it writes the applied rates into it.
    RirekiList recalcList;
    RirekiList& walked = kind == ResultKind::Recalc ? recalcList : historyList;
    if (kind == ResultKind::Recalc)
        recalcList.copyFrom(historyList);

    ResultTable table(kind);
    try {
        CalculateHistory(table, walked, file.attributes, file.useWesternDates,
            [](const std::string& warning) { std::fprintf(stderr, "%s\n", warning.c_str()); });
    } catch (const std::exception& error) {
        return complain(QStringLiteral("cannot be calculated: %1").arg(QString::fromStdString(error.what())));
    }
    const std::string text = ResultTableText(table, walked.size());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace rivola
