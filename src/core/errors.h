#pragma once
// The program's errors. A handler that lets one escape has it shown in the error box
// with Message() as the text.

#include <QString>
#include <stdexcept>

class EQuorvexError : public std::runtime_error {
public:
    explicit EQuorvexError(const QString& message)
        : std::runtime_error(message.toStdString())
        , FMessage(message)
    {
    }
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// "Cannot create file "%s". %s": a file could not be created.
class EFCreateError : public EQuorvexError {
public:
    EFCreateError(const QString& path, const QString& reason)
        : EQuorvexError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason))
    {
    }
};

// "Unable to write to %s": the INI store refused a write.
class EIniFileException : public EQuorvexError {
public:
    explicit EIniFileException(const QString& path)
        : EQuorvexError(QStringLiteral("Unable to write to %1").arg(path))
    {
    }
};
