#pragma once

#include <QObject>
#include <QUrl>

#include <vector>

namespace rivola::test {

// Takes the place of the browser for file addresses while it lives and records what was opened.
class HelpOpener : public QObject {
    Q_OBJECT

public:
    HelpOpener();
    ~HelpOpener() override;
    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url);
};

} // namespace rivola::test
