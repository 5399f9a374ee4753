#include "tests/support/testserver.h"

#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rivola::test {

namespace {

// The cluster's superuser, as which every test connects.
constexpr const char* kSuperuser = "rivola";
// Small, so that many test processes can each run a cluster side by side.
QString g_sharedBuffers = QStringLiteral("16MB");

// The folder of the newest installed server version's programs (Debian keeps each version apart).
QString serverPrograms()
{
    QVersionNumber newest;
    QString folder;
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = versions.filePath(version) + QStringLiteral("/bin/");
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (QFileInfo::exists(bin + QStringLiteral("initdb")) && number > newest) {
            newest = number;
            folder = bin;
        }
    }
    return folder;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// Runs one of the server's programs as the user the cluster belongs to; its output is kept for
// the report of a failure.
bool runAsClusterUser(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    StartUnprivileged(process, program, arguments);
    const bool finished = process.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Gives a folder to the cluster's user (when the tests run as root), open to it alone.
bool handOver(const QString& folder)
{
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    return !runningAsRoot() || ::chown(QFile::encodeName(folder).constData(), kUnprivilegedId, kUnprivilegedId) == 0;
}

// The template cluster: made once by initdb and copied for every test process, which is more than
// ten times faster than initdb. A lock file lets one process make it while others wait.
QString templateCluster(const QString& programs, QString* why)
{
    const QString version = QDir(QDir::cleanPath(programs + QStringLiteral(".."))).dirName();
    const QString owner = QString::number(runningAsRoot() ? kUnprivilegedId : ::geteuid());
    const QString path = QDir::tempPath() + QStringLiteral("/rivola-test-cluster-%1-%2").arg(version, owner);
    const int lock = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        *why = QStringLiteral("cannot lock the template cluster");
        if (lock >= 0)
            ::close(lock);
        return QString();
    }
    QString result = path;
    if (!QFileInfo::exists(path + QStringLiteral("/PG_VERSION"))) {
        const QString building = path + QStringLiteral(".new");
        QDir(building).removeRecursively();
        QString output;
        if (!QDir().mkpath(building) || !handOver(building)
            || !runAsClusterUser(programs + QStringLiteral("initdb"),
                {QStringLiteral("-D"), building, QStringLiteral("-U"), QString::fromLatin1(kSuperuser),
                    QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                    QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                &output)
            || !QDir().rename(building, path)) {
            *why = QStringLiteral("initdb failed: ") + output;
            QDir(building).removeRecursively();
            result.clear();
        }
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return result;
}

class Cluster {
public:
    ~Cluster() { stop(); }

    bool start(QString* why)
    {
        const QString programs = serverPrograms();
        if (programs.isEmpty()) {
            *why = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql (scripts/install-deps.sh)");
            return false;
        }
        const QString source = templateCluster(programs, why);
        if (source.isEmpty())
            return false;
        if (!m_folder.isValid() || !handOver(m_folder.path())) {
            *why = QStringLiteral("cannot make the cluster's folder");
            return false;
        }
        m_programs = programs;
        m_data = m_folder.path() + QStringLiteral("/data");
        QString output;
        // Copied as the cluster's user, so the copy is that user's as the server wants it.
        if (!runAsClusterUser(QStringLiteral("cp"), {QStringLiteral("-a"), source, m_data}, &output)) {
            *why = QStringLiteral("cannot copy the template cluster: ") + output;
            return false;
        }
        // Only the socket in the cluster's own folder, and nothing written to disk that a crash
        // would need: the cluster lives as long as the test process.
        const QString options = QStringLiteral(
            "-k %1 -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off "
            "-c shared_buffers=%2 -c max_connections=60 -c max_wal_size=256MB")
                                    .arg(m_folder.path(), g_sharedBuffers);
        m_options = options;
        return startOnFiles(why);
    }

    // Starts the server on the cluster's files as they are (after a crash, it recovers first).
    bool startOnFiles(QString* why)
    {
        QString output;
        if (!runAsClusterUser(m_programs + QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), m_data, QStringLiteral("-l"), m_folder.path() + QStringLiteral("/server.log"),
                    QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("-o"), m_options,
                    QStringLiteral("start")},
                &output)) {
            QFile log(m_folder.path() + QStringLiteral("/server.log"));
            log.open(QIODevice::ReadOnly);
            *why = QStringLiteral("pg_ctl start failed: ") + output + QString::fromLocal8Bit(log.readAll());
            return false;
        }
        m_running = true;
        return true;
    }

    void stop()
    {
        if (!m_running)
            return;
        m_running = false;
        runAsClusterUser(m_programs + QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                QStringLiteral("-s"), QStringLiteral("stop")},
            nullptr);
    }

