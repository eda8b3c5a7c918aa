#include "platform/keyring.h"

#include "core/protect.h"

#include <qt6keychain/keychain.h>

const QString TKeyring::Service = QStringLiteral("io.github.quorvex.Quorvex");
const QString TKeyring::KeyName = QStringLiteral("password-key");

TKeyring::TKeyring(QObject* parent)
    : QObject(parent)
{
}

void TKeyring::Start()
{
    Protection::KeyAwaited();
    Read(&TKeyring::Answered);
}

void TKeyring::Read(void (TKeyring::*then)(QKeychain::Job*))
{
    auto* job = new QKeychain::ReadPasswordJob(Service, this);
    job->setKey(KeyName);
    // Never a copy in a plain settings file: no keyring means the key file.
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, this, then);
    job->start();
}

void TKeyring::Answered(QKeychain::Job* job)
{
    switch (job->error()) {
    case QKeychain::NoError: {
        const QByteArray key = static_cast<QKeychain::ReadPasswordJob*>(job)->binaryData();
        if (key.size() != Protection::KeySize) {
            // Left as it is: it may be someone's, and the key file still works.
            UseFile(QStringLiteral("the keyring's entry is not a key"));
            return;
        }
        UseKeyring(key);
        // A key file that holds this very key is a move cut short: finish it.
        Protection::RemoveKeyFile(key);
        return;
    }
    case QKeychain::EntryNotFound: {
        const Protection::TKeyFileRead file = Protection::ReadKeyFile();
        if (file.Key) {
            FStored = *file.Key;
            FFromFile = true;
        } else if (file.Missing) {
            FStored = Protection::NewKey();
            FFromFile = false;
        } else {
            // A key file that cannot be used is named as before, never replaced unseen.
            UseFile(file.Problem);
            return;
        }
        auto* write = new QKeychain::WritePasswordJob(Service, this);
        write->setKey(KeyName);
        write->setInsecureFallback(false);
        write->setBinaryData(FStored);
        connect(write, &QKeychain::Job::finished, this, &TKeyring::Stored);
        write->start();
        return;
    }
    default:
        UseFile(job->errorString());
        return;
    }
}

void TKeyring::Stored(QKeychain::Job* job)
{
    if (job->error() != QKeychain::NoError) {
        Forget();
        UseFile(job->errorString());
        return;
    }
    // Trusted only once it reads back whole.
    Read(&TKeyring::ReadBack);
}

void TKeyring::ReadBack(QKeychain::Job* job)
{
    const QByteArray back = job->error() == QKeychain::NoError
                                ? static_cast<QKeychain::ReadPasswordJob*>(job)->binaryData()
                                : QByteArray();
    if (back.isEmpty() || back != FStored) {
        const QString why = job->error() == QKeychain::NoError
                                ? QStringLiteral("the keyring gave back another key")
                                : job->errorString();
        Forget();
        UseFile(why);
        return;
    }
    UseKeyring(FStored);
    if (FFromFile)
        Protection::RemoveKeyFile(FStored);
    Forget();
}

void TKeyring::UseKeyring(const QByteArray& key)
{
    Protection::KeyFromKeyring(key);
    FOutcome = TOutcome::Keyring;
    FWhy.clear();
    emit Settled();
}

void TKeyring::UseFile(const QString& why)
{
    Protection::KeyFromFile();
    FOutcome = TOutcome::File;
    FWhy = why;
    emit Settled();
}

void TKeyring::Forget()
{
    FStored.fill('\0');
    FStored.clear();
    FFromFile = false;
}
