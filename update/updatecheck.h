#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

// The main program's update check: asks the maker's update server (or, on a client PC, the PC
// registry of the shared database folder) whether a newer program exists, and starts the updater.
namespace rivola {

// The request of the update check: kind "3", then the five numbered fields. Only the installation
// code and the system's name identify the PC; nothing personal is sent.
QString BuildUpdateRequest(int installationCode, const QString& runningVersion);

// Every line break (CR LF, lone CR, lone LF) becomes CR LF.
QString NormaliseLineBreaks(const QString& text);

// code: the text before the first "#11#"; value: the text between it and the first "#12#".
struct UpdateReply {
    QString code;
    QString value;
};
UpdateReply ParseUpdateReply(const QString& reply);

// The waits of one exchange. The defaults are the protocol's; tests shorten the first wait.
struct BlockingClientTimes {
    int connectMs = 10000;
    int firstDataMs = 60000; // how long to wait for the reply to begin
    int blockMs = 500; // time-out of each write and each read of a block
};

class TBlockingClient;

// Where a worker hands its reply: on the user-interface thread, while the worker waits.
struct BlockingClientLink {
    QPointer<QObject> receiver;
    std::function<void(const QString& reply)> handleReply;
};

// One exchange with the update server on a worker thread with a blocking socket: write the
// request, wait for the reply to begin, read it in 256-byte blocks until the peer closes or a
// read gets nothing within the block time-out, then hand the text (line breaks made CR LF) to the
// user-interface thread and wait until it is handled. A socket error (no such host, refused,
// time-out, reset) shows nothing and puts the next automatic check ten days after Today.
class TBlockingClient : public QThread {
    Q_OBJECT

public:
    TBlockingClient(const QString& host, const QString& request, int port);

    QString Host;
    int Port = 0;
    QString Request;
    QString Reply; // owned by the worker until it ends
    int Today = 0; // the day number the schedule is counted from
    BlockingClientTimes Times;
    std::shared_ptr<BlockingClientLink> Link;

    // True when the exchange ended in a socket error (read after the thread finished).
    bool socketFailed() const { return m_socketFailed; }

protected:
    void run() override;

private:
    bool exchange(QByteArray& received);

    bool m_socketFailed = false;
};

// What the check needs from the program around it; the program's own uses the real PC, tests
// their own values.
struct UpdateCheckEnvironment {
    QString runningVersion; // FileVersion of the running program
    std::function<int()> today;
    std::function<bool()> isClient;
    std::function<int()> installationCode;
    std::function<void()> startUpdater; // starts the updater without waiting; failures unreported
    QString host;
    int port = 0;
    BlockingClientTimes times;
};

// The program's own environment: the running program file, today's date, the database role, the
// product's update server and the updater in the program folder.
UpdateCheckEnvironment ProgramUpdateCheckEnvironment();

// The full path of the updater program in the program folder.
QString UpdaterProgramPath(const QString& programFolder);

// The update steps of the case list window. Lives on the user-interface thread.
class UpdateCheck : public QObject {
    Q_OBJECT

public:
    explicit UpdateCheck(UpdateCheckEnvironment environment, QObject* parent = nullptr);
    // Workers still running are told to stop and are left to end on their own.
    ~UpdateCheck() override;

    // Run at the first showing of the case list: records the running version, then asks the
    // update server once a day (server or stand-alone PC) or looks at the PC registry (client).
    void StartUpStep();
    // "プログラムのアップデート要否の確認を行う(&N)": asks the update server now.
    void N8Click();
    // "プログラムのアップデート(&U)...": starts the updater without any check.
    void U1Click();

    // Acts on a reply of the update server (the user-interface thread).
    void HandleReply(const QString& reply);

    QString LastRequest() const { return m_lastRequest; }
    // The last worker started (null before the first); it deletes itself when it ends.
    TBlockingClient* lastWorker() const { return m_lastWorker; }

signals:
    void replyHandled(const QString& reply);

private:
    // Starts a worker unless the request equals the last one. True when one was started.
    bool sendRequest();
    void checkPcRegistry();
    void offerUpdate();

    UpdateCheckEnvironment m_env;
    QString m_lastRequest;
    QPointer<TBlockingClient> m_lastWorker;
    std::shared_ptr<BlockingClientLink> m_link;
    std::vector<QPointer<TBlockingClient>> m_workers;
};

// Connects the two update commands of a window's menu (actions named "U1" and "N8") to the check.
void ConnectUpdateCommands(QObject& window, UpdateCheck& check);

} // namespace rivola