    bool running() const { return m_running; }

    QString address(const QString& database) const
    {
        return QStringLiteral("postgresql:///%1?host=%2&user=%3")
            .arg(database, m_folder.path(), QString::fromLatin1(kSuperuser));
    }

private:
    QTemporaryDir m_folder;
    QString m_programs;
    QString m_data;
    QString m_options;
    bool m_running = false;
};

std::unique_ptr<Cluster>& cluster()
{
    static std::unique_ptr<Cluster> instance;
    return instance;
}

// Stops the cluster when the tests of the process end.
class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { StopServer(); }
};

[[maybe_unused]] const ::testing::Environment* const kEnvironment
    = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

int g_databases = 0;

} // namespace

QString RunAsSuperuser(const QString& address, const QString& sql, QStringList* rows)
{
    PGconn* connection = PQconnectdb(address.toUtf8().constData());
    QString error;
    if (PQstatus(connection) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(connection));
    } else {
        PGresult* result = PQexec(connection, sql.toUtf8().constData());
        if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(result));
        for (int row = 0; rows && row < PQntuples(result); ++row) {
            QStringList columns;
            for (int column = 0; column < PQnfields(result); ++column)
                columns << QString::fromUtf8(PQgetvalue(result, row, column));
            *rows << columns.join(QLatin1Char('|'));
        }
        PQclear(result);
    }
    PQfinish(connection);
    return error;
}

QString NewServerDatabase(QString* why)
{
    QString reason;
    if (!cluster()) {
        auto started = std::make_unique<Cluster>();
        if (!started->start(&reason)) {
            if (why)
                *why = reason;
            return QString();
        }
        cluster() = std::move(started);
    }
    const QString name = QStringLiteral("rivola_test_%1").arg(++g_databases);
    reason = RunAsSuperuser(cluster()->address(QStringLiteral("postgres")), QStringLiteral("CREATE DATABASE ") + name);
    if (!reason.isEmpty()) {
        if (why)
            *why = reason;
        return QString();
    }
    return cluster()->address(name);
}

QString RequirePassword(const QString& address, const QString& role, const QString& password)
{
    QStringList hbaFile;
    if (const QString failed = RunAsSuperuser(address, QStringLiteral("SELECT current_setting('hba_file')"), &hbaFile);
        !failed.isEmpty() || hbaFile.size() != 1)
        return failed.isEmpty() ? QStringLiteral("no hba_file") : failed;
    return RunAsSuperuser(address,
        QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN "
                       "CREATE ROLE %1 LOGIN PASSWORD '%2'; END IF; "
                       "EXECUTE format('ALTER DATABASE %I OWNER TO %1', current_database()); END$$; "
                       "COPY (SELECT unnest(ARRAY['local all %1 scram-sha-256', 'local all all trust'])) TO '%3'; "
                       "SELECT pg_reload_conf()")
            .arg(role, password, hbaFile[0]));
}

void SetServerSharedBuffers(const QString& size)
{
    g_sharedBuffers = size;
}

void StopServer()
{
    cluster().reset();
}

bool CrashServer()
{
    if (!cluster() || !cluster()->running())
        return false;
    cluster()->stop();
    return true;
}

QString RestartServer()
{
    if (!cluster())
        return QStringLiteral("no cluster was started");
    if (cluster()->running())
        return QString();
    QString why;
    return cluster()->startOnFiles(&why) ? QString() : why;
}

} // namespace rivola::test
