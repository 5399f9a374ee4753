#include "statement/statementpdf.h"

#include "statement/statementpainter.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

namespace rivola {

QString StatementJobTitle()
{
    return QStringLiteral("引直計算");
}

void SetUpStatementPage(QPagedPaintDevice& device)
{
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

QString WritePdfFile(const QString& path, const QString& title, const std::function<QString(QPdfWriter&)>& print)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QString problem;
    {
        QPdfWriter writer(&file);
        // 600 dots per inch: the shading dots come out as a printer of that resolution prints them.
        writer.setResolution(600);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Rivola"));
        SetUpStatementPage(writer);
        problem = print(writer);
    }
    if (!problem.isEmpty()) {
        file.cancelWriting();
        return problem;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString WriteStatementPdf(const StatementValues& values, const QString& path)
{
    if (values.rowCount <= 0)
        return NoStatementRowsText();
    return WritePdfFile(path, StatementJobTitle(), [&](QPdfWriter& writer) {
        return PrintStatementPages(writer, values, PageRange {1, StatementPageCountOf(values)});
    });
}

} // namespace rivola
