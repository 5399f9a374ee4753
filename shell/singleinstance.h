#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace rivola {

// One running instance per program file and user session. A marker file in the user's runtime
// folder (emptied at logoff) says an instance runs; the running instance listens on a local socket
// that answers "show" (restore and raise its window) and "close" (close the window as the user
// would, then answer). A marker without a listener is the left-over of a run that did not end
// properly.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // programFileName: the running program's file name without its folder.
    explicit SingleInstance(const QString& programFileName, QObject* parent = nullptr);
    // Removes the marker this instance made (every orderly way out passes here).
    ~SingleInstance() override;

    // Runs the start-up test, showing its messages through Ask. True when this process may go on;
    // it then answers later starts and the updater at once, before any window exists.
    bool start();

    // What the requests do once the main window exists: onShow restores and raises it; onClose
    // closes it as the user would and tells whether it closed.
    void setHandlers(std::function<void()> onShow, std::function<bool()> onClose);

    // Removes the marker now (idempotent).
    void release();

    QString markerPath() const;
    QString serverName() const;

    // Sends a request to the running instance of the program file; the reply, or "" when none answers.
    static QString Request(const QString& programFileName, const QString& request, int timeoutMs = 5000);

    static QString MarkerPathFor(const QString& programFileName);
    static QString ServerNameFor(const QString& programFileName);

private:
    bool listen();
    void answer();

    QString m_programFileName;
    bool m_ownsMarker = false;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onShow;
    std::function<bool()> m_onClose;
};

} // namespace rivola
