/*
 * Keeps one session blob in the system keyring under a fixed service and key. Each operation
 * builds its own QtKeychain job through makeJob, starts it, suspends until the finished signal and
 * then turns the job's error code into a result or a BackendError.
 */
#include "backend/KeychainSessionStore.h"

#include "backend/BackendError.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

template<class Job>
using JobPointer = std::unique_ptr<Job, void (*)(QKeychain::Job *)>;

template<class Job>
JobPointer<Job> makeJob(const QString &service, const QString &key)
{
    // Deletion is deferred because the coroutine can resume from inside the job's own finished
    // signal.
    JobPointer<Job> job(new Job(service), [](QKeychain::Job *j) { j->deleteLater(); });
    // A job normally deletes itself once finished; with that off, its error and data can still be
    // read after the wait.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

BackendError keyringError(const char *what, const QKeychain::Job &job)
{
    return BackendError(QCoreApplication::translate("KeychainSessionStore", what).arg(job.errorString()));
}

} // namespace

KeychainSessionStore::KeychainSessionStore(QString service, QString key)
    : m_service(std::move(service))
    , m_key(std::move(key))
{
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load()
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, m_key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // A missing entry is an ordinary empty answer, so it is told apart before the general error
    // check.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw keyringError(QT_TRANSLATE_NOOP("KeychainSessionStore", "The keyring could not be read: %1"), *job);
    co_return job->binaryData();
}

QCoro::Task<void> KeychainSessionStore::save(QByteArray session)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, m_key);
    job->setBinaryData(session);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        throw keyringError(QT_TRANSLATE_NOOP("KeychainSessionStore", "The session could not be saved in the keyring: %1"), *job);
}

QCoro::Task<void> KeychainSessionStore::remove()
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, m_key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // Removing an entry that is already gone counts as success, so a removal can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw keyringError(QT_TRANSLATE_NOOP("KeychainSessionStore", "The session could not be removed from the keyring: %1"), *job);
}
