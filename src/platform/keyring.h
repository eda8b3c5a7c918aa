#pragma once
// The password key in the desktop's keyring (the Secret Service: GNOME Keyring, KWallet),
// through QtKeychain. Asked once at start; the answer comes on the event loop, never in a
// loop of its own, and is handed to Protection:
// - the keyring holds a key: that is the key;
// - it holds none: the key file's key is moved there (made anew when there is no file), and
//   the file goes only once the keyring gave back the same bytes, so a password protected
//   before the move opens after it;
// - no keyring answers (no session bus, no service, a locked keyring the user will not
//   open, an entry that is no key): the key file stays the key, as before.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace QKeychain {
class Job;
}

class TKeyring : public QObject {
    Q_OBJECT
public:
    // The keyring entry: the program's own service name and the key's name under it.
    static const QString Service;
    static const QString KeyName;

    enum class TOutcome {
        Asking,  // no answer yet
        Keyring, // the key is the keyring's
        File,    // no keyring answered; Why says what it answered
    };

    explicit TKeyring(QObject* parent = nullptr);

    // Asks the keyring; Settled follows, later.
    void Start();
    TOutcome Outcome() const { return FOutcome; }
    QString Why() const { return FWhy; }

signals:
    void Settled();

private:
    TOutcome FOutcome = TOutcome::Asking;
    QString FWhy;
    QByteArray FStored; // the key given to the keyring, awaiting its read-back
    bool FFromFile = false;

    void Read(void (TKeyring::*then)(QKeychain::Job*));
    void Answered(QKeychain::Job* job);
    void Stored(QKeychain::Job* job);
    void ReadBack(QKeychain::Job* job);
    void UseKeyring(const QByteArray& key);
    void UseFile(const QString& why);
    void Forget();
};
