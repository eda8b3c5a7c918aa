#pragma once
// The program's errors. A handler that lets one escape has it shown in the error box
// with Message() as the text; an input error goes to the plain box instead.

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

// A failure that the user puts right by entering something else (a name the file cannot
// hold, a password to type again): shown in the plain box, like the program's other input
// messages, and ending with four blanks as they do.
class EInputError : public EQuorvexError {
public:
    using EQuorvexError::EQuorvexError;
};

// A name or value that chat.ini cannot hold as it is; the message says what is wrong with it.
class EIniNameError : public EInputError {
public:
    using EInputError::EInputError;
};

// chat.ini is saved in an encoding other than code page 936 (iniencoding.h): nothing is
// written into it; the message says so and how to convert it.
class EIniEncodingError : public EInputError {
public:
    using EInputError::EInputError;
};

// A stored password in protected form that this user's key cannot open; it must be entered
// again rather than posted as it stands.
class EPasswordUnreadable : public EInputError {
public:
    using EInputError::EInputError;
};

// The password key file cannot be used; the message names the file and what is wrong with it.
class EKeyFileError : public EQuorvexError {
public:
    using EQuorvexError::EQuorvexError;
};
